// The content server as the app and scripts see it: the real binary on
// 127.0.0.1, content folders in a temporary directory, raw HTTP over
// QTcpSocket (so hostile request targets reach the server unchanged).

#include "connections.h"
#include "http.h"
#include "http_server.h"
#include "options.h"
#include "static_files.h"

#include "server_client.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>

#include <memory>
#include <optional>

namespace {

// Written to the files that lie outside the content folders, so a reply containing it shows that a
// request escaped. Its length matters too: hostilePaths() takes these 18 bytes as an upper bound
// for the Content-Length of an error reply.
const QByteArray secret_marker = "TOP-SECRET-OUTSIDE";

// The "v" of each hit of a views reply, in order.
QStringList view_names(const Reply& reply)
{
    // Order is kept because the paging tests compare whole lists. A body that is not a JSON array
    // parses to an empty one and gives an empty list, and a hit without "v" gives an empty string
    // rather than being skipped.
    QStringList names;
    for (const QJsonValue& hit : QJsonDocument::fromJson(reply.body).array())
        names << hit.toObject().value("v").toString();
    return names;
}

// Repeatable binary content for the served files. The seed makes files differ from each other, so
// a reply with another file's bytes cannot pass as the right one.
QByteArray pattern_bytes(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    // The step of 7 alone would repeat after 256 bytes; adding i / 251 shifts the pattern as it
    // goes on. Byte 0 is the seed and byte 256 is the seed plus 1 (256 * 7 is 0 modulo 256, and
    // 256 / 251 is 1), so a range served from an offset that is 256 too low or too high shows up
    // in a comparison.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed + i / 251) & 0xff);
    return data;
}

} // namespace

class ContentServerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void sanitizeUrlPath_data();
    void sanitizeUrlPath();
    void parseRange_data();
    void parseRange();
    void parseContentOptions_data();
    void parseContentOptions();
    void openContentFolders_data();
    void openContentFolders();

    void rootAnswers();
    void contentTypes_data();
    void contentTypes();
    void headSendsHeadersOnly();
    void ranges_data();
    void ranges();
    void ifRangeNeedsTheFilesOwnTag();
    void notFound_data();
    void notFound();
    void hostilePaths_data();
    void hostilePaths();
    void doubleEncodingDecodesOnce();
    void unionOfFolders_data();
    void unionOfFolders();

    void analyticsRecordsHits();
    void analyticsBodyLimit_data();
    void analyticsBodyLimit();
    void analyticsKeptAcrossRestarts();
    void analyticsViewsInPages_data();
    void analyticsViewsInPages();
    void analyticsDailyCounts_data();
    void analyticsDailyCounts();
    void bodyLimitsPerRoute_data();
    void bodyLimitsPerRoute();

    void keptAliveConnection();
    void connectionsSetNoDelay();

    void logsOneLinePerRequest();
    void portTakenExits2();
    void refusesToStart_data();
    void refusesToStart();
    void helpExits0();
    void startsWithDefaultFolders();
    void installedServesItsShare();
    void stopsOnSignal_data();
    void stopsOnSignal();

private:
    // Creates missing parent folders, and writes relative to the temporary directory, not to
    // content/. The checks inside return from this helper alone, so the caller runs on after a
    // failure, though the failure is recorded.
    void write_file(const QString& relative, const QByteArray& data);
    QString content_path() const { return dir_.filePath(QStringLiteral("content")); }
    QString second_path() const { return dir_.filePath(QStringLiteral("second")); }

    QTemporaryDir dir_;
    QHash<QString, QByteArray> files_; // URL path -> content of content/
    std::unique_ptr<Server> server_;       // content/ alone
    std::unique_ptr<Server> union_server_; // content/, then second/
    std::unique_ptr<Server> small_server_; // content/, given 5 hits: h3 to h7
};

void ContentServerTest::write_file(const QString& relative, const QByteArray& data)
{
    const QString path = dir_.filePath(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
    // "content/" has 8 characters, but only 7 are cut so that the slash stays: "content/img/a.jpg"
    // becomes the key "/img/a.jpg", which is the path a client asks for. Files outside content/
    // are not recorded.
    if (relative.startsWith(QLatin1String("content/")))
        files_.insert(relative.mid(7), data);
}

void ContentServerTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Outside the content folder; no reply may ever carry it.
    write_file("secret", secret_marker + "\n");
    write_file("outside/secret.txt", secret_marker + "\n");

    write_file("content/xml/catalogue.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalogue><item title=\"C\xc3\xa2n y Bore\"/></catalogue>\n");
    write_file("content/video/clip.mp4", pattern_bytes(5000, 1));
    write_file("content/video/hls/index.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg0.ts\n#EXT-X-ENDLIST\n");
    write_file("content/video/hls/seg0.ts", pattern_bytes(1880, 2));
    write_file("content/video/dash/chunk1.m4s", pattern_bytes(700, 3));
    write_file("content/img/a.jpg", pattern_bytes(300, 4));
    write_file("content/img/b.png", pattern_bytes(200, 5));
    write_file("content/img/c.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
    write_file("content/img/d.gif", pattern_bytes(50, 6));
    write_file("content/img/e.webp", pattern_bytes(60, 7));
    write_file("content/img/UPPER.JPG", pattern_bytes(70, 8));
    write_file("content/audio/a.wav", pattern_bytes(80, 9));
    write_file("content/audio/a.mp3", pattern_bytes(90, 10));
    write_file("content/audio/a.ogg", pattern_bytes(100, 11));
    write_file("content/web/a.json", "{\"a\": 1}\n");
    write_file("content/web/a.html", "<p>helo</p>\n");
    write_file("content/web/a.txt", "helo\n");
    write_file("content/web/a.css", "p { color: red }\n");
    write_file("content/web/a.js", "let a = 1;\n");
    write_file("content/web/data.bin", pattern_bytes(40, 12));
    write_file("content/web/empty.txt", QByteArray());
    write_file("content/%2e%2e/secret", "literal folder inside\n");

    const QString content = content_path();
    QVERIFY(QFile::link(QStringLiteral("catalogue.xml"), content + "/xml/inside.xml"));
    QVERIFY(QFile::link(QStringLiteral("../secret"), content + "/out.txt"));
    QVERIFY(QFile::link(QStringLiteral("../outside"), content + "/linkdir"));
    QVERIFY(QFile::link(dir_.filePath("secret"), content + "/img/abs.jpg"));
    QVERIFY(QFile::link(QStringLiteral("../second/only/song.mp3"), content + "/to-second.mp3"));

    // Served after content/ by union_server_.
    write_file("second/only/song.mp3", "song from the second folder\n");
    write_file("second/img/a.jpg", "shadowed by the first folder\n");
    write_file("second/xml", "a file where the first folder has a folder\n");
    QVERIFY(QFile::link(QStringLiteral("../secret"), second_path() + "/out2.txt"));
    QVERIFY(QFile::link(dir_.filePath("outside/secret.txt"), second_path() + "/only/abs.mp3"));

    server_ = std::make_unique<Server>();
    QVERIFY2(server_->start_on(content), qPrintable(server_->lines().join('\n')));
    QCOMPARE(server_->lines().size(), 1);
    union_server_ = std::make_unique<Server>();
    QVERIFY2(union_server_->start_on(QStringList{content, second_path()}),
             qPrintable(union_server_->lines().join('\n')));

    small_server_ = std::make_unique<Server>();
    QVERIFY(small_server_->start({"--port", "0", "--content", content, "--state-dir", dir_.filePath("small")}));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(small_server_->port_));
    QVERIFY(socket.waitForConnected(guard_ms));
    for (int i = 3; i <= 7; ++i)
        QCOMPARE(exchange(socket, "POST", "/analytics/collect", "v=h" + QByteArray::number(i) + "&tid=PIB-T&t=1").status,
                 204);
}

