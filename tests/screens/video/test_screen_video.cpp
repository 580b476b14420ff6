/*
 * Drives the video screen through its whole life on a manual clock: the connection check, the turn
 * to landscape, player set-up, playing, pausing, the questions it asks and the way back. Fixture
 * supplies a scripted player that records its calls and a scripted monitor that reports the
 * connection, so each test sets the conditions, advances time and reads the screen, the stage and
 * the call list. The screen first waits CHECK_DELAY_MS, then turns and waits VIDEO_DELAY_MS before
 * setting up the player. Leaving has two waits of its own, BACK_TURN_MS and BACK_LEAVE_MS.
 * KeptOnDevice adds a song already stored on disk.
 */
#include "core/global_object.h"
#include "core/offline/kept_songs.h"
#include "platform/file_area.h"
#include "core/screen_constants.h"
#include "platform/manual_clock.h"
#include "platform/stage.h"
#include "platform/video/scripted_video_player.h"
#include "screens/video/screen_video.h"
#include "support/scripted_monitor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ScreenConstants;

// These two addresses stand for the same song: KeptOnDevice is given the MP4 as the address and
// the stream as its twin.
static const QString kStream = QStringLiteral("http://127.0.0.1:1/video/a/index.m3u8");
static const QString kMp4 = QStringLiteral("http://127.0.0.1:1/video/android/a.mp4");

// Holds only the texts these tests need. The two titles differ, which lets a test tell the
// connection question from the one about a song that isn't coming.
static QDomDocument texts()
{
    QDomDocument doc;
    doc.setContent(QByteArray("<language><back_btn>Back</back_btn>"
                              "<no_connection_title>Do you have an internet connection?</no_connection_title>"
                              "<no_connection_txt>No internet connection detected</no_connection_txt>"
                              "<cancel_txt>Cancel</cancel_txt><no_connection_again>Try again</no_connection_again>"
                              "<video_stuck_title>The song isn't coming</video_stuck_title>"
                              "<video_stuck_txt>It is taking too long.</video_stuck_txt>"
                              "</language>"));
    return doc;
}

// The screen on the manual clock with a scripted player and a scripted monitor.
struct Fixture {
    // Passed to the screen as its limit for a first picture, so tests can stop one millisecond
    // short of it.
    static constexpr int DEADLINE_MS = 20000;

