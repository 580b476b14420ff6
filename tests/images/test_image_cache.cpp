/*
 * Drives the picture cache from end to end against real files and a loopback server, and checks
 * what was reported, what was stored and which requests were made. Most tests build a Fixture, put
 * files into its bundle, storage or server folder, start the server if one is needed, then run a
 * CheckIMGUpdate or FileControl step and wait for its signals. The source of a picture is read off
 * its size, since each place holds a differently sized one. The request log and a folder listing
 * then show whether anything was downloaded or left on disk. Path mapping, decoding and ImgHolder
 * are tested without the Fixture.
 */
#include "core/catalogue/catalogue.h"
#include "core/check_connection.h"
#include "core/images/check_img_update.h"
#include "core/images/image_cache.h"
#include "core/images/img_holder.h"
#include "platform/http.h"
#include "support/scripted_monitor.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A picture with some detail (so that it compresses to more than a few bytes).
QByteArray picture(int w, int h, const char* format, QColor colour = Qt::darkGreen)
{
    // The same arguments give the same pixels, so a test can build a picture once for the server
    // and compare the stored bytes with it later.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    // A pixel is recoloured where x and y leave the same remainder on division by 5, about one in
    // five. Pixel (1, 1) gives 7 + 13 = 20, so it becomes colour (37, 53, 1); pixel (1, 0) gives 7
    // and keeps the fill. The truncation tests need this detail, because they cut up to 200 bytes
    // off and still want a picture's beginning left.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 7 + y * 13) % 5 == 0)
                image.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, (x * y) % 256));
    QByteArray bytes;
    // The buffer writes straight into bytes, so the array holds the whole encoded file once save
    // returns. It has to be opened for writing first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// The fallbacks of the test bundle, told apart by their sizes.
const QSize DEFAULT_SIZE(24, 18);
const QSize VIDEO_SIZE(32, 18);
// Differs from both fallback sizes, so response.size() alone tells a served picture from a
// fallback. Keep the three sizes distinct, and distinct from the 50 x 50 decoys some tests place.
const QSize SERVED_SIZE(40, 30);

// Every file under a folder, with its size: a write anywhere shows as a difference.
QStringList listing(const QString& dir)
{
    // Folders are not listed, so a storage area with nothing but empty folders compares equal to
    // an empty QStringList.
    QStringList out;
    // Hidden files are included so that a leftover temporary file with a leading dot would show as
    // well.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QDir(dir).relativeFilePath(it.filePath()) + " " + QString::number(it.fileInfo().size());
    }
    // QDirIterator promises no order, so two listings can be compared only after sorting.
    out.sort();
    return out;
}

} // namespace