void ContentServerTest::sanitizeUrlPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("expected"); // empty: refused

    // Accepted paths come back relative, without the leading slash and with empty segments
    // removed: "//xml///a.xml/" gives "xml/a.xml".
    QTest::newRow("plain") << QByteArray("/xml/a.xml") << QByteArray("xml/a.xml");
    QTest::newRow("empty segments") << QByteArray("//xml///a.xml/") << QByteArray("xml/a.xml");
    QTest::newRow("dots inside names") << QByteArray("/.../a..b/.c") << QByteArray(".../a..b/.c");
    // The function does not decode. A percent sign is an ordinary character to it, so decoding has
    // to be done before the call, and "%2e%2e" is a normal name here.
    QTest::newRow("escape kept literally") << QByteArray("/%2e%2e/x") << QByteArray("%2e%2e/x");
    QTest::newRow("utf-8") << QByteArray("/img/c\xc3\xa2n.jpg") << QByteArray("img/c\xc3\xa2n.jpg");
    // A path with no segment left is refused rather than returned as an empty string, so a caller
    // never gets a result that would mean the content folder itself.
    QTest::newRow("root") << QByteArray("/") << QByteArray();
    QTest::newRow("only slashes") << QByteArray("///") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("relative") << QByteArray("xml/a.xml") << QByteArray();
    QTest::newRow("dot dot") << QByteArray("/xml/../a") << QByteArray();
    QTest::newRow("trailing dot dot") << QByteArray("/xml/..") << QByteArray();
    QTest::newRow("dot") << QByteArray("/./a") << QByteArray();
    QTest::newRow("backslash") << QByteArray("/..\\a") << QByteArray();
    // The explicit length of 4 is needed: without it the QByteArray would end at the NUL and hold
    // "/a", a valid path, and the row would test nothing.
    QTest::newRow("nul") << QByteArray("/a\0b", 4) << QByteArray();
    QTest::newRow("newline") << QByteArray("/a\nb") << QByteArray();
    QTest::newRow("del") << QByteArray("/a\x7f") << QByteArray();
}

void ContentServerTest::sanitizeUrlPath()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, expected);
    const auto result = pib::sanitize_url_path(std::string_view(path.constData(), size_t(path.size())));
    // An empty expectation stands for "no result". This is unambiguous because a successful result
    // is never expected to be empty; on failure the message shows the path that was let through.
    if (expected.isEmpty()) {
        QVERIFY2(!result, result ? result->c_str() : "");
    } else {
        QVERIFY(result);
        QCOMPARE(QByteArray::fromStdString(*result), expected);
    }
}

void ContentServerTest::parseRange_data()
{
    using Kind = pib::RangeRequest::Kind;
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<quint64>("length");

    // Rows that are not Partial leave offset and length at 0; parseRange() does not compare them
    // then. The kind travels as an int so the table needs no enum type.
    auto row = [](const char* name, const char* header, quint64 size, Kind kind, quint64 offset = 0,
                  quint64 length = 0) {
        QTest::newRow(name) << QByteArray(header) << size << int(kind) << offset << length;
    };
    // Both ends are inclusive, so 0-99 is 99 - 0 + 1 = 100 bytes.
    row("first-last", "bytes=0-99", 1000, Kind::Partial, 0, 100);
    row("single byte", "bytes=999-999", 1000, Kind::Partial, 999, 1);
    row("open-ended", "bytes=900-", 1000, Kind::Partial, 900, 100);
    row("suffix", "bytes=-100", 1000, Kind::Partial, 900, 100);
    row("suffix longer than file", "bytes=-5000", 1000, Kind::Partial, 0, 1000);
    // A last position beyond the file is cut to the last byte: with 1000 bytes it becomes 999, and
    // 999 - 10 + 1 = 990.
    row("last clamped", "bytes=10-5000", 1000, Kind::Partial, 10, 990);
    // The largest 64-bit value is still a valid last position. The length has to be worked out
    // after clamping to 999, since last - first + 1 on the raw numbers would wrap to 0.
    row("largest last", "bytes=0-18446744073709551615", 1000, Kind::Partial, 0, 1000);
    row("unit case", "Bytes=0-1", 1000, Kind::Partial, 0, 2);
    row("spaces", "  bytes= 1 - 2 ", 1000, Kind::Partial, 1, 2);
    // Unsatisfiable is for ranges that are well formed but select no byte: a start at or after the
    // end, a suffix of zero bytes, or an empty file. The server answers these with 416, as
    // ranges() shows.
    row("first at end", "bytes=1000-", 1000, Kind::Unsatisfiable);
    row("first beyond end", "bytes=2000-3000", 1000, Kind::Unsatisfiable);
    row("zero suffix", "bytes=-0", 1000, Kind::Unsatisfiable);
    row("empty file", "bytes=0-", 0, Kind::Unsatisfiable);
    // Whole means the header is ignored and the file is sent in full. It covers malformed values
    // as well as valid forms that are not supported, such as several ranges or another unit.
    row("last before first", "bytes=5-3", 1000, Kind::Whole);
    row("several ranges", "bytes=0-1,5-6", 1000, Kind::Whole);
    row("other unit", "items=0-1", 1000, Kind::Whole);
    row("no dash", "bytes=5", 1000, Kind::Whole);
    row("only dash", "bytes=-", 1000, Kind::Whole);
    row("letters", "bytes=a-b", 1000, Kind::Whole);
    row("sign", "bytes=+1-2", 1000, Kind::Whole);
    row("negative", "bytes=1--2", 1000, Kind::Whole);
    // One more than the largest 64-bit number. It must be recognised as unreadable and ignored; if
    // it wrapped to 0, the request would look like "bytes=0-".
    row("overflow", "bytes=18446744073709551616-", 1000, Kind::Whole);
}

void ContentServerTest::parseRange()
{
    QFETCH(QByteArray, header);
    QFETCH(quint64, size);
    QFETCH(int, kind);
    QFETCH(quint64, offset);
    QFETCH(quint64, length);
    const pib::RangeRequest range = pib::parse_range(header.toStdString(), size);
    QCOMPARE(int(range.kind), kind);
    // Offset and length carry meaning for Partial alone, so they are left unchecked for the other
    // kinds.
    if (range.kind == pib::RangeRequest::Kind::Partial) {
        QCOMPARE(quint64(range.offset), offset);
        QCOMPARE(quint64(range.length), length);
    }
}

// Folder lists are written as paths, optional ones with a trailing '?'.
void ContentServerTest::parseContentOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("folders"); // empty: refused

    QTest::newRow("none: the defaults") << QStringList{"--port", "0"} << QStringList{"data", "extra?"};
    // The first --content drops the built-in list, and later ones add to the new list in the order
    // given, in either spelling, "--content a" or "--content=a".
    QTest::newRow("one replaces the defaults") << QStringList{"--content", "a"} << QStringList{"a"};
    QTest::newRow("repeated, in order") << QStringList{"--content", "b", "--port", "0", "--content=a", "--content", "c"}
                                        << QStringList{"b", "a", "c"};
    // "extra" is optional as a default, but not once the user names it: the expected entry has no
    // '?', so a missing folder would then be an error.
    QTest::newRow("a default named again") << QStringList{"--content", "extra"} << QStringList{"extra"};
    // One bad value refuses the whole command line, although the first folder was fine. The error
    // has to name the option.
    QTest::newRow("empty second value") << QStringList{"--content", "a", "--content="} << QStringList{};
    QTest::newRow("second value missing") << QStringList{"--content", "a", "--content"} << QStringList{};
}