    // The connection state and the link are set before the screen is built, and the spy is
    // attached before init(), so a request to leave is counted from the very start.
    explicit Fixture(const QString& link, bool online, const KeptSongs* kept = nullptr)
    {
        global.init({dir.path(), "Android", QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:1/")});
        monitors.last()->report(online);
        global.video_link = link;
        screen = std::make_unique<ScreenVideo>(ScreenVideo::Services{global, clock, stage, [this] {
            // The screen owns the player; the fixture keeps a bare pointer to read its calls.
            // Tests use that pointer before set-up and after cleanup, so the screen has to create
            // the player by the end of init() and keep it after cleaning up.
            auto p = std::make_unique<ScriptedVideoPlayer>();
            player = p.get();
            return std::unique_ptr<VideoPlayer>(std::move(p));
        }, DEADLINE_MS, kept});
        requests = std::make_unique<QSignalSpy>(screen.get(), &Screen::new_screen_event);
        screen->setup_text(texts(), "en");
        screen->init();
    }
    void set_online(bool online) { monitors.last()->report(online); }
    // Runs the check and the landscape turn: the player is set up.
    void to_loading()
    {
        // One advance covers both waits, and it ends at the very moment of set-up. Deadline tests
        // rely on this, because they count DEADLINE_MS from here.
        clock.advance(ScreenVideo::CHECK_DELAY_MS + ScreenVideo::VIDEO_DELAY_MS);
    }
    void to_playing()
    {
        to_loading();
        QVERIFY(player->start());
    }
    int back_requests() const { return int(requests->count()); }

    // Members are destroyed from the bottom up: the spy goes first, then the screen, then the
    // clock, stage and global object that the screen was given. GlobalObject takes its factory
    // from monitors, so monitors must stay above it.
    QTemporaryDir dir;
    ManualClock clock;
    Stage stage;
    ScriptedMonitors monitors;
    GlobalObject global{monitors.factory()};
    ScriptedVideoPlayer* player = nullptr;
    std::unique_ptr<ScreenVideo> screen;
    std::unique_ptr<QSignalSpy> requests;
};

// A song kept on the device as the app leaves it: its file under the hash of its address and
// its row in the index, whole at `length` bytes.
struct KeptOnDevice {
    static constexpr int LENGTH = 4096;
    QTemporaryDir dir;
    FileArea storage{dir.path(), true};
    // Starts nothing and never calls back, so the stored file stays at the length the constructor
    // gave it.
    struct NoTransfer : SongTransfer {
        Handle start(const Request&, Callbacks) override { return {}; }
    } transfer;
    ManualClock clock;
    std::unique_ptr<KeptSongs> kept;

    // Only the number of bytes on disk varies; the index row is the same whatever on_device is.
    // With 2048 bytes on disk, the row still says whole with a total of 4096, and the tests expect
    // such a song not to play from its file.
    KeptOnDevice(const QString& address, const QString& twin, int on_device)
    {
        const QJsonObject row{{"address", address}, {"twin", twin}, {"total", LENGTH}, {"seq", 1}, {"whole", true}};
        // The index and the song file are both written before open(), so KeptSongs meets them as
        // things already on the device.
        storage.write(KeptSongs::INDEX, QJsonDocument(QJsonObject{{"songs", QJsonArray{row}}}).toJson());
        storage.write(KeptSongs::file_for(address), QByteArray(on_device, 'x'));
        kept = std::make_unique<KeptSongs>(KeptSongs::Services{storage, transfer, clock});
        kept->open();
    }
    QString file(const QString& address) const { return storage.path(KeptSongs::file_for(address)); }
};

class TestScreenVideo : public QObject {
    Q_OBJECT
private slots:
    // A song kept on the device plays from its file, by its MP4 address or by its stream's, with
    // no question offline; one whose file is not whole is never played from it.
    void kept_song_plays_from_the_device_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("on_device");
        QTest::addColumn<bool>("from_file");
        QTest::newRow("by its stream, offline") << kStream << false << KeptOnDevice::LENGTH << true;
        QTest::newRow("by its MP4, offline") << kMp4 << false << KeptOnDevice::LENGTH << true;
        QTest::newRow("by its stream, online") << kStream << true << KeptOnDevice::LENGTH << true;
        QTest::newRow("cut short, offline") << kStream << false << KeptOnDevice::LENGTH / 2 << false;
        QTest::newRow("cut short, online") << kStream << true << KeptOnDevice::LENGTH / 2 << false;
        // The file on the device is complete here, but the link matches neither its address nor
        // its twin, so it must not be used.
        QTest::newRow("another song, offline") << QString("http://127.0.0.1:1/video/b/index.m3u8") << false
                                               << KeptOnDevice::LENGTH << false;
    }
    void kept_song_plays_from_the_device()
    {
        QFETCH(QString, link);
        QFETCH(bool, online);
        QFETCH(int, on_device);
        QFETCH(bool, from_file);
        // Declared before the fixture so that it is destroyed after it: the screen is handed a
        // bare pointer to device.kept.
        KeptOnDevice device(kMp4, kStream, on_device);
        Fixture f(link, online, device.kept.get());
        f.clock.advance(ScreenVideo::CHECK_DELAY_MS);
        // The question appears only when there is neither a connection nor a whole file. Offline
        // with 4096 bytes there is none; offline with 2048 there is one, and the test stops there
        // because no set-up follows.
        QCOMPARE(f.screen->msg_box()->shown(), !online && !from_file);
        if (f.screen->msg_box()->shown())
            return;
        f.clock.advance(ScreenVideo::VIDEO_DELAY_MS);
        // The file is found under the MP4 address even when the link was the stream. Without a
        // whole file, the player gets the link itself.
        QCOMPARE(f.player->calls, QStringList{from_file ? "setup_file " + device.file(kMp4) : "setup_video " + link});
    }

    void shipped_song_plays_offline()
    {
        Fixture f("/video/song_rain.mp4", false);
        // One millisecond short of the check nothing has turned; the next millisecond runs it. A
        // shipped song passes the check with no connection.
        f.clock.advance(ScreenVideo::CHECK_DELAY_MS - 1);
        QVERIFY(!f.stage.landscape());
        f.clock.advance(1);
        QVERIFY(!f.screen->msg_box()->shown());
        QVERIFY(f.stage.landscape());
        QCOMPARE(f.stage.background_color(), QColor(Qt::black));
        QCOMPARE(f.stage.scale_mode(), QString("noScale"));
        QVERIFY(f.stage.keep_awake());
        // The stage turns first and the player is set up only after VIDEO_DELAY_MS, so the call
        // list is still empty here.
        QVERIFY(f.player->calls.isEmpty());
        f.clock.advance(ScreenVideo::VIDEO_DELAY_MS);
        QCOMPARE(f.player->calls, QStringList{"setup_video /video/song_rain.mp4"});
        QVERIFY(f.screen->loader_visible() && f.screen->back_visible() && f.screen->player_visible());
        // The first picture takes away both the spinner and the back button. The button returns
        // when the video is paused.
        f.player->start();
        QVERIFY(!f.screen->loader_visible() && !f.screen->back_visible() && !f.screen->play_video_visible());
    }

    void double_tap_pauses_single_tap_resumes_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("paused");
        // The limit is strict: two taps 299 ms apart pause the video, while two taps 300 ms apart
        // leave it playing.
        QTest::newRow("299 ms") << 299 << true;
        QTest::newRow("300 ms") << 300 << false;
        QTest::newRow("a second") << 1000 << false;
    }
    void double_tap_pauses_single_tap_resumes()
    {
        QFETCH(int, gap);
        QFETCH(bool, paused);
        Fixture f("http://127.0.0.1:8765/video/sea/index.m3u8", true);
        f.to_playing();
        f.screen->stage_tap();
        f.clock.advance(gap);
        f.screen->stage_tap();
        QCOMPARE(f.player->video_status(), paused ? VideoPlayer::VIDEO_PAUSED : VideoPlayer::VIDEO_PLAYING);
        QCOMPARE(f.screen->play_video_visible(), paused);
        QCOMPARE(f.screen->back_visible(), paused);
        if (!paused)
            return;
        // Long past the double tap limit, so the next tap stands alone and shows that a single one
        // is enough to resume.
        f.clock.advance(5000);
        f.screen->stage_tap(); // one tap resumes
        QCOMPARE(f.player->video_status(), VideoPlayer::VIDEO_PLAYING);
        QVERIFY(!f.screen->play_video_visible() && !f.screen->back_visible());
    }

