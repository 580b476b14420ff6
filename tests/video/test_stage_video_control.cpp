/*
 * Drives the video control through starting, repeating, pausing, losing and releasing a stream,
 * and checks the signals it sends and the state it reports. The clips come from a fixture, read
 * from a bundle folder or served by the content server, which initTestCase starts before the data
 * functions ask for its addresses. Streams open and end asynchronously, so the tests attach their
 * spies before setup and then wait with a time limit. A recurring distinction is between
 * streaming(), which drops at once on cleanup, and live_streams(), which falls when the teardown
 * is done.
 */
#include "platform/video/stage_video_control.h"
#include "support/test_server.h"
#include "video_fixture.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QThread>
#include <QVideoFrame>
#include <QtTest>
#include <memory>

// The player on GStreamer against real files and the real content server on loopback.
class TestStageVideoControl : public QObject {
    Q_OBJECT

    VideoFixture media_;
    // Empty until initTestCase; declared after media_, so the server goes before the fixture whose
    // content it serves.
    std::unique_ptr<TestServer> server_;

    // A control of its own for the calling test, so that no status or stream is carried over from
    // another.
    std::unique_ptr<StageVideoControl> make_control()
    {
        return std::make_unique<StageVideoControl>(FileArea(media_.bundle(), false));
    }

    // "bundle", "mp4" and "hls" name the clip; anything else is an address as it is.
    QString address(const QString& where) const
    {
        if (where == "bundle")
            return "/video/clip.mp4";
        if (where == "mp4")
            return server_->url("video/clip.mp4").toString();
        if (where == "hls")
            return server_->url("video/clip/index.m3u8").toString();
        // Lets a data row mix the short names with a full address, as cleanup_from_a_listener
        // does.
        return where;
    }

    // Also true when the signal came before the call, so the spy has to exist before setup_video.
    static bool wait_started(QSignalSpy& started) { return QTest::qWaitFor([&] { return started.count() > 0; }, 20000); }
    // The server's last requests, for a failure message.
    QString requests() { return server_->log().mid(std::max<qsizetype>(0, server_->log().size() - 8)).join("\n"); }

private slots:
    void initTestCase()
    {
        // The media come first: the server is given the content folder they are made in.
        QVERIFY2(media_.make(), qPrintable(media_.error()));
        server_ = std::make_unique<TestServer>(media_.content());
        QVERIFY(server_->start());
    }