void ContentServerTest::parseContentOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, folders);

    pib::ServerOptions defaults;
    defaults.content = {{"data", false}, {"extra", true}};
    // The parser takes string views, so the strings need an owner that outlives them. The vector
    // is filled completely before the views are made, because growing it moves the strings and
    // would leave earlier views dangling.
    std::vector<std::string> storage;
    for (const QString& argument : arguments)
        storage.push_back(argument.toStdString());
    const std::vector<std::string_view> args(storage.begin(), storage.end());
    const pib::ParsedOptions parsed = pib::parse_options(args, defaults);

    if (folders.isEmpty()) {
        QCOMPARE(int(parsed.action), int(pib::ParsedOptions::Action::Error));
        QVERIFY(QString::fromStdString(parsed.error).contains("--content"));
        return;
    }
    QCOMPARE(int(parsed.action), int(pib::ParsedOptions::Action::Run));
    QStringList got;
    // Writes each folder back in the notation of the table, so path, order and the optional flag
    // are compared in one step.
    for (const pib::ContentFolder& folder : parsed.options.content)
        got << QString::fromStdString(folder.path) + (folder.optional ? "?" : "");
    QCOMPARE(got, folders);
}

void ContentServerTest::openContentFolders_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QString>("error"); // empty: none expected

    const QString content = content_path();
    const QString second = second_path();
    const QString missing = dir_.filePath("no-such-folder");
    const QString file = dir_.filePath("secret");
    QTest::newRow("order kept") << QStringList{second, content} << QStringList{second, content} << QString();
    QTest::newRow("missing optional skipped") << QStringList{content, missing + "?", second}
                                              << QStringList{content, second} << QString();
    // A required folder that is missing fails the whole call: no roots are returned, not even the
    // one that could be opened.
    QTest::newRow("missing second") << QStringList{content, missing} << QStringList{} << missing;
    // Optional excuses absence and nothing else. Something that exists but is not a directory is
    // still an error.
    QTest::newRow("optional but a file") << QStringList{content, file + "?"} << QStringList{} << "not a directory";
    // Skipping must not leave an empty list behind: when no folder remains, that is an error of
    // its own.
    QTest::newRow("only a missing optional") << QStringList{missing + "?"} << QStringList{} << "no content folder";
}

void ContentServerTest::openContentFolders()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, roots);
    QFETCH(QString, error);

    std::vector<pib::ContentFolder> given;
    for (QString folder : folders) {
        // The trailing '?' is the table's own mark. It is cut off here and passed on as the flag,
        // so the function under test does not see it.
        const bool optional = folder.endsWith('?');
        if (optional)
            folder.chop(1);
        given.push_back({folder.toStdString(), optional});
    }
    const pib::ContentRoots opened = pib::open_content_folders(given);

    QVERIFY2(QString::fromStdString(opened.error).contains(error), opened.error.c_str());
    // Needed beside the check above, because each string contains the empty one: without this
    // line, an unexpected error in a row that expects none would pass.
    QCOMPARE(opened.error.empty(), error.isEmpty());
    QStringList got;
    for (const auto& root : opened.roots)
        got << QString::fromStdString(root.string());
    // The roots are compared as canonical paths, since the temporary directory may itself be
    // reached through a symbolic link and the opened roots come back resolved.
    QStringList canonical;
    for (const QString& root : roots)
        canonical << QFileInfo(root).canonicalFilePath();
    QCOMPARE(got, canonical);
}

void ContentServerTest::rootAnswers()
{
    const Reply get = http(server_->port_, "GET", "/");
    QCOMPARE(get.status, 200);
    QVERIFY(get.header("content-type").startsWith("text/plain"));
    QCOMPARE(get.body, QByteArray("pib content server\n"));

    const Reply head = http(server_->port_, "HEAD", "/");
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
}

void ContentServerTest::contentTypes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("xml") << "/xml/catalogue.xml" << QByteArray("application/xml; charset=utf-8");
    // The type follows from the name in the request, not from the file the link leads to. Both are
    // .xml here, so the row mainly shows that links within the folder are followed.
    QTest::newRow("symlink inside, typed by its own name") << "/xml/inside.xml"
                                                           << QByteArray("application/xml; charset=utf-8");
    QTest::newRow("mp4") << "/video/clip.mp4" << QByteArray("video/mp4");
    QTest::newRow("m3u8") << "/video/hls/index.m3u8" << QByteArray("application/vnd.apple.mpegurl");
    QTest::newRow("ts") << "/video/hls/seg0.ts" << QByteArray("video/mp2t");
    QTest::newRow("m4s") << "/video/dash/chunk1.m4s" << QByteArray("video/iso.segment");
    QTest::newRow("jpg") << "/img/a.jpg" << QByteArray("image/jpeg");
    QTest::newRow("upper-case JPG") << "/img/UPPER.JPG" << QByteArray("image/jpeg");
    QTest::newRow("png") << "/img/b.png" << QByteArray("image/png");
    QTest::newRow("svg") << "/img/c.svg" << QByteArray("image/svg+xml");
    QTest::newRow("gif") << "/img/d.gif" << QByteArray("image/gif");
    QTest::newRow("webp") << "/img/e.webp" << QByteArray("image/webp");
    QTest::newRow("wav") << "/audio/a.wav" << QByteArray("audio/wav");
    QTest::newRow("mp3") << "/audio/a.mp3" << QByteArray("audio/mpeg");
    QTest::newRow("ogg") << "/audio/a.ogg" << QByteArray("audio/ogg");
    QTest::newRow("json") << "/web/a.json" << QByteArray("application/json");
    QTest::newRow("html") << "/web/a.html" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("txt") << "/web/a.txt" << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("css") << "/web/a.css" << QByteArray("text/css; charset=utf-8");
    QTest::newRow("js") << "/web/a.js" << QByteArray("text/javascript; charset=utf-8");
    // An extension without an entry in the type table falls back to plain binary, not to an error.
    QTest::newRow("unknown") << "/web/data.bin" << QByteArray("application/octet-stream");
    QTest::newRow("empty file") << "/web/empty.txt" << QByteArray("text/plain; charset=utf-8");
}

void ContentServerTest::contentTypes()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, type);
    // The link has no entry in files_, so its expected content is taken from the file it points
    // to.
    const QByteArray expected = path == "/xml/inside.xml" ? files_.value("/xml/catalogue.xml") : files_.value(path);

    const Reply reply = http(server_->port_, "GET", path.toUtf8());
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-type"), type);
    QCOMPARE(reply.header("accept-ranges"), QByteArray("bytes"));
    QCOMPARE(reply.header("content-length"), QByteArray::number(expected.size()));
    QCOMPARE(reply.body, expected);
}

void ContentServerTest::headSendsHeadersOnly()
{
    const Reply reply = http(server_->port_, "HEAD", "/video/clip.mp4");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-type"), QByteArray("video/mp4"));
    // The length a GET would report, although no body follows. A client learns the file size this
    // way, so it must not become 0.
    QCOMPARE(reply.header("content-length"), QByteArray("5000"));
    QCOMPARE(reply.header("accept-ranges"), QByteArray("bytes"));
    QVERIFY(reply.body.isEmpty());
}

