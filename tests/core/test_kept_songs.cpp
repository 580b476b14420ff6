#include "core/offline/kept_songs.h"
#include "core/offline/listed_songs.h"

#include "core/catalogue/catalogue.h"
#include "platform/file_area.h"
#include "platform/http_song_transfer.h"
#include "platform/manual_clock.h"
#include "support/cut_proxy.h"
#include "support/fault_peer.h"
#include "support/test_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using State = KeptSongs::State;

namespace {
QByteArray song_bytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}
} // namespace

// Songs kept for offline play, downloaded from the real content server on 127.0.0.1 (through a
// hop that cuts the connection where a test asks): resumed after a cut and after a restart,
// checked by length before they count, within the budget, and gone when no catalogue lists them.
class TestKeptSongs : public QObject {
    Q_OBJECT

    static constexpr int SONG = 1'500'000;

    QTemporaryDir content_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<CutProxy> proxy_;

    // One app run: its storage folder, clock and transfers.
    struct Run {
        FileArea storage;
        ManualClock clock;
        HttpSongTransfer transfer;
        KeptSongs kept;
        Run(const QString& dir, qint64 budget = KeptSongs::DEFAULT_BUDGET, int stall_ms = 5000)
            : storage(dir, true), kept(KeptSongs::Services{storage, transfer, clock, budget, stall_ms})
        {
        }
        QByteArray file(const QString& address) const
        {
            QByteArray bytes;
            storage.read(KeptSongs::file_for(address), &bytes);
            return bytes;
        }
        qint64 part(const QString& address) const { return storage.size(KeptSongs::part_for(address)); }
    };

    QString serve(const QString& name, const QByteArray& bytes)
    {
        [&] { QVERIFY(write_file(content_.path(), "video/android/" + name, bytes)); }();
        return proxy_->url("/video/android/" + name).toString();
    }
    QStringList song_gets(const QString& name)
    {
        QStringList out;
        for (const QString& line : server_->log())
            if (line.startsWith("GET /video/android/" + name + " "))
                out << line.section(u' ', 2, 2);
        return out;
    }

private slots:
    void initTestCase()
    {
        server_ = std::make_unique<TestServer>(content_.path());
        QVERIFY(server_->start());
        proxy_ = std::make_unique<CutProxy>(quint16(server_->port()));
    }
    void init()
    {
        proxy_->cut_after = -1;
        proxy_->stall = false;
        proxy_->down = false;
        proxy_->requests.clear();
    }

    // A whole download: the file is the server's, kept under its hash, played by its address
    // and by its stream's; nothing unfinished is left.
    void keeps_a_song_whole()
    {
        QTemporaryDir dir;
        Run run(dir.path());
        const QByteArray bytes = song_bytes(SONG, 1);
        const QString address = serve("whole.mp4", bytes);
        const QString stream = "http://127.0.0.1:1/video/whole/index.m3u8";
        QCOMPARE(run.kept.state(address), State::None);
        QSignalSpy changed(&run.kept, &KeptSongs::changed);
        run.kept.keep(address, stream);
        QCOMPARE(run.kept.state(address), State::Downloading);
        QVERIFY(run.kept.playable_file(address).isEmpty());
        QTRY_COMPARE(run.kept.state(address), State::Kept);
        QCOMPARE(run.file(address), bytes);
        QCOMPARE(run.part(address), -1);
        QVERIFY(KeptSongs::file_for(address).startsWith("songs/"));
        QVERIFY(!KeptSongs::file_for(address).contains("whole"));
        QCOMPARE(run.kept.playable_file(address), run.storage.path(KeptSongs::file_for(address)));
        QCOMPARE(run.kept.playable_file(stream), run.kept.playable_file(address));
        QVERIFY(run.kept.playable_file("http://127.0.0.1:1/video/other.m3u8").isEmpty());
        QCOMPARE(run.kept.progress(address), 1.0);
        QCOMPARE(run.kept.used_bytes(), qint64(SONG));
        // Progress was told on the way, not once per piece.
        QVERIFY(changed.size() > 3 && changed.size() < 120);
        QCOMPARE(song_gets("whole.mp4"), QStringList{"200"});

        // Kept a second time: nothing fetched.
        run.kept.keep(address, stream);
        QCOMPARE(run.kept.state(address), State::Kept);
        // A new run reads the index and plays the same file.
        Run again(dir.path());
        again.kept.open();
        QCOMPARE(again.kept.state(address), State::Kept);
        QCOMPARE(again.kept.playable_file(stream), run.kept.playable_file(address));
    }