    void taps_while_loading_do_nothing()
    {
        Fixture f("/video/song_rain.mp4", true);
        f.to_loading();
        // Two taps with no time between them would pause a playing video. Before the first picture
        // they must not reach the player, so set-up stays its only call.
        f.screen->stage_tap();
        f.screen->stage_tap();
        QCOMPARE(f.player->calls, QStringList{"setup_video /video/song_rain.mp4"});
    }

    void back_in_the_first_second()
    {
        Fixture f("/video/song_rain.mp4", true);
        f.clock.advance(500);
        f.screen->back_clicked();
        // Leaving happens in two steps. After BACK_TURN_MS the stage is upright but nothing has
        // been requested; the request for the song list comes only once BACK_LEAVE_MS has passed
        // too.
        f.clock.advance(ScreenVideo::BACK_TURN_MS);
        QVERIFY(!f.stage.landscape());
        QCOMPARE(f.back_requests(), 0);
        f.clock.advance(ScreenVideo::BACK_LEAVE_MS);
        QCOMPARE(f.back_requests(), 1);
        QCOMPARE(f.requests->first().first().toString(), SCREEN_SELECTION_VIDEO);
        // Long enough for a check or set-up that had survived the back tap to fire, which would
        // turn the stage or call the player.
        f.clock.advance(10000);
        QVERIFY(!f.stage.landscape());
        QVERIFY(!f.player->calls.contains("setup_video /video/song_rain.mp4"));
    }