void ContentServerTest::ranges_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange"); // empty: none expected
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");

    const QByteArray get = "GET";
    const QString mp4 = "/video/clip.mp4";
    QTest::newRow("first-last") << get << mp4 << QByteArray("bytes=0-99") << 206 << QByteArray("bytes 0-99/5000") << 0
                                << 100;
    QTest::newRow("middle") << get << mp4 << QByteArray("bytes=1234-2233") << 206
                            << QByteArray("bytes 1234-2233/5000") << 1234 << 1000;
    QTest::newRow("open-ended") << get << mp4 << QByteArray("bytes=4900-") << 206
                                << QByteArray("bytes 4900-4999/5000") << 4900 << 100;
    QTest::newRow("suffix") << get << mp4 << QByteArray("bytes=-100") << 206 << QByteArray("bytes 4900-4999/5000")
                            << 4900 << 100;
    QTest::newRow("last beyond end") << get << mp4 << QByteArray("bytes=100-99999") << 206
                                     << QByteArray("bytes 100-4999/5000") << 100 << 4900;
    QTest::newRow("suffix beyond start") << get << mp4 << QByteArray("bytes=-99999") << 206
                                         << QByteArray("bytes 0-4999/5000") << 0 << 5000;
    QTest::newRow("last byte") << get << mp4 << QByteArray("bytes=4999-4999") << 206
                               << QByteArray("bytes 4999-4999/5000") << 4999 << 1;
    QTest::newRow("start at end") << get << mp4 << QByteArray("bytes=5000-") << 416 << QByteArray("bytes */5000") << 0
                                  << 0;
    QTest::newRow("several ranges: whole file") << get << mp4 << QByteArray("bytes=0-1,10-11") << 200 << QByteArray()
                                                << 0 << 5000;
    QTest::newRow("xml file") << get << "/xml/catalogue.xml" << QByteArray("bytes=0-4") << 206
                              << QByteArray("bytes 0-4/" + QByteArray::number(files_.value("/xml/catalogue.xml").size()))
                              << 0 << 5;
    QTest::newRow("hls segment") << get << "/video/hls/seg0.ts" << QByteArray("bytes=188-375") << 206
                                 << QByteArray("bytes 188-375/1880") << 188 << 188;
    QTest::newRow("HEAD with range") << QByteArray("HEAD") << mp4 << QByteArray("bytes=10-19") << 206
                                     << QByteArray("bytes 10-19/5000") << 10 << 10;
    // Ignored: the whole file with 200.
    for (const char* ignored : {"items=0-99", "bytes=abc", "bytes=500-100", "bytes 0-99"})
        QTest::newRow(ignored) << get << mp4 << QByteArray(ignored) << 200 << QByteArray() << 0 << 5000;
    QTest::newRow("start past the end") << get << mp4 << QByteArray("bytes=6000-7000") << 416
                                        << QByteArray("bytes */5000") << 0 << 0;
    QTest::newRow("empty suffix") << get << mp4 << QByteArray("bytes=-0") << 416 << QByteArray("bytes */5000") << 0
                                  << 0;
    QTest::newRow("empty file") << get << "/web/empty.txt" << QByteArray("bytes=0-") << 416 << QByteArray("bytes */0")
                                << 0 << 0;
    // An If-Range that is not the file's tag: the whole file.
    QTest::newRow("with another If-Range") << get << mp4 << QByteArray("bytes=0-99\r\nIf-Range: \"x\"") << 200
                                           << QByteArray() << 0 << 5000;
}

// A range is resumed only for the file it began on: If-Range with the file's ETag gets the
// range; a weak tag, a date, or the tag of the file before it changed gets the whole file.
void ContentServerTest::ifRangeNeedsTheFilesOwnTag()
{
    const QByteArray path = "/video/tagged.mp4";
    write_file("content/video/tagged.mp4", pattern_bytes(3000, 7));
    const Reply first = http(server_->port_, "GET", path);
    const QByteArray tag = first.header("etag");
    QVERIFY2(tag.startsWith('"') && tag.endsWith('"') && tag.size() > 4, tag);
    QCOMPARE(http(server_->port_, "HEAD", path).header("etag"), tag);

    const auto resumed = [&](const QByteArray& if_range) {
        return http(server_->port_, "GET", path, {"Range: bytes=1000-", "If-Range: " + if_range});
    };
    const Reply same = resumed(tag);
    QCOMPARE(same.status, 206);
    QCOMPARE(same.header("content-range"), QByteArray("bytes 1000-2999/3000"));
    QCOMPARE(same.body, pattern_bytes(3000, 7).mid(1000));
    for (const QByteArray& other : {"W/" + tag, QByteArray("Wed, 21 Oct 2015 07:28:00 GMT"), QByteArray("\"0-0\"")}) {
        const Reply whole = resumed(other);
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.body.size(), 3000);
    }

    // The same length written again later: another tag, and the old one gets the whole file.
    QFile file(content_path() + "/video/tagged.mp4");
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(http(server_->port_, "GET", path).header("etag") != tag);
    QCOMPARE(resumed(tag).status, 200);
}

void ContentServerTest::ranges()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(int, offset);
    QFETCH(int, length);

    const Reply reply = http(server_->port_, method, path.toUtf8(), {"Range: " + range});
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("accept-ranges"), QByteArray("bytes"));
    // Counting separates "no such header" from "present but empty", which the comparison of values
    // below cannot do, and it also catches a header sent twice.
    QCOMPARE(reply.header_count("content-range"), contentRange.isEmpty() ? 0 : 1);
    QCOMPARE(reply.header("content-range"), contentRange);
    QVERIFY(!reply.header("content-type").startsWith("multipart/"));
    // For 416 the table's length is 0, so this also requires the error reply to announce an empty
    // body.
    QCOMPARE(reply.header("content-length"), QByteArray::number(length));
    if (method == "HEAD")
        QVERIFY(reply.body.isEmpty());
    else
        QCOMPARE(reply.body, files_.value(path).mid(offset, length));
}

void ContentServerTest::notFound_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("missing file") << QByteArray("GET") << QByteArray("/xml/missing.xml");
    QTest::newRow("missing folder") << QByteArray("GET") << QByteArray("/nothing/here.jpg");
    QTest::newRow("HEAD of missing file") << QByteArray("HEAD") << QByteArray("/img/missing.png");
    // A directory is answered like a missing file: there is no listing, no index page and no
    // redirect to the form with a slash.
    QTest::newRow("directory") << QByteArray("GET") << QByteArray("/xml");
    QTest::newRow("directory with slash") << QByteArray("GET") << QByteArray("/video/hls/");
    // A path that goes on below a regular file must end in 404 as well, not in a server error.
    QTest::newRow("file as folder") << QByteArray("GET") << QByteArray("/xml/catalogue.xml/x");
}

void ContentServerTest::notFound()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    const Reply reply = http(server_->port_, method, target);
    QCOMPARE(reply.status, 404);
}

void ContentServerTest::hostilePaths_data()
{
    QTest::addColumn<QByteArray>("target");

    // Canonical, so that the path is the real location of the file and a server that took it as
    // absolute would find it. It starts with a slash, hence the mid(1) below, where "/%2f" already
    // supplies one.
    const QByteArray absolute = QDir(dir_.path()).canonicalPath().toUtf8() + "/secret";
    QTest::newRow("dot dot") << QByteArray("/../secret");
    QTest::newRow("dot dot below a folder") << QByteArray("/xml/../../secret");
    QTest::newRow("encoded dots") << QByteArray("/%2e%2e/secret");
    QTest::newRow("encoded dots, upper case") << QByteArray("/%2E%2E/secret");
    QTest::newRow("encoded slash") << QByteArray("/xml/..%2fsecret");
    QTest::newRow("encoded slash, two up") << QByteArray("/xml/..%2f..%2fsecret");
    QTest::newRow("all encoded") << QByteArray("/%2e%2e%2fsecret");
    QTest::newRow("%u escapes") << QByteArray("/%u002e%u002e/secret");
    QTest::newRow("backslash") << QByteArray("/..\\secret");
    QTest::newRow("backslashes below a folder") << QByteArray("/xml\\..\\..\\secret");
    QTest::newRow("encoded backslash") << QByteArray("/..%5csecret");
    QTest::newRow("encoded backslash, two up") << QByteArray("/xml/..%5C..%5Csecret");
    QTest::newRow("nul") << QByteArray("/xml/%00");
    QTest::newRow("nul after a real file") << QByteArray("/xml/catalogue.xml%00.txt");
    // Decoded once, this asks for two folders literally named "%2e%2e" below xml/, which do not
    // exist. The literal folder at the top of content/ is out of reach from there.
    QTest::newRow("double-encoded dots") << QByteArray("/xml/%252e%252e/%252e%252e/secret");
    QTest::newRow("absolute path") << "/" + absolute;
    QTest::newRow("encoded absolute path") << "/%2f" + absolute.mid(1);
    QTest::newRow("absolute-form target") << QByteArray("http://127.0.0.1/../secret");
    QTest::newRow("symlink to an outside file") << QByteArray("/out.txt");
    QTest::newRow("symlink to an outside folder") << QByteArray("/linkdir/secret.txt");
    QTest::newRow("absolute symlink outside") << QByteArray("/img/abs.jpg");
    // The last two rows name links that exist in second/ alone. On server_ they are simply missing
    // files; on union_server_ they test that the second folder is guarded like the first.
    QTest::newRow("symlink out of the second folder") << QByteArray("/out2.txt");
    QTest::newRow("absolute symlink out of the second folder") << QByteArray("/only/abs.mp3");
}