    // A cut connection: the bytes that came stay in the unfinished file, never played; the
    // try after the wait asks for the rest with the file's tag and the song comes whole.
    void resumes_after_a_cut_connection()
    {
        QTemporaryDir dir;
        Run run(dir.path());
        const QByteArray bytes = song_bytes(SONG, 2);
        const QString address = serve("cut.mp4", bytes);
        proxy_->cut_after = 600'000;
        run.kept.keep(address);
        QTRY_COMPARE(run.kept.state(address), State::Waiting);
        const qint64 part = run.part(address);
        QVERIFY2(part > 100'000 && part < SONG, qPrintable(QString::number(part)));
        QVERIFY(run.kept.playable_file(address).isEmpty());
        QVERIFY(run.kept.progress(address) > 0 && run.kept.progress(address) < 1);

        proxy_->cut_after = -1;
        run.clock.advance(KeptSongs::RETRY_MS[0]);
        QTRY_COMPARE(run.kept.state(address), State::Kept);
        QCOMPARE(run.file(address), bytes);
        QCOMPARE(song_gets("cut.mp4"), (QStringList{"200", "206"}));
        const QString resumed = proxy_->requests.last();
        QCOMPARE(CutProxy::header(resumed, "range"), "bytes=" + QByteArray::number(part) + "-");
        QVERIFY(CutProxy::header(resumed, "if-range").startsWith('"'));
    }

    // The network stays away: each try waits longer, then the song waits for the child; a
    // tap later goes on from where it stopped.
    void gives_up_after_its_tries_and_goes_on_when_asked()
    {
        QTemporaryDir dir;
        Run run(dir.path());
        const QByteArray bytes = song_bytes(SONG, 3);
        const QString address = serve("away.mp4", bytes);
        proxy_->cut_after = 400'000;
        run.kept.keep(address);
        QTRY_COMPARE(run.kept.state(address), State::Waiting);
        const qint64 part = run.part(address);
        proxy_->down = true;
        for (int wait : KeptSongs::RETRY_MS) {
            QCOMPARE(run.kept.state(address), State::Waiting);
            run.clock.advance(wait - 1);
            QCOMPARE(run.kept.state(address), State::Waiting); // not before its time
            run.clock.advance(1);
            QTRY_VERIFY(run.kept.state(address) != State::Downloading);
        }
        QCOMPARE(run.kept.state(address), State::Paused);
        QCOMPARE(run.part(address), part);
        run.clock.advance(600'000);
        QCOMPARE(run.kept.state(address), State::Paused);

        proxy_->down = false;
        proxy_->cut_after = -1;
        run.kept.keep(address);
        QTRY_COMPARE(run.kept.state(address), State::Kept);
        QCOMPARE(run.file(address), bytes);
    }

    // A server that stops sending mid-way: the stall timeout on the clock ends the transfer
    // (no total deadline: a slow song is not cut), and the next try finishes it.
    void a_stalled_transfer_ends_on_the_clock()
    {
        QTemporaryDir dir;
        Run run(dir.path(), KeptSongs::DEFAULT_BUDGET, 5000);
        const QByteArray bytes = song_bytes(SONG, 4);
        const QString address = serve("stall.mp4", bytes);
        proxy_->cut_after = 300'000;
        proxy_->stall = true;
        run.kept.keep(address);
        // All that gets through, but for the reply's head.
        QTRY_VERIFY(run.part(address) > 299'000);
        // Silent for just under the stall timeout: still going; at the timeout, ended.
        run.clock.advance(4999);
        QCOMPARE(run.kept.state(address), State::Downloading);
        run.clock.advance(1);
        QCOMPARE(run.kept.state(address), State::Waiting);
        proxy_->stall = false;
        proxy_->cut_after = -1;
        run.clock.advance(KeptSongs::RETRY_MS[0]);
        QTRY_COMPARE(run.kept.state(address), State::Kept);
        QCOMPARE(run.file(address), bytes);
    }

    // Killed mid-way: the next run shows the song unfinished with its share, and goes on from
    // the unfinished file's length when asked.
    void resumes_after_a_restart()
    {
        QTemporaryDir dir;
        const QByteArray bytes = song_bytes(SONG, 5);
        const QString address = serve("restart.mp4", bytes);
        qint64 part = 0;
        {
            Run first(dir.path());
            proxy_->cut_after = 700'000;
            first.kept.keep(address);
            QTRY_COMPARE(first.kept.state(address), State::Waiting);
            part = first.part(address);
        } // the app goes before its next try
        proxy_->cut_after = -1;
        Run second(dir.path());
        second.kept.open();
        QCOMPARE(second.kept.state(address), State::Paused);
        QCOMPARE(second.kept.progress(address), double(part) / SONG);
        QVERIFY(second.kept.playable_file(address).isEmpty());
        QCOMPARE(second.kept.used_bytes(), qint64(SONG)); // its whole length is reserved
        second.kept.keep(address);
        QTRY_COMPARE(second.kept.state(address), State::Kept);
        QCOMPARE(second.file(address), bytes);
        QCOMPARE(CutProxy::header(proxy_->requests.last(), "range"), "bytes=" + QByteArray::number(part) + "-");
    }

    // The file on the server changed while the song was unfinished (same length, new bytes):
    // its old tag no longer matches, the server sends it whole and that is what is kept.
    void a_changed_file_starts_again()
    {
        QTemporaryDir dir;
        Run run(dir.path());
        const QString address = serve("changed.mp4", song_bytes(SONG, 6));
        proxy_->cut_after = 500'000;
        run.kept.keep(address);
        QTRY_COMPARE(run.kept.state(address), State::Waiting);
        const QByteArray newer = song_bytes(SONG, 7);
        serve("changed.mp4", newer);
        QFile file(content_.path() + "/video/android/changed.mp4");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        proxy_->cut_after = -1;
        run.clock.advance(KeptSongs::RETRY_MS[0]);
        QTRY_COMPARE(run.kept.state(address), State::Kept);
        QCOMPARE(run.file(address), newer);
        QCOMPARE(song_gets("changed.mp4"), (QStringList{"200", "200"}));
    }

    // Past the budget: the song is not taken, the oldest kept one is named, and once it is
    // removed the song is kept. A song larger than the whole budget is refused outright.
    void a_full_budget_asks_to_remove_the_oldest()
    {
        QTemporaryDir dir;
        Run run(dir.path(), qint64(SONG) * 2 + SONG / 2);
        const QString a = serve("a.mp4", song_bytes(SONG, 10));
        const QString b = serve("b.mp4", song_bytes(SONG, 11));
        const QString c = serve("c.mp4", song_bytes(SONG, 12));
        QSignalSpy room(&run.kept, &KeptSongs::room_needed);
        QSignalSpy too_big(&run.kept, &KeptSongs::too_big);
        run.kept.keep(b);
        run.kept.keep(a); // waits for b
        QCOMPARE(run.kept.state(a), State::Waiting);
        QTRY_COMPARE(run.kept.state(a), State::Kept);
        QCOMPARE(run.kept.state(b), State::Kept);
        QCOMPARE(run.kept.oldest(), b); // kept first

        run.kept.keep(c);
        QTRY_COMPARE(room.size(), 1);
        QCOMPARE(room.at(0).at(0).toString(), c);
        QCOMPARE(run.kept.state(c), State::None);
        QCOMPARE(run.part(c), -1);
        QCOMPARE(run.kept.used_bytes(), qint64(SONG) * 2);
        QCOMPARE(run.kept.oldest(c), b);

        run.kept.remove(b);
        QCOMPARE(run.kept.state(b), State::None);
        QCOMPARE(run.storage.size(KeptSongs::file_for(b)), -1);
        run.kept.keep(c);
        QTRY_COMPARE(run.kept.state(c), State::Kept);
        QCOMPARE(run.kept.oldest(), a);
        QVERIFY(run.kept.used_bytes() <= run.kept.budget());

        const QString big = serve("big.mp4", song_bytes(SONG * 3, 13));
        run.kept.keep(big);
        QTRY_COMPARE(too_big.size(), 1);
        QCOMPARE(run.kept.state(big), State::None);
        QCOMPARE(run.part(big), -1);
        QCOMPARE(room.size(), 1);
    }

    // A kept file cut short on the device is never handed out to play; the next run takes it
    // for unfinished and goes on from where it stops. One longer than the song goes.
    void a_truncated_file_is_not_counted_or_played()
    {
        QTemporaryDir dir;
        const QByteArray bytes = song_bytes(SONG, 20);
        const QString address = serve("short.mp4", bytes);
        const QString longer = serve("long.mp4", song_bytes(SONG / 3, 21));
        {
            Run first(dir.path());
            first.kept.keep(address);
            first.kept.keep(longer);
            QTRY_COMPARE(first.kept.state(longer), State::Kept);
            QFile cut(first.storage.path(KeptSongs::file_for(address)));
            QVERIFY(cut.resize(SONG / 2));
            QFile grown(first.storage.path(KeptSongs::file_for(longer)));
            QVERIFY(grown.open(QIODevice::Append));
            grown.write("more");
            grown.close();
            QVERIFY(first.kept.playable_file(address).isEmpty());
            QVERIFY(first.kept.playable_file(longer).isEmpty());
        }
        Run second(dir.path());
        second.kept.open();
        QCOMPARE(second.kept.state(address), State::Paused);
        QCOMPARE(second.kept.progress(address), 0.5);
        QCOMPARE(second.part(address), qint64(SONG / 2));
        QCOMPARE(second.storage.size(KeptSongs::file_for(address)), -1);
        QCOMPARE(second.kept.state(longer), State::None);
        QCOMPARE(second.storage.size(KeptSongs::file_for(longer)), -1);
        second.kept.keep(address);
        QTRY_COMPARE(second.kept.state(address), State::Kept);
        QCOMPARE(second.file(address), bytes);
    }

    // At the start the catalogues' songs are given: a kept or unfinished copy of any other goes,
    // and so does any file in the folder that no kept song names.
    void dropped_songs_go_at_the_next_start()
    {
        QTemporaryDir dir;
        const QString stays = serve("stays.mp4", song_bytes(SONG / 4, 30));
        const QString dropped = serve("dropped.mp4", song_bytes(SONG / 4, 31));
        const QString unfinished = serve("unfinished.mp4", song_bytes(SONG, 32));
        {
            Run first(dir.path());
            first.kept.keep(stays);
            first.kept.keep(dropped);
            QTRY_COMPARE(first.kept.state(dropped), State::Kept);
            proxy_->cut_after = 200'000;
            first.kept.keep(unfinished);
            QTRY_COMPARE(first.kept.state(unfinished), State::Waiting);
        }
        QVERIFY(write_file(dir.path(), "songs/stray.mp4", "not ours"));
        QVERIFY(write_file(dir.path(), "songs/" + QFileInfo(KeptSongs::file_for(dropped)).fileName() + ".part", "x"));

        Run second(dir.path());
        second.kept.drop_unlisted({stays});
        QCOMPARE(second.kept.addresses(), QStringList{stays});
        QCOMPARE(QDir(dir.filePath("songs")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QFileInfo(KeptSongs::file_for(stays)).fileName(), "kept.json"}));
        QVERIFY(!second.kept.playable_file(stays).isEmpty());
    }

    // The catalogue's keep address: the MP4 form of a streamed song only.
    void keep_addresses_of_the_catalogue_data()
    {
        QTest::addColumn<QString>("ios");
        QTest::addColumn<QString>("android");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("twin");
        const QString hls = "http://h/video/a/index.m3u8";
        const QString mp4 = "http://h/video/android/a.mp4";
        QTest::newRow("stream") << hls << mp4 << mp4 << hls;
        QTest::newRow("mp4 on both") << mp4 << mp4 << mp4 << "";
        QTest::newRow("mp4 for ios only") << mp4 << "/video/a.mp4" << mp4 << "";
        QTest::newRow("shipped") << "/video/a.mp4" << "/video/a.mp4" << "" << "";
        QTest::newRow("playlist only") << hls << hls << "" << "";
        QTest::newRow("https is not a stream here") << hls << "https://h/a.mp4" << "" << "";
        QTest::newRow("capital MP4") << hls << "http://h/A.MP4" << "http://h/A.MP4" << hls;
        QTest::newRow("mp4 in the query only") << hls << "http://h/a?x=.mp4" << "" << "";
    }
    void keep_addresses_of_the_catalogue()
    {
        QFETCH(QString, ios);
        QFETCH(QString, android);
        QFETCH(QString, address);
        QFETCH(QString, twin);
        const QDomDocument doc = Catalogue::parse(("<videos><show name='s'><video><video_link>" + ios.toHtmlEscaped() +
                                                   "</video_link><video_link_android>" + android.toHtmlEscaped() +
                                                   "</video_link_android></video></show></videos>")
                                                      .toUtf8());
        const QDomElement video = Catalogue::rows(doc, "video").value(0);
        QCOMPARE(ListedSongs::keep_address(video), address);
        QCOMPARE(ListedSongs::twin_link(video), twin);
        QCOMPARE(ListedSongs::keep_addresses({doc}).size(), address.isEmpty() ? 0 : 1);
    }

    // The index is read back as outside input: rows that are not a song of ours, and rows
    // past the cap, are dropped; one too large is not read at all. No row names a file.
    void a_hostile_index_is_bounded_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<int>("kept");
        const auto row = [](const QString& address, qint64 total, bool whole = false) {
            return QJsonObject{{"address", address}, {"total", double(total)}, {"seq", 1}, {"whole", whole}};
        };
        const auto index = [](const QJsonArray& rows) {
            return QJsonDocument(QJsonObject{{"songs", rows}}).toJson(QJsonDocument::Compact);
        };
        QTest::newRow("not an http address") << index({row("file:///etc/passwd", 10), row("/video/a.mp4", 10)}) << 0;
        QTest::newRow("a path in the address") << index({row("http://h/../../../x.mp4", 10)}) << 1;
        QTest::newRow("whole without a length") << index({row("http://h/a.mp4", 0, true)}) << 0;
        QTest::newRow("negative length") << index({row("http://h/a.mp4", -5)}) << 0;
        QTest::newRow("an address of 3,000 characters") << index({row("http://h/" + QString(3000, u'a'), 10)}) << 0;
        QJsonArray many;
        for (int i = 0; i < KeptSongs::MAX_SONGS + 50; ++i)
            many.append(row("http://h/" + QString::number(i) + ".mp4", 10));
        QTest::newRow("past the cap") << index(many) << KeptSongs::MAX_SONGS;
        QTest::newRow("over a megabyte") << QByteArray(KeptSongs::MAX_INDEX_BYTES + 1, ' ') + index(many) << 0;
        QTest::newRow("not JSON") << QByteArray("{\"songs\": [") << 0;
    }
    void a_hostile_index_is_bounded()
    {
        QFETCH(QByteArray, index);
        QFETCH(int, kept);
        QTemporaryDir dir;
        FileArea storage(dir.path(), true);
        QVERIFY(storage.write(KeptSongs::INDEX, index));
        // Each listed song has some bytes on the device, so that it stays.
        const QJsonArray rows = QJsonDocument::fromJson(index).object().value("songs").toArray();
        for (const QJsonValue& r : rows) {
            const QString address = r.toObject().value("address").toString();
            if (address.startsWith("http://") && address.size() < 3000)
                QVERIFY(storage.write(KeptSongs::part_for(address), "12345"));
        }
        Run run(dir.path());
        run.kept.open();
        QCOMPARE(run.kept.addresses().size(), kept);
        for (const QString& a : run.kept.addresses())
            QCOMPARE(run.kept.state(a), State::Paused);
        // Nothing outside the folder was touched or made.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"songs"});
    }

    // What the server says before the body decides whether it is taken: no length, a range
    // that does not continue the file, a refusal.
    void the_head_is_checked_before_a_byte_is_kept_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("part");
        QTest::newRow("no length") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n12345") << int(State::None)
                                   << qint64(-1);
        QTest::newRow("not found") << FaultPeer::response("404 Not Found", "no", "text/plain") << int(State::None)
                                   << qint64(-1);
        QTest::newRow("a range of another place")
            << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10-14/100\r\nContent-Length: 5\r\n"
                          "Connection: close\r\n\r\n12345")
            << int(State::None) << qint64(-1);
    }
    void the_head_is_checked_before_a_byte_is_kept()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, state);
        QFETCH(qint64, part);
        QTemporaryDir dir;
        FaultPeer peer;
        peer.on("/a.mp4", FaultPeer::Reply{reply});
        Run run(dir.path());
        const QString address = peer.url("/a.mp4").toString();
        run.kept.keep(address);
        QTRY_VERIFY(run.kept.state(address) != State::Downloading);
        QCOMPARE(int(run.kept.state(address)), state);
        QCOMPARE(run.part(address), part);
        QVERIFY(run.kept.playable_file(address).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKeptSongs)
#include "test_kept_songs.moc"