    // Through both waits the spinner turns and the back button works; back at any point returns
    // to the list once, and nothing is set up afterwards.
    void back_button_during_the_waits_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("at");
        QTest::newRow("shipped, at once") << "/video/song_rain.mp4" << 0;
        QTest::newRow("shipped, in the first second") << "/video/song_rain.mp4" << 500;
        // The check has just passed and the stage has turned, so back has to undo the landscape as
        // well as stop the coming set-up.
        QTest::newRow("streamed, just checked") << "http://127.0.0.1:8765/video/sea/index.m3u8"
                                                << ScreenVideo::CHECK_DELAY_MS;
        // One millisecond later the player would be set up, so this is the latest moment at which
        // back can still prevent it.
        QTest::newRow("streamed, the last moment of the turn")
            << "http://127.0.0.1:8765/video/sea/index.m3u8" << ScreenVideo::CHECK_DELAY_MS + ScreenVideo::VIDEO_DELAY_MS - 1;
    }
    void back_button_during_the_waits()
    {
        QFETCH(QString, link);
        QFETCH(int, at);
        Fixture f(link, true);
        f.clock.advance(at);
        QVERIFY(f.screen->loader_visible() && f.screen->back_visible());
        QVERIFY(f.screen->loading_arrow()->turning());
        QVERIFY(f.player->calls.isEmpty());
        // Clicks the button itself, unlike the tests that call back_clicked(), so its wiring is
        // covered too. The spinner and button go at once, without waiting for the clock.
        f.screen->back_btn()->click();
        QVERIFY(!f.screen->loader_visible() && !f.screen->back_visible());
        QVERIFY(!f.screen->loading_arrow()->turning());
        f.clock.advance(ScreenVideo::BACK_TURN_MS + ScreenVideo::BACK_LEAVE_MS);
        QCOMPARE(f.back_requests(), 1);
        QCOMPARE(f.requests->first().first().toString(), SCREEN_SELECTION_VIDEO);
        QVERIFY(!f.stage.landscape());
        f.clock.advance(60000);
        // Cleanup runs once even though the player was never set up, so it has to be harmless on
        // an unused player.
        QCOMPARE(f.player->calls, QStringList{"cleanup"}); // never set up
        QCOMPARE(f.back_requests(), 1);
        QVERIFY(!f.stage.landscape());
        // No timer may be left waiting once the screen has asked to leave.
        QCOMPARE(f.clock.pending(), 0);
    }

    void back_while_paused_does_not_resume()
    {
        Fixture f("/video/song_rain.mp4", true);
        f.to_playing();
        f.screen->stage_tap();
        f.clock.advance(100);
        // The second tap comes 100 ms after the first, inside the double tap limit, so it pauses
        // the video and brings the back button up.
        f.screen->stage_tap();
        QCOMPARE(f.player->video_status(), VideoPlayer::VIDEO_PAUSED);
        f.screen->back_btn()->click();
        QVERIFY(!f.player->calls.contains("resume_video"));
        QCOMPARE(f.player->calls.last(), QString("cleanup"));
        QVERIFY(!f.screen->player_visible());
        // A single tap would normally resume a paused video. After back it must be ignored, though
        // the player's status may still say paused.
        f.screen->stage_tap();
        QVERIFY(!f.player->calls.contains("resume_video"));
        f.clock.advance(ScreenVideo::BACK_TURN_MS + ScreenVideo::BACK_LEAVE_MS);
        QVERIFY(!f.stage.landscape());
        QCOMPARE(f.stage.scale_mode(), QString("showAll"));
        QCOMPARE(f.back_requests(), 1);
    }

    void back_runs_once()
    {
        Fixture f("/video/song_rain.mp4", true);
        f.to_playing();
        f.screen->back_clicked();
        // The second back falls while the first is still on its way out, and the cancel button of
        // the question is another route to the same exit. However they overlap, only one request
        // may come out.
        f.clock.advance(300);
        f.screen->back_clicked();
        f.screen->msg_box()->cancel_btn()->click();
        f.clock.advance(5000);
        QCOMPARE(f.back_requests(), 1);
    }

    void offline_stream_asks_and_retries()
    {
        Fixture f("http://127.0.0.1:8765/video/sea/index.m3u8", false);
        f.clock.advance(ScreenVideo::CHECK_DELAY_MS);
        QVERIFY(f.screen->msg_box()->shown());
        QCOMPARE(f.screen->msg_box()->msg_title(), QString("Do you have an internet connection?"));
        QVERIFY(!f.stage.landscape());
        // The question alone: its cancel is the way back.
        QVERIFY(!f.screen->loader_visible() && !f.screen->back_visible());
        QVERIFY(!f.screen->loading_arrow()->turning());

        // Trying again checks the connection at once, with no CHECK_DELAY_MS before the answer, so
        // the box can be tested without moving the clock.
        f.screen->msg_box()->ok_btn()->click(); // still offline: asked again
        QVERIFY(f.screen->msg_box()->shown());
        f.set_online(true);
        f.screen->msg_box()->ok_btn()->click();
        QVERIFY(!f.screen->msg_box()->shown());
        // Once online, the retry takes up the normal path at the turn to landscape. Only
        // VIDEO_DELAY_MS is left before set-up.
        QVERIFY(f.stage.landscape());
        QVERIFY(f.screen->loader_visible() && f.screen->back_visible());
        QVERIFY(f.screen->loading_arrow()->turning());
        f.clock.advance(ScreenVideo::VIDEO_DELAY_MS);
        QCOMPARE(f.player->calls, QStringList{"setup_video http://127.0.0.1:8765/video/sea/index.m3u8"});
    }

    void offline_stream_cancel_goes_back()
    {
        Fixture f("http://127.0.0.1:8765/video/sea/index.m3u8", false);
        f.clock.advance(ScreenVideo::CHECK_DELAY_MS);
        f.screen->msg_box()->cancel_btn()->click();
        f.clock.advance(ScreenVideo::BACK_TURN_MS + ScreenVideo::BACK_LEAVE_MS);
        QCOMPARE(f.back_requests(), 1);
        // The offline question comes before set-up, so cancelling leaves cleanup as the player's
        // only call.
        QCOMPARE(f.player->calls, QStringList{"cleanup"}); // never set up
    }

    void lost_stream_offline_turns_portrait_then_asks()
    {
        Fixture f("http://127.0.0.1:8765/video/android/sea.mp4", true);
        f.to_loading();
        // The connection goes before the stream is lost. The same loss while online brings no
        // question, as lost_stream_online_keeps_waiting shows.
        f.set_online(false);
        QVERIFY(f.player->lose());
        // The stage turns back at once, but the question waits for LOST_QUESTION_DELAY_MS, so it
        // is not shown in the middle of the turn.
        QVERIFY(!f.stage.landscape());
        QVERIFY(!f.screen->msg_box()->shown());
        f.clock.advance(ScreenVideo::LOST_QUESTION_DELAY_MS);
        QVERIFY(f.screen->msg_box()->shown());
        f.set_online(true);
        f.screen->msg_box()->ok_btn()->click();
        f.clock.advance(ScreenVideo::VIDEO_DELAY_MS);
        // One set-up from the first loading and one from the retry, both with the same address.
        QCOMPARE(f.player->calls.count("setup_video http://127.0.0.1:8765/video/android/sea.mp4"), 2);
    }

    void lost_stream_online_keeps_waiting()
    {
        Fixture f("http://127.0.0.1:8765/video/android/sea.mp4", true);
        f.to_loading();
        QVERIFY(f.player->lose());
        // Well inside the 20000 ms deadline. While online, a loss alone changes nothing on the
        // screen; the deadline decides when to ask.
        f.clock.advance(5000);
        QVERIFY(f.stage.landscape());
        QVERIFY(!f.screen->msg_box()->shown());
        QVERIFY(f.screen->loader_visible() && f.screen->back_visible());
    }

    // A video with no picture by the deadline, online: the player is let go and the child is
    // asked, with the way back open; trying again sets the song up anew, with a new deadline.
    void video_with_no_picture_by_the_deadline_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("lost");
        QTest::newRow("a stream that never answers") << "http://127.0.0.1:8765/video/android/sea.mp4" << false;
        // The player reports a loss while the connection is fine, so the screen goes on waiting
        // and ends at the same deadline as a stream that says nothing.
        QTest::newRow("a stream not found") << "http://127.0.0.1:8765/video/sea/index.m3u8" << true;
        QTest::newRow("a shipped song that never starts") << "/video/song_rain.mp4" << false;
    }
    void video_with_no_picture_by_the_deadline()
    {
        QFETCH(QString, link);
        QFETCH(bool, lost);
        Fixture f(link, true);
        f.to_loading();
        if (lost)
            QVERIFY(f.player->lose());
        // Counted from set-up: at 19999 ms the spinner is still there, and at 20000 ms the
        // question replaces it.
        f.clock.advance(Fixture::DEADLINE_MS - 1);
        QVERIFY(!f.screen->msg_box()->shown());
        QVERIFY(f.screen->loader_visible() && f.screen->back_visible());
        f.clock.advance(1);
        QVERIFY(f.screen->msg_box()->shown());
        QCOMPARE(f.screen->msg_box()->msg_title(), QString("The song isn't coming"));
        QCOMPARE(f.screen->msg_box()->msg_txt(), QString("It is taking too long."));
        QCOMPARE(f.screen->msg_box()->ok_btn()->btn_txt(), QString("Try again"));
        // The player is let go before the child answers, so a late picture cannot start behind the
        // question. Trying again therefore needs a fresh set-up.
        QCOMPARE(f.player->calls.last(), QString("cleanup"));
        QVERIFY(!f.screen->player_visible() && !f.screen->loader_visible() && !f.screen->back_visible());
        QVERIFY(!f.screen->loading_arrow()->turning());
        QVERIFY(!f.stage.landscape());

        f.screen->msg_box()->ok_btn()->click();
        QVERIFY(!f.screen->msg_box()->shown());
        QVERIFY(f.stage.landscape());
        QVERIFY(f.screen->loader_visible() && f.screen->back_visible());
        f.clock.advance(ScreenVideo::VIDEO_DELAY_MS);
        QCOMPARE(f.player->calls.count("setup_video " + link), 2);
        // The retry gets the full time again: 19999 ms after the second set-up there is still no
        // question, and a picture at that point is in time.
        f.clock.advance(Fixture::DEADLINE_MS - 1);
        QVERIFY(f.player->start()); // just in time: never asked
        // A deadline still running after the start would fire one millisecond into this advance
        // and bring the question back.
        f.clock.advance(Fixture::DEADLINE_MS);
        QVERIFY(!f.screen->msg_box()->shown());
        QCOMPARE(f.back_requests(), 0);
    }

    void no_picture_by_the_deadline_then_cancel_goes_back()
    {
        Fixture f("http://127.0.0.1:8765/video/android/sea.mp4", true);
        f.to_loading();
        f.clock.advance(Fixture::DEADLINE_MS);
        QVERIFY(f.screen->msg_box()->shown());
        f.screen->msg_box()->cancel_btn()->click();
        f.clock.advance(ScreenVideo::BACK_TURN_MS + ScreenVideo::BACK_LEAVE_MS);
        QCOMPARE(f.back_requests(), 1);
        // Cancel must not set the song up again, so the count stays at the one from the first
        // loading.
        QCOMPARE(f.player->calls.count("setup_video http://127.0.0.1:8765/video/android/sea.mp4"), 1);
        QCOMPARE(f.clock.pending(), 0);
    }

    void clean_up_releases_everything()
    {
        Fixture f("/video/song_rain.mp4", true);
        f.to_playing();
        // Called directly, without the back button, as when the screen is removed in the middle of
        // a song. The stage has to return to its normal colour, scale and orientation, and the
        // device may sleep again.
        f.screen->clean_up();
        QCOMPARE(f.stage.background_color(), QColor("#ffffff"));
        QVERIFY(!f.stage.keep_awake());
        QCOMPARE(f.player->calls.last(), QString("cleanup"));
        QVERIFY(!f.screen->player_visible());
        QVERIFY(!f.stage.landscape());
        QCOMPARE(f.stage.scale_mode(), QString("showAll"));
        // Two taps at the same moment would pause a playing video. The scripted player still
        // reports playing after cleanup, so an unchanged status shows that the taps no longer
        // reach it.
        f.screen->stage_tap();
        f.screen->stage_tap();
        QCOMPARE(f.player->video_status(), VideoPlayer::VIDEO_PLAYING);
        QCOMPARE(f.clock.pending(), 0);
    }
};

// Runs on a QCoreApplication, without a window system. Anything that needs QGuiApplication, such
// as setting a font, would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestScreenVideo)
#include "test_screen_video.moc"