void ContentServerTest::hostilePaths()
{
    QFETCH(QByteArray, target);
    // Each target goes to both servers, because a lookup that moves on to a second folder could
    // accept there what the first one refused.
    for (const Server* server : {server_.get(), union_server_.get()}) {
        for (const QByteArray& method : {QByteArray("GET"), QByteArray("HEAD")}) {
            const Reply reply = http(server->port_, method, target);
            // Either refusal is accepted, since some targets are malformed requests and others
            // just lead nowhere. What counts is that the answer is not 200 and not a redirect.
            QVERIFY2(reply.status == 404 || reply.status == 400,
                     (method + " gave " + QByteArray::number(reply.status)).constData());
            QVERIFY(!reply.body.contains(secret_marker));
            // Covers HEAD, where there is no body to search. The outside files are 19 bytes with
            // their newline, so a Content-Length of 18 or more would betray that one was found.
            QVERIFY(reply.header("content-length").toInt() < secret_marker.size());
        }
    }
}

void ContentServerTest::doubleEncodingDecodesOnce()
{
    // "%252e%252e" is decoded once, to the literal name "%2e%2e".
    const Reply reply = http(server_->port_, "GET", "/%252e%252e/secret");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("literal folder inside\n"));
}

void ContentServerTest::unionOfFolders_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("only in the second") << QByteArray("/only/song.mp3") << 200
                                        << QByteArray("song from the second folder\n");
    QTest::newRow("in both: the first answers") << QByteArray("/img/a.jpg") << 200 << files_.value("/img/a.jpg");
    QTest::newRow("only in the first") << QByteArray("/video/hls/seg0.ts") << 200
                                       << files_.value("/video/hls/seg0.ts");
    // Lookup goes by regular files: the folder xml/ in content/ does not answer the request and
    // does not end the search either, so the file in second/ is served.
    QTest::newRow("a folder in the first, a file in the second")
        << QByteArray("/xml") << 200 << QByteArray("a file where the first folder has a folder\n");
    QTest::newRow("in neither") << QByteArray("/only/missing.mp3") << 404 << QByteArray();
    QTest::newRow("up from the first into the second") << QByteArray("/../second/only/song.mp3") << 404 << QByteArray();
    // Refused although the target is itself served: a link must stay within the folder it was
    // found in. Being inside another content folder does not count.
    QTest::newRow("symlink from the first into the second") << QByteArray("/to-second.mp3") << 404 << QByteArray();
}

void ContentServerTest::unionOfFolders()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const Reply reply = http(union_server_->port_, "GET", target);
    QCOMPARE(reply.status, status);
    // For a 404 the table's body is just a placeholder and is not compared.
    if (status == 200) {
        QCOMPARE(reply.header("content-length"), QByteArray::number(body.size()));
        QCOMPARE(reply.body, body);
    }
}

void ContentServerTest::analyticsRecordsHits()
{
    const QList<QByteArray> form = {"Content-Type: application/x-www-form-urlencoded"};
    // Covers form decoding in one body: "%2F" becomes a slash, "+" a space, and "%C3%A2" a single
    // UTF-8 letter.
    const QByteArray first = "v=home&tid=PIB-LOCAL-1&t=1700000000000&dp=%2Fcartref&cd=C%C3%A2n+y+Bore";
    Reply reply = http(server_->port_, "POST", "/analytics/collect", form + QList<QByteArray>{"Content-Length: " + QByteArray::number(first.size())}, first);
    QCOMPARE(reply.status, 204);

    // "%zz" is not a valid escape and is kept as it stands, while the "%41" after it still
    // decodes, giving "%zzA".
    const QByteArray second = "v=stories&tid=PIB-LOCAL-1&t=1700000000001&odd=%zz%41";
    // Query fields are merged into the hit, but the body wins on a clash: "extra" is added and "v"
    // stays "stories".
    reply = http(server_->port_, "POST", "/analytics/collect?extra=q&v=ignored",
                 form + QList<QByteArray>{"Content-Length: " + QByteArray::number(second.size())}, second);
    QCOMPARE(reply.status, 204);

    // A hit without fields is refused. It must not be recorded either, which the comparison below
    // shows by expecting two entries.
    reply = http(server_->port_, "POST", "/analytics/collect", form + QList<QByteArray>{"Content-Length: 0"});
    QCOMPARE(reply.status, 400);

    reply = http(server_->port_, "GET", "/analytics/views");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // The whole list is compared, so this holds only while no earlier test has posted to server_.
    // Values are strings throughout, the time "t" included; key order does not matter to
    // QJsonObject.
    const QJsonArray expected = {
        QJsonObject{{"v", "home"},
                    {"tid", "PIB-LOCAL-1"},
                    {"t", "1700000000000"},
                    {"dp", "/cartref"},
                    {"cd", QString::fromUtf8("C\xc3\xa2n y Bore")}},
        QJsonObject{{"v", "stories"}, {"tid", "PIB-LOCAL-1"}, {"t", "1700000000001"}, {"odd", "%zzA"}, {"extra", "q"}},
    };
    QCOMPARE(doc.array(), expected);
}

void ContentServerTest::analyticsBodyLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");

    // 512 is the last size accepted and 513 the first refused. The chunked rows repeat this pair,
    // because there no Content-Length announces the size and the server has to count what arrives.
    QTest::newRow("512 bytes") << 512 << false << QByteArray() << 204;
    QTest::newRow("513 bytes") << 513 << false << QByteArray() << 413;
    QTest::newRow("64 KB") << 64 * 1024 << false << QByteArray() << 413;
    QTest::newRow("1 MB") << 1024 * 1024 << false << QByteArray() << 413;
    QTest::newRow("512 bytes chunked") << 512 << true << QByteArray() << 204;
    QTest::newRow("513 bytes chunked") << 513 << true << QByteArray() << 413;
    QTest::newRow("64 KB chunked") << 64 * 1024 << true << QByteArray() << 413;
    // Fields of the query string count too.
    QTest::newRow("small body, query over the limit") << 300 << false << "?x=" + QByteArray(300, 'b') << 413;
    // The two parts add up: 300 bytes of body and about 200 of query stay under 512, while 300 and
    // 300 in the row above go over it, though neither part does so alone.
    QTest::newRow("both within the limit") << 300 << false << "?x=" + QByteArray(200, 'b') << 204;
}