// Bundle, storage and server content in one temporary folder (beside "outside/", which no
// address may reach); the real server on loopback; online unless a test says otherwise.
struct Fixture {
    Fixture()
        : files{FileArea(root.filePath("bundle"), false), FileArea(root.filePath("storage"), true)},
          server(root.filePath("server"))
    {
        // The four folders are made before any put. The outside folder starts empty; tests that
        // need a target there put one in.
        for (const char* dir : {"bundle", "storage", "server", "outside"})
            QDir(root.path()).mkpath(dir);
        // Both fallbacks are real pictures at the paths the loader falls back to. A test that
        // wants a broken fallback overwrites one afterwards.
        put("bundle/img/img_default.jpg", picture(DEFAULT_SIZE.width(), DEFAULT_SIZE.height(), "JPEG", Qt::red));
        put("bundle/img/vid_default.jpg", picture(VIDEO_SIZE.width(), VIDEO_SIZE.height(), "JPEG", Qt::blue));
        // The check has to come before the report, since the next line speaks through the latest
        // monitor. Tests that need to be offline later call report(false) on that same monitor,
        // which overrides the state set here.
        connection.check_url(QUrl("http://probe.test/"), true);
        monitors.last()->report(true);
    }
    // Creates missing parent folders and replaces an existing file. The file is closed when f goes
    // out of scope, so the bytes are on disk when put returns. A failed open marks the test as
    // failed but leaves only put, not the calling test.
    void put(const QString& relative, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(root.filePath(relative)).path());
        QFile f(root.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Reads through the storage area and not through a raw disk path, so the cache's own relative
    // names can be used in comparisons.
    QByteArray stored(const QString& relative) const
    {
        QByteArray out;
        files.storage.read(relative, &out);
        return out;
    }
    // The tests call this after server.start(). An empty path gives the base address, which the
    // hostile address rows build on.
    QString address(const QString& path) const { return server.url(path).toString(); }
    // GET lines of the server log for a path, after the log has had time to arrive.
    int gets(const QString& path)
    {
        // The wait also runs the event loop, so a late request has a chance to be made and
        // counted. Without it a count of zero would prove little.
        QTest::qWait(100);
        // The path is escaped so that its dots match only dots, and the space after it stops a
        // longer path with the same beginning from being counted.
        return int(server.log().filter(QRegularExpression("^GET " + QRegularExpression::escape(path) + " ")).size());
    }
    int all_gets()
    {
        QTest::qWait(100);
        return int(server.log().filter(QRegularExpression("^GET ")).size());
    }
    // The object is built directly in the caller's variable. A QObject cannot be copied or moved,
    // so this has to stay a plain return of a temporary; returning a named local would not
    // compile.
    CheckIMGUpdate loader(qint64 max_bytes = CheckIMGUpdate::DEFAULT_MAX_BYTES)
    {
        return CheckIMGUpdate({files, connection, http, max_bytes});
    }
    // Uses the same files and Http object as loader(), so what one class stores the other can find
    // within a test.
    FileControl control(qint64 max_bytes = FileControl::DEFAULT_MAX_BYTES)
    {
        return FileControl({files, http, max_bytes});
    }
    // One load; returns how many img_ready it reported (waiting a moment for any second one).
    int load(CheckIMGUpdate& l, const QString& address, const QString& fallback = CheckIMGUpdate::DEFAULT_FALLBACK)
    {
        // The spy must exist before the call, because a local copy or a fallback can be reported
        // before loadLatestIMG returns.
        QSignalSpy ready(&l, &CheckIMGUpdate::img_ready);
        l.loadLatestIMG(address, fallback);
        // Waiting is skipped if the signal has already come, as ready.wait would then sit out its
        // ten seconds for another one. A load that reports nothing returns 0 after that time.
        if (!ready.count())
            ready.wait(10000);
        QTest::qWait(50);
        return int(ready.count());
    }
    // One FileControl step; "complete", "close", "none" or "both".
    template <typename Step>
    QString report(FileControl& c, Step step)
    {
        // Both spies are attached before the step runs, for the same reason as in load: some steps
        // report before they return.
        QSignalSpy complete(&c, &FileControl::complete);
        QSignalSpy close(&c, &FileControl::close);
        step();
        // Ends as soon as either signal arrives. The result is dropped because the counts below
        // tell a timeout, which becomes "none", from a report.
        if (!complete.count() && !close.count())
            (void)QTest::qWaitFor([&] { return complete.count() || close.count(); }, 10000);
        QTest::qWait(50);
        // The sum also catches one signal sent twice, so "both" means more than one report of
        // whichever kind.
        if (complete.count() + close.count() > 1)
            return "both";
        return complete.count() ? "complete" : close.count() ? "close" : "none";
    }

    // Members are built in this order and destroyed in reverse. The folder comes first because
    // files and server take paths from it, and so it is also removed last, after everything that
    // uses it is gone.
    QTemporaryDir root;
    Files files;
    TestServer server;
    // Has to stand before connection, whose initialiser asks it for the factory.
    ScriptedMonitors monitors;
    CheckConnection connection{monitors.factory()};
    Http http{5000};
};

// A loopback peer that announces a body and sends only part of it.
class CutShortPeer : public QObject {
public:
    // Listens on a free port chosen by the system, so tests can run side by side. Signals are
    // connected to lambdas, so the class needs no Q_OBJECT.
    explicit CutShortPeer(QByteArray body) : body_(std::move(body))
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection may stand for several waiting sockets, so the queue is emptied
            // each time.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // The answer goes out when the blank line that ends a request header has been
                    // read.
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    // The length announced is that of the whole body but only half follows: for
                    // 1000 bytes the header says 1000 and 500 are sent. The client can notice the
                    // gap only by comparing the two.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                             QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                             body_.left(body_.size() / 2));
                    s->flush();
                    // Closes after the pending bytes have been written, so the client gets the
                    // full first half and then the end of the connection, not a lost answer.
                    s->disconnectFromHost();
                });
            }
        });
    }
    // The path is given without a leading slash, which the pattern already supplies.
    QString url(const QString& path) const { return QString("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path); }

private:
    QTcpServer server_;
    QByteArray body_;
};

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name without the ending, which then runs once for
// each row and reads its columns with QFETCH.
class TestImageCache : public QObject {
    Q_OBJECT
private slots:
    // --- cache paths --------------------------------------------------------------------------

    void cache_path_data()
    {
        // The rule behind the rows is that the cache path is the last two segments of the address
        // path, each decoded once. An empty expected value means that the address has no cache
        // path and must be refused.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder and file") << "http://h/img/game_pond.png" << "img/game_pond.png";
        QTest::newRow("deeper address") << "https://h/a/b/c/img/x.jpg" << "img/x.jpg";
        // The query holds dots and slashes that would look like a climbing path if it were not cut
        // off first.
        QTest::newRow("query left out") << "http://h/img/x.jpg?v=../../y" << "img/x.jpg";
        QTest::newRow("space decoded") << "http://h/img/my%20pic.jpg" << "img/my pic.jpg";
        // Decoding %252e once gives the harmless text %2e. A second decoding would turn the file
        // name into two dots.
        QTest::newRow("decoded once only") << "http://h/img/%252e%252e" << "img/%2e%2e";
        QTest::newRow("relative address") << "img/x.png" << "img/x.png";
        // Only the last two segments count, so dots in an earlier one do not matter; compare the
        // "dot dot" rows, where they fall within those two.
        QTest::newRow("dot dot earlier is not used") << "http://h/x/../img/x.png" << "img/x.png";
        QTest::newRow("one segment") << "http://h/x.png" << "";
        QTest::newRow("no path") << "http://h" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("empty file name") << "http://h/img/" << "";
        QTest::newRow("empty folder") << "http://h//x.png" << "";
        QTest::newRow("dot") << "http://h/img/./x.png" << "";
        QTest::newRow("dot dot") << "http://h/img/.." << "";
        QTest::newRow("encoded dot dot") << "http://h/%2e%2E/x.png" << "";
        // Split at real slashes, the last segment is "..%2f..%2fx.png". Decoding gives it slashes
        // of its own, so the check for separators has to come after decoding.
        QTest::newRow("encoded slash") << "http://h/img/..%2f..%2fx.png" << "";
        QTest::newRow("encoded slash upper") << "http://h/img/..%2F..%2Fx.png" << "";
        QTest::newRow("encoded backslash") << "http://h/img/..%5cx.png" << "";
        QTest::newRow("encoded backslash upper") << "http://h/img/..%5Cx.png" << "";
        // Decodes to a name with a zero character inside, where functions that take C strings
        // would stop reading.
        QTest::newRow("encoded nul") << "http://h/img/x%00.png" << "";
        // Backslashes separate folders on Windows, so they are refused in raw form as well as
        // encoded.
        QTest::newRow("raw backslash") << "http://h/img\\..\\..\\x.png" << "";
        QTest::newRow("trailing encoded slash") << "http://h/img/x.png%2f" << "";
        QTest::newRow("control character") << "http://h/img/x%01.png" << "";
    }
    void cache_path()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(cache_path_for(address), expected);
    }

    void decoding_refuses_cut_off_files()
    {
        // A size of 120 x 90 leaves enough bytes to cut pieces off and still have the start of a
        // proper file.
        const QByteArray jpeg = picture(120, 90, "JPEG");
        const QByteArray png = picture(120, 90, "PNG");
        QVERIFY(!decode_picture(jpeg).isNull());
        QVERIFY(!decode_picture(png).isNull());
        QVERIFY(!decode_picture(jpeg + QByteArray(3, '\0')).isNull()); // padding is fine
        QString why;
        // A decoder may fill the missing rows of a cut JPEG and still return an image, so the
        // wording is checked here to show that the cut itself was noticed. For the other inputs a
        // null result is enough.
        QVERIFY(decode_picture(jpeg.left(jpeg.size() - 200), &why).isNull());
        QCOMPARE(why, QString("truncated JPEG"));
        QVERIFY(decode_picture(png.left(png.size() / 2), &why).isNull());
        QVERIFY(decode_picture("<html>not found</html>", &why).isNull());
        QVERIFY(decode_picture(QByteArray(), &why).isNull());
    }

    // --- CheckIMGUpdate -----------------------------------------------------------------------

    void first_use_downloads_once_and_stores()
    {
        Fixture f;
        const QByteArray served = picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG");
        f.put("server/img/vid_sea.png", served);
        QVERIFY(f.server.start());
        CheckIMGUpdate l = f.loader();
        QCOMPARE(f.load(l, f.address("img/vid_sea.png")), 1);
        QCOMPARE(l.response.size(), SERVED_SIZE);
        // The stored file equals the served bytes exactly; the picture is not encoded again on the
        // way to disk.
        QCOMPARE(f.stored("img/vid_sea.png"), served);
        // The reported address is that of the stored copy, not the address on the server.
        QCOMPARE(l.response_url, QUrl::fromLocalFile(f.files.storage.path("img/vid_sea.png")));

        // The second use, on another object too, is a local read.
        CheckIMGUpdate other = f.loader();
        QCOMPARE(f.load(other, f.address("img/vid_sea.png")), 1);
        QCOMPARE(other.response.size(), SERVED_SIZE);
        QCOMPARE(f.load(l, f.address("img/vid_sea.png")), 1);
        // Three loads by two objects leave one request in the log, so both later ones were
        // answered from storage.
        QCOMPARE(f.gets("/img/vid_sea.png"), 1);
    }

    void addresses_ending_alike_share_one_entry()
    {
        Fixture f;
        f.put("server/img/a.png", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG"));
        QVERIFY(f.server.start());
        CheckIMGUpdate l = f.loader();
        QCOMPARE(f.load(l, f.address("img/a.png")), 1);
        // Nothing is served under this longer address. It ends in img/a.png like the first, so it
        // maps to the entry already stored; a download would fail and show the 24 x 18 fallback.
        QCOMPARE(f.load(l, f.address("other/place/img/a.png")), 1);
        QCOMPARE(l.response.size(), SERVED_SIZE);
        QCOMPARE(f.all_gets(), 1);
    }

    void bundle_copy_used_without_download_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("offline") << false;
        QTest::newRow("online") << true;
    }
    void bundle_copy_used_without_download()
    {
        QFETCH(bool, online);
        Fixture f;
        // Overrides the online state the Fixture sets, so the same steps run both ways.
        f.monitors.last()->report(online);
        f.put("bundle/img/game_pond.png", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG"));
        // The server holds a picture of another size, so a download in place of the bundle copy
        // would show in response.size() as well as in the log.
        f.put("server/img/game_pond.png", picture(50, 50, "PNG"));
        QVERIFY(f.server.start());
        CheckIMGUpdate l = f.loader();
        // The spy is used directly and not through load, because load waits and could not show
        // that the signal came during the call.
        QSignalSpy ready(&l, &CheckIMGUpdate::img_ready);
        l.loadLatestIMG(f.address("img/game_pond.png"));
        QCOMPARE(ready.count(), 1); // before it returns
        QCOMPARE(l.response.size(), SERVED_SIZE);
        QCOMPARE(l.response_url, QUrl::fromLocalFile(f.files.bundle.path("img/game_pond.png")));
        QTest::qWait(50);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(f.all_gets(), 0);
        // A bundle copy is used where it lies and is not copied into storage.
        QVERIFY(!f.files.storage.exists("img/game_pond.png"));
    }

    void storage_copy_preferred_over_bundle()
    {
        Fixture f;
        f.put("bundle/img/x.png", picture(50, 50, "PNG"));
        f.put("storage/img/x.png", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG"));
        CheckIMGUpdate l = f.loader();
        // No test server is started here, so the answer has to come from disk: 40 x 30 means
        // storage, 50 x 50 would mean the bundle.
        QCOMPARE(f.load(l, "http://127.0.0.1:1/img/x.png"), 1);
        QCOMPARE(l.response.size(), SERVED_SIZE);
    }

    void offline_without_copy_falls_back_data()
    {
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QSize>("size");
        QTest::newRow("game and story lists") << CheckIMGUpdate::DEFAULT_FALLBACK << DEFAULT_SIZE;
        QTest::newRow("video list") << CheckIMGUpdate::VIDEO_FALLBACK << VIDEO_SIZE;
    }
    void offline_without_copy_falls_back()
    {
        QFETCH(QString, fallback);
        QFETCH(QSize, size);
        Fixture f;
        f.monitors.last()->report(false);
        // The picture is available on the server, so the fallback below is due to the offline
        // state and not to a missing file.
        f.put("server/img/vid_rain.jpg", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "JPEG"));
        QVERIFY(f.server.start());
        CheckIMGUpdate l = f.loader();
        // Created before the load so that it is there when the trace lines are written.
        TraceCapture traces;
        QCOMPARE(f.load(l, f.address("img/vid_rain.jpg"), fallback), 1);
        QCOMPARE(l.response.size(), size);
        QVERIFY(traces.contains("[load_fallback]: " + fallback));
        QCOMPARE(l.response_url, QUrl::fromLocalFile(f.files.bundle.path(fallback)));
        QCOMPARE(f.all_gets(), 0);
    }

    void default_fallback_when_none_given()
    {
        Fixture f;
        f.monitors.last()->report(false);
        CheckIMGUpdate l = f.loader();
        QSignalSpy ready(&l, &CheckIMGUpdate::img_ready);
        l.loadLatestIMG("http://h/img/none.png");
        // Offline and without a local copy there is nothing to wait for, so the fallback is
        // reported before the call returns.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(l.response.size(), DEFAULT_SIZE);
        QCOMPARE(f.load(l, ""), 1); // an empty address goes straight to the fallback
        QCOMPARE(l.response.size(), DEFAULT_SIZE);
    }

    void failed_download_falls_back_and_stores_nothing()
    {
        Fixture f;
        QVERIFY(f.server.start());
        CheckIMGUpdate l = f.loader();
        TraceCapture traces;
        QCOMPARE(f.load(l, f.address("img/missing.jpg"), CheckIMGUpdate::VIDEO_FALLBACK), 1);
        QCOMPARE(l.response.size(), VIDEO_SIZE);
        QVERIFY(traces.contains("[load_fallback]: img/vid_default.jpg"));
        QVERIFY(!f.files.storage.exists("img/missing.jpg"));
        // One request means that a failed download is not tried again before falling back.
        QCOMPARE(f.gets("/img/missing.jpg"), 1);
    }

    // Each of these downloads and then falls back; nothing is kept under the cache path.
    void bad_download_not_kept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<qint64>("max_bytes");
        const QByteArray jpeg = picture(120, 90, "JPEG");
        const QByteArray png = picture(120, 90, "PNG");
        const qint64 cap = CheckIMGUpdate::DEFAULT_MAX_BYTES;
        QTest::newRow("truncated jpeg") << "img/cut.jpg" << jpeg.left(jpeg.size() * 2 / 3) << cap;
        // A JPEG ends with a two-byte end marker. Removing just that leaves nearly all picture
        // data in place, so this is the hardest cut to notice.
        QTest::newRow("truncated jpeg, last bytes") << "img/cut.jpg" << jpeg.left(jpeg.size() - 2) << cap;
        QTest::newRow("truncated png") << "img/cut.png" << png.left(png.size() / 2) << cap;
        // The closing IEND chunk of a PNG takes 12 bytes: 4 for the length, 4 for the type, none
        // for data and 4 for the checksum. All pixels are still there, yet the file must be
        // refused.
        QTest::newRow("truncated png, last chunk") << "img/cut.png" << png.left(png.size() - 12) << cap;
        QTest::newRow("not a picture") << "img/page.png" << QByteArray("<html><body>Not here</body></html>") << cap;
        // One byte repeated 3000 times, so the row behaves the same on each run.
        QTest::newRow("random bytes") << "img/noise.jpg" << QByteArray(3000, '\x5a') << cap;
        QTest::newRow("empty file") << "img/empty.png" << QByteArray() << cap;
        // A valid picture with a limit of half its own size, so the size is the only ground for
        // refusing it. The other rows use the default limit, which leaves the content as the
        // ground.
        QTest::newRow("over the size limit") << "img/big.png" << png << qint64(png.size() / 2);
    }
    void bad_download_not_kept()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, served);
        QFETCH(qint64, max_bytes);
        Fixture f;
        f.put("server/" + name, served);
        QVERIFY(f.server.start());
        CheckIMGUpdate l = f.loader(max_bytes);
        TraceCapture traces;
        QCOMPARE(f.load(l, f.address(name)), 1);
        QCOMPARE(l.response.size(), DEFAULT_SIZE);
        QVERIFY(traces.contains("[load_fallback]: img/img_default.jpg"));
        QVERIFY(!f.files.storage.exists(name));
        // Goes further than the check above it: a partial or temporary file under another name
        // would fail here too.
        QCOMPARE(listing(f.root.filePath("storage")), QStringList());
    }

    // A picture from the network is JPEG or PNG by its content: an SVG that names a local file
    // (and would have it opened) is refused whatever its address ends in, as is a GIF; nothing
    // is stored, and a copy stored by an earlier build is not used either.
    void other_formats_refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format"); // "svg" or "gif"
        QTest::newRow("svg named png") << "img/pic.png" << "svg";
        QTest::newRow("svg named svg") << "img/pic.svg" << "svg";
        QTest::newRow("gif named png") << "img/anim.png" << "gif";
    }
    void other_formats_refused()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        Fixture f;
        f.put("outside/secret.png", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG"));
        // Both references are filled from the single argument, since arg replaces each %1. The
        // drawing is 40 x 30 like the picture it points to, so rendering it would give SERVED_SIZE
        // and not the fallback size.
        const QByteArray svg = QString("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"30\">"
                                       "<image href=\"file://%1\" xlink:href=\"file://%1\" width=\"40\" height=\"30\"/>"
                                       "</svg>")
                                   .arg(f.root.filePath("outside/secret.png"))
                                   .toUtf8();
        // Qt writes no GIF: a whole 1 x 1 one by hand.
        const QByteArray gif =
            QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
        const QByteArray served = format == "svg" ? svg : gif;
        f.put("server/" + name, served);
        QVERIFY(f.server.start());

        CheckIMGUpdate l = f.loader();
        TraceCapture traces;
        QCOMPARE(f.load(l, f.address(name)), 1);
        QCOMPARE(l.response.size(), DEFAULT_SIZE);
        // The trace names the format found in the content, so a file called .png is still reported
        // as svg or gif.
        QVERIFY(traces.contains(QString("[loadLatestIMG] not a picture: %1 : not a JPEG or PNG picture (%2)")
                                    .arg(f.address(name), format)));
        FileControl c = f.control();
        // Limited to .png names because fileSave turns other endings away before downloading,
        // which file_save_other_ending_downloads_nothing covers.
        if (name.endsWith(".png"))
            QCOMPARE(f.report(c, [&] { c.fileSave(f.address(name)); }), QString("close"));
        QCOMPARE(listing(f.root.filePath("storage")), QStringList());

        // Plants the refused bytes as if they had been cached before, so the reading side is
        // tested apart from the download.
        f.put("storage/" + name, served);
        QCOMPARE(f.load(l, f.address(name)), 1);
        QCOMPARE(l.response.size(), DEFAULT_SIZE);
        QCOMPARE(f.report(c, [&] { c.getImg(f.address(name)); }), QString("close"));
        // With false only the header is wanted, and the format check has to hold on that route
        // too.
        QCOMPARE(f.report(c, [&] { c.getImg(f.address(name), false); }), QString("close"));
    }

    void transfer_cut_short_not_kept()
    {
        Fixture f;
        const QByteArray png = picture(120, 90, "PNG");
        // The peer takes the place of the test server, which is not started. The bytes sent are a
        // correct beginning of a PNG under a header that promises twice as many.
        CutShortPeer peer(png);
        CheckIMGUpdate l = f.loader();
        QCOMPARE(f.load(l, peer.url("img/cut.png")), 1);
        QCOMPARE(l.response.size(), DEFAULT_SIZE);
        QCOMPARE(listing(f.root.filePath("storage")), QStringList());

        FileControl c = f.control();
        // FileControl has its own download route, so the same broken transfer is run through it as
        // well.
        QCOMPARE(f.report(c, [&] { c.fileSave(peer.url("img/cut.png")); }), QString("close"));
        QCOMPARE(listing(f.root.filePath("storage")), QStringList());
    }

    void undecodable_stored_copy_falls_back()
    {
        Fixture f;
        f.put("storage/img/bad.png", "not a png");
        CheckIMGUpdate l = f.loader();
        QCOMPARE(f.load(l, "http://127.0.0.1:1/img/bad.png"), 1);
        QCOMPARE(l.response.size(), DEFAULT_SIZE);
    }

    void failed_write_falls_back_with_trace()
    {
        Fixture f;
        f.put("server/img/x.png", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG"));
        // A folder is no usable local copy, so the download goes ahead and succeeds; it is the
        // write that fails, because the name is taken.
        QVERIFY(QDir(f.root.path()).mkpath("storage/img/x.png")); // a folder where the file would go
        QVERIFY(f.server.start());
        CheckIMGUpdate l = f.loader();
        TraceCapture traces;
        QCOMPARE(f.load(l, f.address("img/x.png")), 1);
        QCOMPARE(l.response.size(), DEFAULT_SIZE);
        // Just the start of the line is compared, as the text after it describes the error and may
        // differ between systems.
        QVERIFY(!traces.lines.filter(QRegularExpression("^\\[save IMG Error\\]: img/x.png : ")).isEmpty());
        QVERIFY(traces.contains("[load_fallback]: img/img_default.jpg"));
    }

    void undecodable_fallback_gives_an_empty_picture()
    {
        Fixture f;
        f.monitors.last()->report(false);
        // Replaces the good fallback written by the Fixture, so the last resort fails too.
        f.put("bundle/img/img_default.jpg", "broken");
        CheckIMGUpdate l = f.loader();
        TraceCapture traces;
        // One signal is still expected, so whoever waits for img_ready is not left waiting; the
        // null picture is what tells the failure.
        QCOMPARE(f.load(l, "http://h/img/none.png"), 1);
        QVERIFY(l.response.isNull());
        QVERIFY(l.response_url.isEmpty());
        QVERIFY(!traces.lines.filter(QRegularExpression("^\\[load_fallback\\] the fallback picture does not decode")).isEmpty());
        // A fallback path that is not a safe relative path is not read either.
        QCOMPARE(f.load(l, "http://h/img/none.png", "../outside/pic.png"), 1);
        QVERIFY(l.response.isNull());
    }

    void clean_up_means_no_img_ready()
    {
        Fixture f;
        f.put("server/img/x.png", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG"));
        QVERIFY(f.server.start());
        CheckIMGUpdate l = f.loader();
        QSignalSpy ready(&l, &CheckIMGUpdate::img_ready);
        l.loadLatestIMG(f.address("img/x.png"));
        // No event loop runs between the load and this call, so the answer cannot have been
        // handled yet.
        l.cleanUp();
        // Gives a request that was not really stopped time to finish, store its file and report.
        QTest::qWait(500);
        QCOMPARE(ready.count(), 0);
        QVERIFY(!f.files.storage.exists("img/x.png"));
        // The object serves the next load as usual.
        QCOMPARE(f.load(l, f.address("img/x.png")), 1);
        QCOMPARE(l.response.size(), SERVED_SIZE);
    }

    void a_new_load_replaces_one_in_progress()
    {
        Fixture f;
        f.put("server/img/x.png", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG"));
        f.put("bundle/img/local.png", picture(50, 50, "PNG"));
        QVERIFY(f.server.start());
        CheckIMGUpdate l = f.loader();
        QSignalSpy ready(&l, &CheckIMGUpdate::img_ready);
        l.loadLatestIMG(f.address("img/x.png"));
        // Starts while the first load is still waiting for the server. The bundle has this
        // picture, so it needs no request, and its 50 x 50 size tells it from the first.
        l.loadLatestIMG(f.address("img/local.png"));
        QTest::qWait(500);
        // The first load must stay silent even after its answer had time to arrive; two signals
        // would mean it was not dropped.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(l.response.size(), QSize(50, 50));
    }

    // --- hostile addresses ------------------------------------------------------------------

    void hostile_addresses_data()
    {
        // Placeholders are used because the table is filled before a Fixture exists, and each row
        // gets a new one with its own folder and server address.
        QTest::addColumn<QString>("address"); // "{base}" is the server's address, "{root}" the test folder
        QTest::newRow("encoded slashes") << "{base}img/..%2f..%2foutside%2fpic.png";
        QTest::newRow("encoded slashes upper") << "{base}img/..%2F..%2Foutside%2Fpic.png";
        QTest::newRow("encoded backslashes") << "{base}img/..%5c..%5coutside%5cpic.png";
        QTest::newRow("encoded backslashes upper") << "{base}img/..%5C..%5Coutside%5Cpic.png";
        QTest::newRow("encoded nul") << "{base}img/pic.png%00.png";
        QTest::newRow("raw backslashes") << "{base}img\\..\\..\\outside\\pic.png";
        QTest::newRow("dot dot folder") << "{base}img/../pic.png";
        QTest::newRow("encoded dot dot folder") << "{base}%2e%2e/pic.png";
        QTest::newRow("encoded dot dot file") << "{base}outside/%2E%2E";
        QTest::newRow("dot folder") << "{base}img/./pic.png";
        // A picture lies at server/pic.png, so this address could really be served. It is refused
        // because it has no folder segment to build a cache path from.
        QTest::newRow("one segment") << "{base}pic.png";
        QTest::newRow("no path") << "{base}";
        QTest::newRow("empty file name") << "{base}img/";
        QTest::newRow("empty folder") << "{base}img//pic.png";
        QTest::newRow("trailing encoded slash") << "{base}outside/pic.png%2f";
        QTest::newRow("control character") << "{base}img/pic%0a.png";
        // The last two segments, outside/pic.png, look like an ordinary cache path. The 50 x 50
        // picture placed there must not be read as the source, so the response still has to be the
        // 24 x 18 fallback.
        QTest::newRow("file scheme") << "file://{root}/outside/pic.png";
        QTest::newRow("qrc scheme") << "qrc:/outside/pic.png";
        QTest::newRow("empty") << "";
    }
    void hostile_addresses()
    {
        QFETCH(QString, address);
        Fixture f;
        // Pictures where a path escaping the cache would find them.
        for (const char* where : {"outside/pic.png", "pic.png", "outside/outside/pic.png", "server/pic.png"})
            f.put(where, picture(50, 50, "PNG"));
        QVERIFY(f.server.start());
        // QFETCH gives a local copy, so replacing the placeholders in place does not change the
        // table.
        address.replace("{base}", f.address("")).replace("{root}", f.root.path());
        // Taken after the decoys are in place and over the whole test folder, not just storage, so
        // a write that escapes into outside or server would show too.
        const QStringList before = listing(f.root.path());

        CheckIMGUpdate l = f.loader();
        QCOMPARE(f.load(l, address), 1);
        QCOMPARE(l.response.size(), DEFAULT_SIZE);

        FileControl c = f.control();
        QVERIFY(!c.fileExist(address));
        QCOMPARE(f.report(c, [&] { c.fileSave(address); }), QString("close"));
        QCOMPARE(f.report(c, [&] { c.getImg(address); }), QString("close"));
        QVERIFY(c.response.isNull());

        QCOMPARE(listing(f.root.path()), before);
        // No request at all, so the addresses are refused before the network is used and not after
        // a failed download.
        QCOMPARE(f.all_gets(), 0);
    }

    // --- FileControl --------------------------------------------------------------------------

    void file_save_png_writes_the_bytes()
    {
        Fixture f;
        const QByteArray served = picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG");
        f.put("server/img/promo_sea.png", served);
        QVERIFY(f.server.start());
        FileControl c = f.control();
        const QString address = f.address("img/promo_sea.png");
        // The answer is false before the save and true after it, so fileExist follows what is on
        // disk and not what was asked for.
        QVERIFY(!c.fileExist(address));
        QCOMPARE(f.report(c, [&] { c.fileSave(address); }), QString("complete"));
        QCOMPARE(f.stored("img/promo_sea.png"), served);
        QVERIFY(c.fileExist(address));
        QCOMPARE(f.report(c, [&] { c.getImg(address); }), QString("complete"));
        QCOMPARE(c.response.size(), SERVED_SIZE);
        QCOMPARE(c.response_url, QUrl::fromLocalFile(f.files.storage.path("img/promo_sea.png")));
    }

    void file_save_jpg_replaces_an_earlier_file()
    {
        Fixture f;
        const QByteArray served = picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "JPEG");
        f.put("server/img/promo_moon.jpg", served);
        // The old content is not a picture, and fileSave neither keeps it nor takes it for a
        // cached copy: an existing file does not stop the download.
        f.put("storage/img/promo_moon.jpg", "old");
        QVERIFY(f.server.start());
        FileControl c = f.control();
        QCOMPARE(f.report(c, [&] { c.fileSave(f.address("img/promo_moon.jpg")); }), QString("complete"));
        QCOMPARE(f.stored("img/promo_moon.jpg"), served);
    }

    void file_save_failure_writes_nothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("served"); // empty: nothing served (404)
        QTest::addColumn<qint64>("max_bytes");
        QTest::addColumn<QString>("trace");
        const QByteArray png = picture(120, 90, "PNG");
        const qint64 cap = FileControl::DEFAULT_MAX_BYTES;
        // The trace column holds the beginning of the expected line. Transport failures and the
        // size limit share the general prefix, while content that was received but refused carries
        // a longer one.
        QTest::newRow("404") << "img/missing.png" << QByteArray() << cap << "download error: ";
        QTest::newRow("over the size limit") << "img/big.png" << png << qint64(png.size() / 2) << "download error: ";
        QTest::newRow("truncated png") << "img/cut.png" << png.left(png.size() / 2) << cap
                                       << "download error: not a picture: ";
        QTest::newRow("xml that does not parse") << "xml/promo_en.xml" << QByteArray("<promos><oops>") << cap
                                                 << "download error: not XML: ";
    }
    void file_save_failure_writes_nothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, served);
        QFETCH(qint64, max_bytes);
        QFETCH(QString, trace);
        Fixture f;
        // With nothing put in the server folder the request ends in a 404.
        if (!served.isEmpty())
            f.put("server/" + name, served);
        QVERIFY(f.server.start());
        FileControl c = f.control(max_bytes);
        TraceCapture traces;
        QCOMPARE(f.report(c, [&] { c.fileSave(f.address(name)); }), QString("close"));
        QVERIFY(!traces.lines.filter(QRegularExpression("^" + QRegularExpression::escape(trace))).isEmpty());
        QCOMPARE(listing(f.root.filePath("storage")), QStringList());
    }

    void file_save_xml_stored_reserialised()
    {
        Fixture f;
        // Contains a declaration, a comment and indentation, none of which is content, so the
        // stored form can show that they are dropped. The accented letter checks that the text
        // survives as UTF-8.
        const QByteArray served = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note -->\n<promos>\n"
                                  "  <timestamp>7</timestamp>\n  <promo><promo_title>Môr</promo_title></promo>\n</promos>\n";
        f.put("server/xml/promo_cy.xml", served);
        QVERIFY(f.server.start());
        FileControl c = f.control();
        QCOMPARE(f.report(c, [&] { c.fileSave(f.address("xml/promo_cy.xml")); }), QString("complete"));
        QCOMPARE(f.stored("xml/promo_cy.xml"),
                 QString("<promos><timestamp>7</timestamp><promo><promo_title>Môr</promo_title></promo></promos>").toUtf8());
        // Ties the stored form to Catalogue: it is the parsed document written out again, so a
        // change to serialise changes the cached files as well.
        QCOMPARE(f.stored("xml/promo_cy.xml"), Catalogue::serialise(Catalogue::parse(served)));
    }

    void file_save_other_ending_downloads_nothing_data()
    {
        // Endings are compared exactly: .png, .jpg and .xml are saved elsewhere in these tests,
        // while .jpeg and upper-case .JPG are not accepted.
        QTest::addColumn<QString>("name");
        QTest::newRow("gif") << "img/anim.gif";
        QTest::newRow("jpeg") << "img/photo.jpeg";
        QTest::newRow("upper case") << "img/photo.JPG";
        QTest::newRow("html") << "img/page.html";
        QTest::newRow("no ending") << "img/photo";
    }
    void file_save_other_ending_downloads_nothing()
    {
        QFETCH(QString, name);
        Fixture f;
        // A real picture is served under each name, so the ending is the only reason left for the
        // refusal.
        f.put("server/" + name, picture(20, 20, "PNG"));
        QVERIFY(f.server.start());
        FileControl c = f.control();
        QSignalSpy complete(&c, &FileControl::complete);
        QSignalSpy close(&c, &FileControl::close);
        c.fileSave(f.address(name));
        QCOMPARE(close.count(), 1); // before it returns
        QCOMPARE(f.all_gets(), 0);  // (after a wait)
        QCOMPARE(close.count(), 1);
        QCOMPARE(complete.count(), 0);
        QCOMPARE(listing(f.root.filePath("storage")), QStringList());
    }

    void get_img_found_nowhere_closes_with_empty_response()
    {
        Fixture f;
        f.put("bundle/img/there.png", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG"));
        FileControl c = f.control();
        QCOMPARE(f.report(c, [&] { c.getImg("http://h/img/there.png"); }), QString("complete"));
        QCOMPARE(c.response.size(), SERVED_SIZE);
        QCOMPARE(c.response_url, QUrl::fromLocalFile(f.files.bundle.path("img/there.png")));
        QCOMPARE(f.report(c, [&] { c.getImg("http://h/img/nowhere.png"); }), QString("close"));
        QVERIFY(c.response.isNull()); // emptied, not the earlier picture
        QVERIFY(c.response_url.isEmpty());
        f.put("storage/img/broken.png", "broken");
        QCOMPARE(f.report(c, [&] { c.getImg("http://h/img/broken.png"); }), QString("close"));
        QVERIFY(c.response.isNull());

        // Header only: the size and the address, no pixels; the same refusals.
        QCOMPARE(f.report(c, [&] { c.getImg("http://h/img/there.png", false); }), QString("complete"));
        QVERIFY(c.response.isNull());
        QCOMPARE(c.response_size, SERVED_SIZE);
        QCOMPARE(c.response_url, QUrl::fromLocalFile(f.files.bundle.path("img/there.png")));
        const QByteArray whole = picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG");
        // Missing its last 20 bytes, the file still has an intact header that would give 40 x 30.
        // Reading just the header must look at the end too, or it would accept a picture that
        // cannot be shown.
        f.put("storage/img/cut.png", whole.left(whole.size() - 20));
        for (const char* address : {"http://h/img/broken.png", "http://h/img/cut.png", "http://h/img/nowhere.png"}) {
            QCOMPARE(f.report(c, [&] { c.getImg(address, false); }), QString("close"));
            // The successful call before the loop left a valid size and address, so the first
            // round also proves that a refusal clears them.
            QVERIFY(!c.response_size.isValid());
            QVERIFY(c.response_url.isEmpty());
        }
    }

    void file_control_clean_up_stops_the_download()
    {
        Fixture f;
        f.put("server/img/x.png", picture(SERVED_SIZE.width(), SERVED_SIZE.height(), "PNG"));
        QVERIFY(f.server.start());
        FileControl c = f.control();
        QSignalSpy complete(&c, &FileControl::complete);
        QSignalSpy close(&c, &FileControl::close);
        c.fileSave(f.address("img/x.png"));
        c.cleanUp();
        QTest::qWait(500);
        // A stopped save sends neither signal, so a caller that cleans up must not wait for close.
        QCOMPARE(complete.count() + close.count(), 0);
        QVERIFY(!f.files.storage.exists("img/x.png"));
    }

    // --- ImgHolder ----------------------------------------------------------------------------

    void img_holder_carries_the_video_and_picture()
    {
        ImgHolder holder;
        QSignalSpy video(&holder, &ImgHolder::video_url_changed);
        QSignalSpy picture(&holder, &ImgHolder::picture_url_changed);
        holder.loadImage("http://h/img/vid_sea.jpg"); // does nothing
        QCOMPARE(picture.count(), 0);
        QVERIFY(holder.picture_url().isEmpty());
        // Set by name through the property system, as a binding would do it; setProperty returns
        // true only for a declared property that took the value.
        QVERIFY(holder.setProperty("video_url", "http://h/video/sea.mp4"));
        QCOMPARE(holder.video_url(), QString("http://h/video/sea.mp4"));
        holder.set_video_url("http://h/video/sea.mp4");
        // Counts both the setProperty call and the repeated setter: setting the same value again
        // sends no second signal.
        QCOMPARE(video.count(), 1);
        holder.set_picture_url(QUrl("file:///tmp/x.jpg"));
        QCOMPARE(holder.property("picture_url").toUrl(), QUrl("file:///tmp/x.jpg"));
        QCOMPARE(picture.count(), 1);
    }
};

// Supplies main with a QCoreApplication, which provides the event loop that timers and sockets
// need without requiring a display; QImage works without a GUI application. The .moc file is
// included after the class because the class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestImageCache)
#include "test_image_cache.moc"