    void plays_to_the_end_and_repeats_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("bundle file") << "bundle";
        QTest::newRow("progressive mp4") << "mp4";
        QTest::newRow("hls playlist") << "hls";
    }
    void plays_to_the_end_and_repeats()
    {
        QFETCH(QString, where);
        auto control = make_control();
        QSignalSpy started(control.get(), &VideoPlayer::video_start);
        QSignalSpy lost(control.get(), &VideoPlayer::stream_lost);
        // Catches the status during the signal itself: listeners of video_start still see
        // VIDEO_LOADING, and VIDEO_PLAYING is in place once the signal has been handled.
        QString status_seen_by_listener;
        connect(control.get(), &VideoPlayer::video_start, this,
                [&] { status_seen_by_listener = control->video_status(); });

        control->setup_video(address(where));
        QCOMPARE(control->video_status(), VideoPlayer::VIDEO_LOADING);
        QVERIFY2(wait_started(started), qPrintable(requests()));
        QCOMPARE(status_seen_by_listener, VideoPlayer::VIDEO_LOADING);
        QCOMPARE(control->video_status(), VideoPlayer::VIDEO_PLAYING);
        QCOMPARE(control->viewport(), QRect(0, 0, 960, 640));
        QCOMPARE(control->output_sink()->videoSize(), QSize(320, 180));

        // Through the end: the position comes back to the start and moves on.
        QVERIFY(control->streaming());
        // A drop of more than 1000 ms below the highest position counts as the wrap; smaller steps
        // back are taken as jitter. With highest at 4000, a report of 40 sets after_wrap, and from
        // then on it simply follows the position while highest stays put.
        qint64 highest = 0;
        qint64 after_wrap = -1;
        connect(control.get(), &StageVideoControl::position_changed, this, [&](qint64 position) {
            if (after_wrap >= 0 || position < highest - 1000)
                after_wrap = position;
            else
                highest = std::max(highest, position);
        });
        // Reaching 500 shows that playback moves on after the wrap and did not just jump back.
        QVERIFY2(QTest::qWaitFor([&] { return after_wrap >= 500; }, 20000),
                 qPrintable(QString("highest position %1, after the end %2").arg(highest).arg(after_wrap)));
        // Rules out a restart from the middle. The 500 ms of slack is there because positions are
        // reported at intervals, not at the very end.
        QVERIFY(highest >= VideoFixture::CLIP_MS - 500);
        QCOMPARE(control->live_streams(), 1); // the same stream plays on
        QCOMPARE(control->playback_state(), QMediaPlayer::PlayingState);
        // Repeating is silent: no second video_start, and the end of the clip is not a lost
        // stream.
        QCOMPARE(started.count(), 1);
        QCOMPARE(lost.count(), 0);
        QCOMPARE(control->video_status(), VideoPlayer::VIDEO_PLAYING);
    }

    void unplayable_address_sends_stream_lost_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("request"); // what the server answered, when it was asked
        // Borrows a free port and gives it back, leaving an address where nothing listens. The
        // port is read before close(), after which it would be 0.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString refused = QString("http://127.0.0.1:%1/video/clip.mp4").arg(closed.serverPort());
        closed.close();
        QTest::newRow("mp4 404") << server_->url("video/none.mp4").toString() << "GET /video/none.mp4 404";
        QTest::newRow("playlist 404") << server_->url("video/none/index.m3u8").toString()
                                      << "GET /video/none/index.m3u8 404";
        // The request expected is for a segment, so the loss has to come after the playlist itself
        // was fetched.
        QTest::newRow("playlist without its segments") << server_->url("video/broken/index.m3u8").toString()
                                                       << "GET /video/broken/seg000.ts 404";
        // An empty request skips the log check, since this address never reaches the content
        // server.
        QTest::newRow("refused port") << refused << "";
        // The .invalid domain is reserved and never resolves.
        QTest::newRow("unresolvable host") << "http://no-such-host.invalid/video/clip.mp4" << "";
        QTest::newRow("missing bundle file") << "/video/none.mp4" << "";
        // The first .. leads to the bundle's root and the second above it.
        QTest::newRow("path out of the bundle") << "/video/../../clip.mp4" << "";
    }
    void unplayable_address_sends_stream_lost()
    {
        QFETCH(QString, where);
        QFETCH(QString, request);
        auto control = make_control();
        QSignalSpy started(control.get(), &VideoPlayer::video_start);
        QSignalSpy lost(control.get(), &VideoPlayer::stream_lost);
        control->setup_video(where);
        QVERIFY(QTest::qWaitFor([&] { return lost.count() > 0; }, 30000));
        QCOMPARE(started.count(), 0);
        // A loss has no status of its own; a stream that never started stays at VIDEO_LOADING.
        QCOMPARE(control->video_status(), VideoPlayer::VIDEO_LOADING);
        if (!request.isEmpty()) {
            // The server is a separate process, so its log line may arrive later than the signal.
            QVERIFY2(QTest::qWaitFor([&] { return server_->log().join('\n').contains(request); }, 5000),
                     qPrintable(requests()));
        }
    }

    // A file the app keeps itself (a kept song) plays by its absolute path, never looked up in
    // the bundle; anything else given as a file plays nothing.
    void a_file_of_the_device_plays_by_its_path_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("plays");
        QTest::newRow("absolute path") << media_.bundle() + "/video/clip.mp4" << true;
        // The clip does exist in the bundle under this path, so a lookup there would wrongly make
        // it play.
        QTest::newRow("a bundle path") << "video/clip.mp4" << false;
        // The same address plays through setup_video; here it must not.
        QTest::newRow("an address") << server_->url("video/clip.mp4").toString() << false;
        QTest::newRow("missing file") << media_.bundle() + "/video/none.mp4" << false;
    }
    void a_file_of_the_device_plays_by_its_path()
    {
        QFETCH(QString, path);
        QFETCH(bool, plays);
        auto control = make_control();
        QSignalSpy started(control.get(), &VideoPlayer::video_start);
        QSignalSpy lost(control.get(), &VideoPlayer::stream_lost);
        control->setup_file(path);
        QCOMPARE(control->address(), path);
        // Waiting for either signal lets the rows that play nothing end on stream_lost instead of
        // running into the time limit.
        QVERIFY(QTest::qWaitFor([&] { return started.count() + lost.count() > 0; }, 20000));
        QCOMPARE(started.count(), plays ? 1 : 0);
    }

    void setup_again_after_a_lost_stream_plays()
    {
        auto control = make_control();
        QSignalSpy started(control.get(), &VideoPlayer::video_start);
        QSignalSpy lost(control.get(), &VideoPlayer::stream_lost);
        control->setup_video(server_->url("video/none.mp4").toString());
        QVERIFY(QTest::qWaitFor([&] { return lost.count() > 0; }, 20000));

        // No cleanup in between: setup_video itself has to replace the lost stream.
        control->setup_video(address("mp4"));
        QVERIFY2(wait_started(started), qPrintable(requests()));
        QCOMPARE(started.count(), 1);
        // Still the one loss from the first address; replacing the stream adds none.
        QCOMPARE(lost.count(), 1);
        QCOMPARE(control->video_status(), VideoPlayer::VIDEO_PLAYING);
        // The first stream is gone; only the new one remains.
        QVERIFY(QTest::qWaitFor([&] { return control->live_streams() == 1; }, 5000));
    }

    void pause_and_resume()
    {
        auto control = make_control();
        QSignalSpy started(control.get(), &VideoPlayer::video_start);
        QStringList statuses;
        connect(control.get(), &VideoPlayer::video_status_changed, this,
                [&] { statuses << control->video_status(); });
        control->setup_video(address("bundle"));
        QVERIFY(wait_started(started));

        control->pause_video();
        QCOMPARE(control->video_status(), VideoPlayer::VIDEO_PAUSED);
        // The status changes within the call, but the player's own state follows later. The
        // position is read only after that, so that it is the one playback resumes from.
        QVERIFY(QTest::qWaitFor([&] { return control->playback_state() == QMediaPlayer::PausedState; }, 5000));
        const qint64 paused_at = control->position();

        control->resume_video();
        QCOMPARE(control->video_status(), VideoPlayer::VIDEO_PLAYING);
        QVERIFY(QTest::qWaitFor([&] { return control->playback_state() == QMediaPlayer::PlayingState; }, 5000));
        QVERIFY2(QTest::qWaitFor([&] { return control->position() > paused_at; }, 10000),
                 qPrintable(QString("paused at %1, now %2").arg(paused_at).arg(control->position())));
        // Exactly three changes: setting up a fresh control reports none, as it is in
        // VIDEO_LOADING already.
        QCOMPARE(statuses, QStringList({VideoPlayer::VIDEO_PLAYING, VideoPlayer::VIDEO_PAUSED, VideoPlayer::VIDEO_PLAYING}));
        QCOMPARE(started.count(), 1);
    }

    void cleanup_mid_play_releases_the_stream()
    {
        auto control = make_control();
        QSignalSpy started(control.get(), &VideoPlayer::video_start);
        QSignalSpy lost(control.get(), &VideoPlayer::stream_lost);
        control->setup_video(address("hls"));
        QVERIFY2(wait_started(started), qPrintable(requests()));
        QVERIFY(control->streaming());
        // Makes the later check mean something: there was a picture to let go of.
        QVERIFY(control->output_sink()->videoFrame().isValid());

        control->cleanup();
        QVERIFY(!control->streaming());
        QCOMPARE(control->viewport(), QRect());
        // Cleanup clears the stream and the viewport but leaves the status as it was.
        QCOMPARE(control->video_status(), VideoPlayer::VIDEO_PLAYING);
        QVERIFY(!control->output_sink()->videoFrame().isValid()); // the last picture is let go
        QVERIFY(QTest::qWaitFor([&] { return control->live_streams() == 0; }, 5000));

        control->cleanup();
        QCOMPARE(control->live_streams(), 0);
        QCOMPARE(started.count(), 1);
        // Ending a stream by cleanup is not reported as a loss.
        QCOMPARE(lost.count(), 0);
    }

    void teardown_runs_on_the_media_thread()
    {
        // Leaving must not wait for the pipeline to go down: the stream runs and ends on the
        // media thread. While that thread is held up, cleanup returns at once, having let go of
        // the last picture, and the stream goes as soon as the thread is free.
        auto control = make_control();
        QSignalSpy started(control.get(), &VideoPlayer::video_start);
        control->setup_video(address("bundle"));
        QVERIFY(wait_started(started));
        QThread* media = StageVideoControl::media_thread();
        QVERIFY(media && media != QThread::currentThread());
        QCOMPARE(control->live_streams(), 1);

        // held tells the test that the media thread has entered the lambda; go_on keeps it there,
        // for 30 s at most.
        QSemaphore held, go_on;
        QObject on_media;
        // A queued call runs on the thread its object lives on, so the object is moved there
        // first.
        on_media.moveToThread(media);
        QMetaObject::invokeMethod(
            &on_media,
            [&] {
                held.release();
                go_on.tryAcquire(1, 30000);
            },
            Qt::QueuedConnection);
        // Without this wait cleanup could run before the thread is blocked, and the stream might
        // be gone by the time it is counted.
        QVERIFY(held.tryAcquire(1, 5000));
        control->cleanup();
        QVERIFY(!control->streaming());
        QVERIFY(!control->output_sink()->videoFrame().isValid());
        QCOMPARE(control->live_streams(), 1); // its teardown waits on the media thread
        go_on.release();
        QVERIFY(QTest::qWaitFor([&] { return control->live_streams() == 0; }, 5000));
        QCOMPARE(started.count(), 1);
    }

    void quick_setups_and_cleanups_mid_stream()
    {
        // As a child tapping a song and going back at once, over and over: each stream is torn
        // down at a different stage (opening, downloading, playing), then one plays.
        auto control = make_control();
        QSignalSpy started(control.get(), &VideoPlayer::video_start);
        // The remainder of i by 3 picks the stage: 0 cleans up after one pass of the event loop, 1
        // after at least two new log lines (from 10 to 12, say), 2 after a start. Round 5 waits
        // for a count above 1, reckoning with the start from round 2.
        for (int i = 0; i < 12; ++i) {
            const int asked = server_->log().size();
            control->setup_video(address("hls"));
            QCoreApplication::processEvents();
            if (i % 3 == 1)
                QVERIFY(QTest::qWaitFor([&] { return server_->log().size() > asked + 1; }, 10000));
            else if (i % 3 == 2)
                QVERIFY(QTest::qWaitFor([&] { return started.count() > i / 3; }, 20000));
            control->cleanup();
        }
        // Teardown runs on after cleanup returns, so streams of several rounds may still be ending
        // here.
        QVERIFY(QTest::qWaitFor([&] { return control->live_streams() == 0; }, 5000));
        // Earlier starts would satisfy wait_started at once.
        started.clear();
        control->setup_video(address("hls"));
        QVERIFY2(wait_started(started), qPrintable(requests()));
    }

    void cleanup_from_a_listener_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("on video_start") << "hls";
        QTest::newRow("on stream_lost") << server_->url("video/none.mp4").toString();
    }
    void cleanup_from_a_listener()
    {
        // The events come from inside the stream's own reports; a listener may end it there.
        QFETCH(QString, where);
        auto control = make_control();
        int events = 0;
        // Connected to both signals, so the single event checked at the end also shows that ending
        // the stream from a listener brings no further start or loss.
        auto end = [&] {
            ++events;
            control->cleanup();
        };
        connect(control.get(), &VideoPlayer::video_start, this, end);
        connect(control.get(), &VideoPlayer::stream_lost, this, end);
        control->setup_video(address(where));
        QVERIFY(QTest::qWaitFor([&] { return events > 0; }, 20000));
        QVERIFY(!control->streaming());
        QVERIFY(QTest::qWaitFor([&] { return control->live_streams() == 0; }, 5000));
        QCOMPARE(events, 1);
    }

    void cleanup_before_setup_and_twice_is_harmless()
    {
        auto control = make_control();
        control->cleanup();
        control->cleanup();
        QCOMPARE(control->video_status(), VideoPlayer::VIDEO_LOADING);
        QCOMPARE(control->viewport(), QRect());
        control->connect_stream(); // nothing kept to connect
        QVERIFY(!control->streaming());
    }

    void cleanup_right_after_setup_opens_nothing()
    {
        auto control = make_control();
        QSignalSpy lost(control.get(), &VideoPlayer::stream_lost);
        // The file is missing on purpose: had the stream been opened, stream_lost would give it
        // away.
        control->setup_video("/video/none.mp4");
        control->cleanup();
        QCoreApplication::processEvents(); // where the connection would have come
        // Called by hand after the event loop had its turn: cleanup must have dropped the address
        // too, not just the pending connection.
        control->connect_stream();
        QVERIFY(!control->streaming());
        QCOMPARE(control->live_streams(), 0);
        QCOMPARE(lost.count(), 0);
    }
};

QTEST_MAIN(TestStageVideoControl)
#include "test_stage_video_control.moc"