void ContentServerTest::analyticsBodyLimit()
{
    QFETCH(int, size);
    QFETCH(bool, chunked);
    QFETCH(QByteArray, query);
    QFETCH(int, status);

    auto count_hits = [this] {
        return http(server_->port_, "GET", "/analytics/views").header("x-total-count").toInt();
    };
    // Measured rather than assumed, since hits from earlier tests and rows are still in the store.
    const int before = count_hits();

    // The two characters of "v=" are taken off so that the body has exactly the requested size,
    // which matters at the 512/513 border.
    const QByteArray body = "v=" + QByteArray(size - 2, 'a');
    QList<QByteArray> headers = {"Content-Type: application/x-www-form-urlencoded"};
    QByteArray payload;
    if (chunked) {
        headers << "Transfer-Encoding: chunked";
        // Pieces of 100 bytes, each preceded by its length in hexadecimal: 512 bytes become five
        // chunks marked "64" and one of 12 marked "c". The zero chunk after the loop ends the
        // body.
        for (qsizetype pos = 0; pos < body.size(); pos += 100) {
            const QByteArray piece = body.mid(pos, 100);
            payload += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        payload += "0\r\n\r\n";
    } else {
        headers << "Content-Length: " + QByteArray::number(body.size());
        payload = body;
    }
    const Reply reply = http(server_->port_, "POST", "/analytics/collect" + query, headers, payload);
    QCOMPARE(reply.status, status);
    // A refused body must leave no trace, not even a hit cut down to the limit; an accepted one
    // adds exactly one.
    QCOMPARE(count_hits(), before + (status == 204 ? 1 : 0));
}

// Every accepted hit is in the store before its answer: a restart keeps them all.
void ContentServerTest::analyticsKeptAcrossRestarts()
{
    const QString state = dir_.filePath("restarted");
    for (int round = 0; round < 2; ++round) {
        Server server;
        QVERIFY(server.start({"--port", "0", "--content", content_path(), "--state-dir", state}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(post_form(server.port_, "/analytics/collect", "v=r" + QByteArray::number(round)).status, 204);
        const Reply reply = http(server.port_, "GET", "/analytics/views");
        QCOMPARE(reply.header("x-total-count"), QByteArray::number(3 * (round + 1)));
        QCOMPARE(view_names(reply).size(), 3 * (round + 1));
        QCOMPARE(::kill(pid_t(server.process_.processId()), SIGTERM), 0);
        QVERIFY(server.finish());
    }
}

void ContentServerTest::analyticsDailyCounts_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");

    QTest::newRow("default: the last 30 days") << QByteArray() << 200;
    QTest::newRow("today") << QByteArray("?from=TODAY&to=TODAY") << 200;
    QTest::newRow("a year") << QByteArray("?from=2024-01-01&to=2024-12-31") << 200;
    QTest::newRow("more than a year") << QByteArray("?from=2024-01-01&to=2025-01-01") << 400;
    QTest::newRow("to before from") << QByteArray("?from=2024-01-02&to=2024-01-01") << 400;
    for (const char* bad : {"?from=2024-02-30", "?to=2024-13-01", "?from=24-01-01", "?from=2024-1-01",
                            "?to=yesterday", "?from=", "?from=%2B2024-01-01"})
        QTest::newRow(bad) << QByteArray(bad) << 400;
}

// Hits a day per view, counted as they come.
void ContentServerTest::analyticsDailyCounts()
{
    QFETCH(QByteArray, query);
    QFETCH(int, status);

    const QByteArray today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toLatin1();
    const Reply reply = http(small_server_->port_, "GET", "/analytics/daily" + query.replace("TODAY", today));
    QCOMPARE(reply.status, status);
    if (status != 200)
        return;
    QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
    QJsonParseError error;
    const QJsonArray counts = QJsonDocument::fromJson(reply.body, &error).array();
    QVERIFY2(error.error == QJsonParseError::NoError, reply.body);
    if (query.startsWith("?from=2024")) {
        QVERIFY(counts.isEmpty());
        return;
    }
    // h3 to h7, once each, today (the test started just now, well inside one day).
    QCOMPARE(counts.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(counts[i].toObject(), (QJsonObject{{"day", QString::fromLatin1(today)},
                                                    {"view", "h" + QString::number(i + 3)},
                                                    {"hits", 1}}));
}

void ContentServerTest::analyticsViewsInPages_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("next"); // the Link target; empty: none

    const QByteArray none;
    QTest::newRow("default: the first 100") << QByteArray() << 200 << QStringList{"h3", "h4", "h5", "h6", "h7"} << none;
    // Pages count from 1 and the store holds five hits. A next link is expected while page * limit
    // is below 5: page 1 of 2 leaves three. The link always gives page before limit, even where
    // the request had no page.
    QTest::newRow("first page") << QByteArray("?limit=2") << 200 << QStringList{"h3", "h4"}
                                << QByteArray("/analytics/views?page=2&limit=2");
    QTest::newRow("second page") << QByteArray("?page=2&limit=2") << 200 << QStringList{"h5", "h6"}
                                 << QByteArray("/analytics/views?page=3&limit=2");
    QTest::newRow("last page, partly filled") << QByteArray("?limit=2&page=3") << 200 << QStringList{"h7"} << none;
    // One full page that ends exactly at the last hit. No next link may appear, as it would lead
    // to an empty page.
    QTest::newRow("page that ends with the last hit") << QByteArray("?page=1&limit=5") << 200
                                                      << QStringList{"h3", "h4", "h5", "h6", "h7"} << none;
    // A page after the end is a valid request with an empty list, not an error, so a client that
    // pages while hits are being dropped does not fail.
    QTest::newRow("past the end") << QByteArray("?page=4&limit=2") << 200 << QStringList{} << none;
    // The start of this page does not fit in 64 bits once multiplied by the limit of 1000. The
    // answer must still be an empty page and not hits found at a wrapped position.
    QTest::newRow("largest page") << QByteArray("?page=18446744073709551615&limit=1000") << 200 << QStringList{}
                                  << none;
    QTest::newRow("largest limit") << QByteArray("?limit=1000") << 200 << QStringList{"h3", "h4", "h5", "h6", "h7"}
                                   << none;
    // Values out of range are refused, not clamped: limit runs from 1 to 1000 and page starts at
    // 1. "%2B1" decodes to "+1", which tests that a sign is rejected, and the two long numbers
    // exceed 64 bits.
    for (const char* bad : {"?limit=1001", "?limit=0", "?page=0", "?page=-1", "?page=%2B1", "?page=two", "?limit=",
                            "?page=1x", "?page=18446744073709551616", "?limit=99999999999999999999"})
        QTest::newRow(bad) << QByteArray(bad) << 400 << QStringList{} << none;
}

void ContentServerTest::analyticsViewsInPages()
{
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, next);

    const Reply reply = http(small_server_->port_, "GET", "/analytics/views" + query);
    QCOMPARE(reply.status, status);
    // An error reply carries no list or paging headers to compare.
    if (status != 200)
        return;
    QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
    QCOMPARE(view_names(reply), names);
    // The total stays 5 whichever page is asked for, including pages past the end.
    QCOMPARE(reply.header("x-total-count"), QByteArray("5"));
    if (next.isEmpty())
        QVERIFY2(reply.header_count("link") == 0, reply.header("link").constData());
    else
        QCOMPARE(reply.header("link"), "<" + next + ">; rel=\"next\"");
}

void ContentServerTest::bodyLimitsPerRoute_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("status");

    const QByteArray form = "application/x-www-form-urlencoded";
    const QByteArray multipart = "multipart/form-data; boundary=b";
    const QByteArray analytics = "/analytics/collect", credentials = "/community/api/check_credentials.xml",
                     send = "/php/send.php", upload = "/php/upload.php";
    // A body type the route does not take is refused with 415 even when it is small.
    QTest::newRow("analytics: multipart") << analytics << multipart << 300 << 415;
    QTest::newRow("analytics: 2 MB") << analytics << form << 2000000 << 413;
    QTest::newRow("credentials: 4 KiB") << credentials << form << 4096 << 200;
    QTest::newRow("credentials: 4 KiB and a byte") << credentials << form << 4097 << 413;
    QTest::newRow("credentials: 1 MB") << credentials << form << 1000000 << 413;
    QTest::newRow("credentials: multipart") << credentials << multipart << 300 << 415;
    // A 400 here means the size was accepted and the route then rejected the content. The next
    // row, a byte longer, must stop at the limit with 413, so the two codes show which check
    // answered.
    QTest::newRow("send: 16 KiB") << send << form << 16384 << 400;
    QTest::newRow("send: 16 KiB and a byte") << send << form << 16385 << 413;
    // Larger than what the other routes accept, yet not answered with 413: the upload route has a
    // higher limit, and here it is the missing multipart form that is refused. At 3 MB the limit
    // applies.
    QTest::newRow("upload: 2.1 MB, not multipart") << upload << form << 2100000 << 400;
    QTest::newRow("upload: 3 MB") << upload << multipart << 3000000 << 413;
    // The path exists as a file, but files are not offered to POST. The large body must not change
    // the answer from 404.
    QTest::newRow("no such route: 1 MB") << QByteArray("/xml/catalogue.xml") << QByteArray("application/octet-stream")
                                         << 1000000 << 404;
}

