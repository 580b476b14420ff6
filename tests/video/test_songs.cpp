/*
 * Checks the finished songs in two ways: by playing them, and by inspecting the files on disk. The
 * playing test runs once for each address, waits for the player to start or give up, and then
 * compares length, sound and picture size with what is expected. The other tests need no player:
 * they check the size of the shipped files and read the playlists as text. One server, started
 * before the tests, serves the streamed rows.
 */
#include "platform/video/stage_video_control.h"
#include "support/test_server.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

// The songs made by tools/make-songs.sh play through the player: the shipped ones from the
// bundle, the streamed ones as HLS and as MP4 from the real content server.
class TestSongs : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> server_;

    static QString content(const QString& relative) { return QStringLiteral(PIB_CONTENT_DIR "/") + relative; }

private slots:
    void initTestCase()
    {
        server_ = std::make_unique<TestServer>(QStringLiteral(PIB_CONTENT_DIR));
        QVERIFY(server_->start());
    }

    void song_plays_data()
    {
        // The streamed addresses contain the server's port, so these rows depend on initTestCase
        // having run; QTest calls it before any data function.
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("shortest_s");
        QTest::addColumn<int>("longest_s");
        for (const char* song : {"rainbow", "rain", "animals"})
            QTest::newRow(song) << QString("/video/song_%1.mp4").arg(song) << 20 << 25;
        for (const char* song : {"sea", "counting", "train", "bedtime"}) {
            QTest::addRow("%s hls", song) << server_->url(QString("video/%1/index.m3u8").arg(song)).toString() << 25 << 40;
            QTest::addRow("%s mp4", song) << server_->url(QString("video/android/%1.mp4").arg(song)).toString() << 25 << 40;
        }
    }
    void song_plays()
    {
        QFETCH(QString, address);
        QFETCH(int, shortest_s);
        QFETCH(int, longest_s);
        StageVideoControl control(FileArea(QStringLiteral(PIB_DATA_DIR), false));
        QSignalSpy started(&control, &VideoPlayer::video_start);
        QSignalSpy lost(&control, &VideoPlayer::stream_lost);
        control.setup_video(address);
        // Waiting for either signal lets a lost stream fail at the next check instead of using up
        // the 20 seconds.
        QVERIFY(QTest::qWaitFor([&] { return started.count() + lost.count() > 0; }, 20000));
        QCOMPARE(lost.count(), 0);
        // Length and sound may become known only after the start, so they get a wait of their own.
        QVERIFY(QTest::qWaitFor([&] { return control.duration() > 0 && control.has_audio(); }, 10000));
        // The player counts in milliseconds: a row of 20 to 25 seconds accepts 20000 to 25000,
        // both ends included.
        QVERIFY2(control.duration() >= shortest_s * 1000 && control.duration() <= longest_s * 1000,
                 qPrintable(QString::number(control.duration())));
        QCOMPARE(control.output_sink()->videoSize(), QSize(640, 360));
    }

    void shipped_songs_are_small()
    {
        const QFileInfoList songs = QDir(QStringLiteral(PIB_DATA_DIR "/video")).entryInfoList({"*.mp4"});
        QCOMPARE(songs.size(), 3);
        // The limit is 2097152 bytes, and a file of exactly that size fails.
        for (const QFileInfo& song : songs)
            QVERIFY2(song.size() < 2 * 1024 * 1024, qPrintable(song.fileName()));
    }

    void playlists_have_short_segments_data()
    {
        QTest::addColumn<QString>("song");
        for (const char* song : {"sea", "counting", "train", "bedtime"})
            QTest::newRow(song) << QString(song);
    }
    void playlists_have_short_segments()
    {
        QFETCH(QString, song);
        QFile playlist(content("video/" + song + "/index.m3u8"));
        QVERIFY(playlist.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(playlist.readAll());
        // This tag marks a playlist as complete, as against a live one that still grows.
        QVERIFY(text.contains("#EXT-X-ENDLIST"));
        // Captures the length and the file name on the line after it: "#EXTINF:4.000," followed by
        // "seg000.ts" gives 4.000 and seg000.ts.
        static const QRegularExpression segment(R"(#EXTINF:([0-9.]+),\s*\n(\S+))");
        int count = 0;
        for (auto it = segment.globalMatch(text); it.hasNext(); ++count) {
            const auto m = it.next();
            const double seconds = m.captured(1).toDouble();
            QVERIFY2(seconds >= 2 && seconds <= 4, qPrintable(m.captured(2) + " " + m.captured(1)));
            QVERIFY2(QFileInfo::exists(content("video/" + song + "/" + m.captured(2))), qPrintable(m.captured(2)));
        }
        // Without a lower bound, a playlist in which nothing matched would pass, since the loop
        // would check nothing.
        QVERIFY(count >= 7);
    }
};

QTEST_MAIN(TestSongs)
#include "test_songs.moc"