void ContentServerTest::bodyLimitsPerRoute()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, type);
    QFETCH(int, size);
    QFETCH(int, status);

    // "username=...&password=x" or a multipart body of the given size.
    QByteArray body;
    if (type.startsWith("multipart/")) {
        // The smallest frame of a multipart body with boundary "b". The filler is computed from
        // the frame's length so that the total is exactly the requested size.
        const QByteArray head = "--b\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\n", tail = "\r\n--b--\r\n";
        body = head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
    } else {
        // "password=x&username=" is 20 characters, and the filler makes up the rest.
        body = "password=x&username=" + QByteArray(size - 20, 'a');
    }
    // Guards the table's own arithmetic: if the frame or prefix is edited and the size no longer
    // fits, this fails instead of a limit row passing for the wrong reason.
    QCOMPARE(body.size(), size);
    const Reply reply = http(server_->port_, "POST", target,
                             {"Content-Type: " + type, "Content-Length: " + QByteArray::number(size)}, body);
    QCOMPARE(reply.status, status);
}

void ContentServerTest::keptAliveConnection()
{
    // Small replies one after another on one connection, which stays open.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server_->port_));
    QVERIFY(socket.waitForConnected(guard_ms));
    const QByteArray catalogue = files_.value("/xml/catalogue.xml");
    for (int i = 0; i < 30; ++i) {
        // Mixes a reply with a body, a 404 and a HEAD. The HEAD reply announces 300 bytes but
        // sends none; a stray body byte from any of them would be read as the start of the next
        // reply and upset the status checks.
        const Reply reply = i % 3 == 0   ? exchange(socket, "GET", "/xml/catalogue.xml")
                            : i % 3 == 1 ? exchange(socket, "GET", "/img/missing.png")
                                         : exchange(socket, "HEAD", "/img/a.jpg");
        QCOMPARE(reply.status, i % 3 == 1 ? 404 : 200);
        if (i % 3 == 0)
            QCOMPARE(reply.body, catalogue);
        // Errors must not end the connection either, so this is checked in each round; the message
        // gives the number of the round that failed.
        QVERIFY2(reply.header("connection") != "close", qPrintable(QString::number(i)));
    }
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

void ContentServerTest::connectionsSetNoDelay()
{
    // The server's own connection settings on an in-process server, so its
    // sockets can be inspected.
    pib::Router router;
    // Routes are registered first, as the router is then moved into the server and no longer
    // usable here.
    router.get("/", [](const pib::Request&, pib::Response& res) { res.set_content("helo\n", "text/plain"); });
    pib::HttpServer server(std::move(router), pib::ConnectionLimits{}, {}, 1);
    int error = 0;
    const int port = server.listen("127.0.0.1", 0, error);
    QVERIFY2(port > 0, strerror(error));
    server.start();

    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    QVERIFY(client.waitForConnected(guard_ms));
    // More than a check of the reply: a client can count as connected while the server has yet to
    // accept it. Once the answer is here, the accepted socket exists and its options are set.
    QCOMPARE(exchange(client, "GET", "/").body, QByteArray("helo\n"));

    // Returns -1 when the option cannot be read, which matches neither of the values expected
    // below.
    auto option = [](int fd, int level, int name) {
        int value = -1;
        socklen_t length = sizeof value;
        return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
    };
    int accepted = -1, listening = -1;
    // The process looks through its own descriptors, as the server does not hand out its sockets;
    // this needs Linux's /proc. The entries for sockets are links to names such as "socket:[123]"
    // that are no real paths, and QDir lists those only with QDir::System.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : fds) {
        const int fd = name.toInt();
        sockaddr_in local{}, peer{};
        socklen_t length = sizeof local;
        // Leaves the sockets whose local port is the server's. Descriptors that are not sockets
        // fail the call, and the client's own end drops out because its local port is a different
        // one.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != port)
            continue;
        length = sizeof peer;
        // A listening socket has no peer, so getpeername() fails on it. The accepted one is known
        // by its peer port, which is the client's local port.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            listening = fd;
        else if (ntohs(peer.sin_port) == client.localPort())
            accepted = fd;
    }
    QVERIFY(accepted >= 0 && listening >= 0);
    // Without it, small replies on a kept-alive connection could be held back by Nagle's algorithm
    // until the client acknowledges earlier data.
    QCOMPARE(option(accepted, IPPROTO_TCP, TCP_NODELAY), 1);
    // With SO_REUSEPORT a second server could share the port without noticing the first.
    // portTakenExits2() depends on the bind failing instead.
    QCOMPARE(option(listening, SOL_SOCKET, SO_REUSEPORT), 0);
}

void ContentServerTest::logsOneLinePerRequest()
{
    // A server of its own, so the log holds the requests of this test and nothing else.
    Server server;
    QVERIFY(server.start_on(content_path()));
    const int port = server.port_;
    const QByteArray form = "v=secret-view&tid=PIB-LOCAL-1&t=1";

    QCOMPARE(http(port, "GET", "/img/a.jpg").status, 200);
    QCOMPARE(http(port, "GET", "/img/a.jpg?size=big").status, 200);
    QCOMPARE(http(port, "HEAD", "/img/a.jpg").status, 200);
    QCOMPARE(http(port, "GET", "/video/clip.mp4", {"Range: bytes=100-199"}).status, 206);
    QCOMPARE(http(port, "GET", "/img/missing.jpg").status, 404);
    QCOMPARE(http(port, "GET", "/img/a%20b%0aGET%20/img/a.jpg").status, 404);
    QCOMPARE(http(port, "GET", "/../secret").status, 404);
    QCOMPARE(http(port, "POST", "/analytics/collect",
                  {"Content-Type: application/x-www-form-urlencoded",
                   "Content-Length: " + QByteArray::number(form.size())},
                  form)
                 .status,
             204);

    // Each line has method, path, status and body bytes sent: 0 for HEAD, 100 for the range. The
    // query "?size=big" and the posted form are left out. The newline sent as "%0a" is logged as
    // "%0A", so a request cannot start a log line of its own.
    const QStringList expected = {
        "GET /img/a.jpg 200 300",
        "GET /img/a.jpg 200 300",
        "HEAD /img/a.jpg 200 0",
        "GET /video/clip.mp4 206 100",
        "GET /img/missing.jpg 404 0",
        "GET /img/a%20b%0AGET%20/img/a.jpg 404 0",
        "GET /../secret 404 0",
        "POST /analytics/collect 204 0",
    };
    // Each line is written before the server closes the connection.
    QVERIFY(server.wait_for_lines(1 + expected.size()));
    QCOMPARE(server.lines().mid(1), expected);
    // Two requests were plain GETs of this file. If the encoded newline had been written out raw,
    // the remainder "GET /img/a.jpg 404 0" would be a third match.
    QCOMPARE(server.lines().filter("GET /img/a.jpg ").size(), 2);
}

void ContentServerTest::portTakenExits2()
{
    Server second;
    second.process_.start(PIB_SERVER_BIN, {"--port", QString::number(server_->port_), "--content", content_path(),
                                           "--state-dir", dir_.filePath("second-state")});
    QVERIFY(second.finish());
    QCOMPARE(second.process_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process_.exitCode(), 2);
    const QString error = QString::fromUtf8(second.process_.readAllStandardError());
    QVERIFY2(error.contains("already in use") && error.contains(QString::number(server_->port_)), qPrintable(error));
    QVERIFY(second.lines().isEmpty());
    QCOMPARE(http(server_->port_, "GET", "/").status, 200); // the first one still serves
}

void ContentServerTest::refusesToStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString content = content_path();
    const QString missing = dir_.filePath("no-such-folder");
    const QString file = dir_.filePath("secret");
    QTest::newRow("missing folder") << QStringList{"--port", "0", "--content", missing} << 1 << missing;
    QTest::newRow("file, not folder") << QStringList{"--port", "0", "--content", file} << 1 << "not a directory";
    QTest::newRow("second folder missing") << QStringList{"--port", "0", "--content", content, "--content", missing}
                                           << 1 << missing;
    QTest::newRow("second folder a file") << QStringList{"--port", "0", "--content", content, "--content", file} << 1
                                          << "not a directory";
    QTest::newRow("empty second folder") << QStringList{"--content", content, "--content="} << 1 << "usage:";
    QTest::newRow("unknown option") << QStringList{"--content", content, "--verbose"} << 1 << "usage:";
    QTest::newRow("port not a number") << QStringList{"--port", "http", "--content", content} << 1 << "usage:";
    QTest::newRow("port too large") << QStringList{"--port", "65536", "--content", content} << 1 << "usage:";
    QTest::newRow("negative port") << QStringList{"--port=-1", "--content", content} << 1 << "usage:";
    QTest::newRow("missing value") << QStringList{"--content", content, "--port"} << 1 << "usage:";
    QTest::newRow("host name") << QStringList{"--port", "0", "--host", "example", "--content", content} << 1
                               << "usage:";
    QTest::newRow("no retention") << QStringList{"--port", "0", "--content", content, "--analytics-retention", "0"}
                                  << 1 << "usage:";
    QTest::newRow("retention past a century")
        << QStringList{"--port", "0", "--content", content, "--analytics-retention=36501"} << 1 << "usage:";
    QTest::newRow("retention not a number")
        << QStringList{"--port", "0", "--content", content, "--analytics-retention", "all"} << 1 << "usage:";
    QTest::newRow("no hits kept") << QStringList{"--port", "0", "--content", content, "--analytics-max-hits", "0"}
                                  << 1 << "usage:";
    QTest::newRow("database not PostgreSQL")
        << QStringList{"--port", "0", "--content", content, "--database", "mysql://u:Pa55-w0rd@h/d"} << 1
        << "bad database address";
    QTest::newRow("database unreachable")
        << QStringList{"--port", "0", "--content", content, "--state-dir", dir_.filePath("unreached"), "--database",
                       "postgresql://pib:Pa55-w0rd@127.0.0.1:1/none?connect_timeout=2"}
        << 1 << "cannot open the state store";
    QTest::newRow("database address libpq cannot read")
        << QStringList{"--port", "0", "--content", content, "--state-dir", dir_.filePath("unread"), "--database",
                       "postgresql://pib:Pa55-w0rd%zz@127.0.0.1:1/none"}
        << 1 << "cannot open the state store";
    QTest::newRow("no connections") << QStringList{"--content", content, "--database-connections", "0"} << 1
                                    << "usage:";
}

void ContentServerTest::refusesToStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    Server server;
    server.process_.start(PIB_SERVER_BIN, arguments);
    QVERIFY(server.finish());
    QCOMPARE(server.process_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process_.exitCode(), exitCode);
    const QString error = QString::fromUtf8(server.process_.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(!error.contains("Pa55-w0rd"), qPrintable(error)); // a password in an address is never said
    QVERIFY(server.lines().isEmpty());
}

void ContentServerTest::helpExits0()
{
    Server server;
    server.process_.start(PIB_SERVER_BIN, {"--help"});
    QVERIFY(server.finish());
    QCOMPARE(server.process_.exitCode(), 0);
    const QString out = server.lines().join('\n');
    QVERIFY(out.startsWith("usage:"));
    for (const char* option : {"--port", "--content", "--host", "--analytics-retention", "--database"})
        QVERIFY2(out.contains(option), option);
    // The default folders are named: those beside the binary, where the build links the checkout's.
    const QString beside = QFileInfo(QStringLiteral(PIB_SERVER_BIN)).canonicalPath();
    QVERIFY2(out.contains(beside + "/data, then " + beside + "/content if present"), qPrintable(out));
}

void ContentServerTest::installedServesItsShare()
{
    // A server installed under a prefix finds its folders in share/ beside its bin/, and names no
    // folder of the checkout it was built from.
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin/pib-content-server");
    QVERIFY(QDir().mkpath(prefix.filePath("bin")));
    QVERIFY(QFile::copy(PIB_SERVER_BIN, bin));
    const QString share = QDir::cleanPath(prefix.filePath("bin/" PIB_SERVER_SHARE_FROM_BINDIR));
    QVERIFY(QDir().mkpath(share + "/data/xml"));
    QFile versions(share + "/data/xml/versions.xml");
    QVERIFY(versions.open(QIODevice::WriteOnly));
    versions.write("<versions><timestamp>7</timestamp></versions>\n");
    versions.close();

    QProcess help;
    help.start(bin, {"--help"});
    QVERIFY(help.waitForFinished(10000));
    const QString out = QString::fromUtf8(help.readAllStandardOutput());
    QVERIFY2(out.contains(share + "/data, then " + share + "/content if present"), qPrintable(out));
    QVERIFY2(!out.contains(PROJECT_SOURCE_DIR), qPrintable(out));

    Server server;
    QVERIFY2(server.start({"--port", "0", "--state-dir", prefix.filePath("state")}, bin),
             qPrintable(server.process_.readAllStandardError()));
    const Reply reply = http(server.port_, "GET", "/xml/versions.xml");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("<versions><timestamp>7</timestamp></versions>\n"));
}

void ContentServerTest::startsWithDefaultFolders()
{
    // The default content/ folder may be missing; it is then skipped quietly.
    Server server;
    QVERIFY2(server.start({"--port", "0", "--state-dir", dir_.filePath("default-folders")}),
             qPrintable(server.process_.readAllStandardError()));
    QFile shipped(QStringLiteral(PIB_DATA_DIR "/xml/versions.xml"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const Reply reply = http(server.port_, "GET", "/xml/versions.xml");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, shipped.readAll());
    QCOMPARE(server.process_.readAllStandardError(), QByteArray());
}

void ContentServerTest::stopsOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("afterRequest");

    QTest::newRow("SIGTERM at once") << int(SIGTERM) << false;
    QTest::newRow("SIGINT at once") << int(SIGINT) << false;
    QTest::newRow("SIGTERM after a request") << int(SIGTERM) << true;
}

void ContentServerTest::stopsOnSignal()
{
    QFETCH(int, signal);
    QFETCH(bool, afterRequest);

    Server server;
    // The signal is sent only after the server has reported that it runs; earlier it could hit the
    // process before its handlers are in place.
    QVERIFY(server.start_on(content_path()));
    if (afterRequest)
        QCOMPARE(http(server.port_, "GET", "/video/clip.mp4").status, 200);
    QCOMPARE(::kill(pid_t(server.process_.processId()), signal), 0);
    QVERIFY(server.finish());
    // A process ended by the signal itself would be reported as CrashExit. NormalExit with code 0
    // shows that the server caught the signal and shut down by itself.
    QCOMPARE(server.process_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process_.exitCode(), 0);
}

// Creates a QCoreApplication, which the sockets and processes need, but no GUI, so the test runs
// without a display. The .moc include after it is required because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(ContentServerTest)
#include "test_content_server.moc"
