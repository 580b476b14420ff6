// pib-content as its users run it: the real binary over content folders in a temporary
// directory, and the real content server following the roots it publishes.
#include "support/test_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the fixtures' catalogues name the server: a port nothing listens on, so that a file
// looked for there is refused at once.
const QString BASE = QStringLiteral("http://127.0.0.1:1/");

// The outcome of one finished process. The status is its exit code, or -2 if it crashed, or -1 if
// it never started or ran out of time, so a comparison with an expected exit code also catches
// those two cases.
struct Run {
    int status = -1;
    QString out, err;
    QString all() const { return out + err; }
};

// Runs pib-content to its end and blocks meanwhile, so anything that must overlap with it needs
// its own QProcess, as in the concurrent and load tests.
Run run(const QStringList& args, std::function<void()> in_child = {})
{
    QProcess p;
    // The modifier runs in the child between fork and exec, so a resource limit set there binds
    // pib-content and leaves the test process alone.
    if (in_child)
        p.setChildProcessModifier(in_child);
    p.start(QStringLiteral(PIB_CONTENT_BIN), args);
    Run r;
    // False after a minute, and also when the binary could not be started. The second wait reaps
    // the killed child before the QProcess is destroyed. The Run goes back with status -1 and no
    // output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // An exit code means something only after a normal exit, so a crash gets a value of its own.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A file that cannot be opened reads as empty, just like a file with nothing in it.
QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first, so callers can name a path in a tree that does not exist yet. An
// existing file is truncated and written again, and a short write counts as failure.
bool put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool copy_in(const QString& from, const QString& to)
{
    return put(to, read_file(from));
}

// A game list with one game. Both languages come from this same template, so their structure
// agrees and only the name differs. The fault rows find their line by searching for an element's
// text, so keep one element to a line. Both arguments go in with a single arg call, so a percent
// sign in the name would not be taken for a placeholder.
QByteArray games(const QString& name)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<games>\n"
                          "  <timestamp>0</timestamp>\n"
                          "  <game>\n"
                          "    <game_type>internal</game_type>\n"
                          "    <game_name>%1</game_name>\n"
                          "    <game_desc><![CDATA[<b>%1</b>]]></game_desc>\n"
                          "    <game_img>%2img/game_pond.png</game_img>\n"
                          "    <game_url>musicalPond</game_url>\n"
                          "    <android_url>musicalPond</android_url>\n"
                          "  </game>\n"
                          "</games>\n")
        .arg(name, BASE)
        .toUtf8();
}

// A video list with one show of one video, linked both as a playlist and as an mp4. Its timestamp
// starts at 42, not 0, so a publish that raises it must give 43; one that restarted the count
// would show.
QByteArray videos(const QString& show)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<videos>\n"
                          "  <timestamp>42</timestamp>\n"
                          "  <show name=\"%1\">\n"
                          "    <video>\n"
                          "      <video_title>%1</video_title>\n"
                          "      <video_desc><![CDATA[%1]]></video_desc>\n"
                          "      <video_img>%2img/vid_rain.jpg</video_img>\n"
                          "      <video_link>%2video/hls/index.m3u8</video_link>\n"
                          "      <video_link_android>%2video/song_rain.mp4</video_link_android>\n"
                          "    </video>\n"
                          "  </show>\n"
                          "</videos>\n")
        .arg(show, BASE)
        .toUtf8();
}

// A promo list with one promo whose button plays the song. VERSIONS has no row for the promo
// lists, which lets the publish test see a row being added for them.
QByteArray promos(const QString& caption)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<promos>\n"
                          "  <timestamp>0</timestamp>\n"
                          "  <promo>\n"
                          "    <promo_name>%1</promo_name>\n"
                          "    <promo_img>%2img/promo_sea.jpg</promo_img>\n"
                          "    <promo_btn>%1</promo_btn>\n"
                          "    <promo_action>video::%2video/song_rain.mp4</promo_action>\n"
                          "  </promo>\n"
                          "</promos>\n")
        .arg(caption, BASE)
        .toUtf8();
}

// The timestamps here must equal those inside the catalogues: 42 for the video lists, 0 for the
// others. Change one of the templates and this list must follow. There is no timestamp element of
// its own, so timestamp_in without a row gives -1 for it.
const QByteArray VERSIONS = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<versions>\n"
                            "  <version xml=\"language_en\" timestamp=\"0\"/>\n"
                            "  <version xml=\"language_cy\" timestamp=\"0\"/>\n"
                            "  <version xml=\"en-vod\" timestamp=\"42\"/>\n"
                            "  <version xml=\"cy-vod\" timestamp=\"42\"/>\n"
                            "  <version xml=\"game_en\" timestamp=\"0\"/>\n"
                            "  <version xml=\"game_cy\" timestamp=\"0\"/>\n"
                            "</versions>\n";

// A small content folder that passes every check: both languages' texts (the shipped ones),
// game, video and promo lists, their pictures, one song shipped with the app and one streamed.
bool make_content(const QString& dir)
{
    // The picture and song names are those the templates above refer to; a file renamed here must
    // be renamed there too. The chain stops at the first copy that fails, and the later steps are
    // then skipped through ok.
    const QString data = QStringLiteral(PIB_DATA_DIR);
    bool ok = copy_in(data + "/xml/language_en.xml", dir + "/xml/language_en.xml") &&
              copy_in(data + "/xml/language_cy.xml", dir + "/xml/language_cy.xml") &&
              copy_in(data + "/img/game_pond.png", dir + "/img/game_pond.png") &&
              copy_in(data + "/img/vid_rain.jpg", dir + "/img/vid_rain.jpg") &&
              copy_in(data + "/img/promo_sea.jpg", dir + "/img/promo_sea.jpg") &&
              copy_in(data + "/video/song_rain.mp4", dir + "/video/song_rain.mp4") &&
              copy_in(PIB_SERVER_CONTENT_DIR "/video/sea/seg000.ts", dir + "/video/hls/seg0.ts") &&
              put(dir + "/video/hls/index.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n"
                                                 "#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:3.0,\nseg0.ts\n#EXT-X-ENDLIST\n");
    // The Welsh and English lists differ in text alone. Some fault rows replace these Welsh words,
    // so changing "Pwll Cerdd" here means changing them as well.
    ok = ok && put(dir + "/xml/game_en.xml", games("The Musical Pond")) && put(dir + "/xml/game_cy.xml", games("Pwll Cerdd"));
    ok = ok && put(dir + "/xml/en-vod.xml", videos("Songs")) && put(dir + "/xml/cy-vod.xml", videos("Caneuon"));
    ok = ok && put(dir + "/xml/promo_en.xml", promos("New song")) && put(dir + "/xml/promo_cy.xml", promos("Cân newydd"));
    return ok && put(dir + "/xml/versions.xml", VERSIONS);
}

// The timestamp element's value, or of a version list's row.
int timestamp_in(const QByteArray& catalogue, const QString& row = {})
{
    // With no row it takes the first timestamp element. With a row it reads that row's attribute:
    // "cy-vod" in VERSIONS gives 42. The row name goes into the pattern unescaped, which suits
    // names made of letters, hyphens and underscores.
    const QRegularExpression re(row.isEmpty() ? QStringLiteral("<timestamp>(\\d+)</timestamp>")
                                              : QStringLiteral("xml=\"%1\" timestamp=\"(\\d+)\"").arg(row));
    // The -1 for "not found" cannot be confused with a timestamp, since the pattern takes digits
    // without a sign.
    const auto m = re.match(QString::fromUtf8(catalogue));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// What the live link says ("generations/3").
QString live_target(const QString& root)
{
    // readlink gives the text of the link without following it and adds no terminating zero, so
    // the length it returns is what bounds the string. A missing link, or a path that is not a
    // link, gives an empty string.
    char target[256] = {};
    const ssize_t n = ::readlink(QFile::encodeName(root + "/live").constData(), target, sizeof target - 1);
    return n > 0 ? QString::fromUtf8(target, n) : QString();
}

// Two paths in the same file system with the same inode are one file, which is how the tests tell
// a hard link from an equal copy. stat follows the live link, so a path through it gives the inode
// of the file inside the generation. Gives 0 if the path cannot be read.
ino_t inode(const QString& path)
{
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_ino : 0;
}

// Hidden and system entries are listed too, so a lock file, a staging folder or a dangling link
// shows up. That lets an exact comparison prove that nothing was left behind.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each private slot is a test of its own, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that write files do so in their own temporary directory, so they do
// not depend on the order in which they run.
class TestPibContent : public QObject {
    Q_OBJECT
private slots:
    void shipped_content_passes()
    {
        // The two folders are checked together as one body of content. Passing means silence on
        // standard output as well as exit code 0, since faults are printed there.
        const Run r = run({"validate", PIB_DATA_DIR, PIB_SERVER_CONTENT_DIR});
        QVERIFY2(r.status == 0 && r.out.isEmpty(), qPrintable(r.all()));
    }

    // Each row makes one edit to a passing content folder and says where the resulting fault must
    // be reported. The edited file and the reported file can differ: a broken picture is reported
    // at the catalogue line that names it.
    void validate_reports_each_fault_at_its_line_data()
    {
        QTest::addColumn<QString>("file");    // in the content folder
        QTest::addColumn<QString>("from");    // replaced in it ("" : the whole file)
        // Bytes, not text, so that a row can put in something that is not valid UTF-8.
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("reported"); // the file the fault names
        QTest::addColumn<QString>("at");       // text on the fault's line after the edit ("": line 1)
        QTest::addColumn<QString>("what");

        // Streams the values in the order the columns were added; the two orders must stay the
        // same.
        const auto row = [](const char* name, const QString& file, const QString& from, const QByteArray& to,
                            const QString& reported, const QString& at, const QString& what) {
            QTest::newRow(name) << file << from << to << reported << at << what;
        };
        const QString cy = QStringLiteral("xml/game_cy.xml");
        // With the closing root tag gone, the line of </game> is the last one with text, and the
        // parse error is expected there.
        row("not XML", cy, "</games>\n", "", cy, "</game>", "the app cannot read it");
        // The byte 0xff occurs nowhere in valid UTF-8. The space after it also ends the hex
        // escape, which would otherwise take in the C of "Cerdd".
        row("not UTF-8", cy, "Pwll Cerdd</game_name>", "Pwll \xff Cerdd</game_name>", cy, "game_name", "not UTF-8 text");
        // The replacement applies to every occurrence, so the opening and closing tags change
        // together and the file remains well-formed XML.
        row("wrong root", cy, "games>", "gamez>", cy, "<gamez>", "root element <gamez>, but xml/game_cy.xml must have <games>");
        // Counting <games> as level 1 and <game> as 2, the elements a to g take levels 3 to 9, so
        // <g> is the one past 8.
        row("nested too deep", cy, "<game_type>", "<a><b><c><d><e><f><g>internal</g></f></e></d></c></b></a><game_type>", cy,
            "<game_type>", "nested deeper than 8");
        // An element that is absent has no line, so the fault is expected at the <game> that lacks
        // it.
        row("required field missing", cy, "game_img>", "game_pic>", cy, "<game>", "<game> without <game_img>");
        row("timestamp not a number", cy, "<timestamp>0<", "<timestamp>soon<", cy, "<timestamp>", "is not a whole number");
        // The second timestamp sits inside <game>, so the check has to look below the root's own
        // children. Searching for "<timestamp>1" skips the first one, which holds 0.
        row("timestamp twice", cy, "<game_type>", "<timestamp>1</timestamp><game_type>", cy, "<timestamp>1",
            "a second <timestamp>");
        row("languages differ in structure", cy, "<android_url>", "<extra/><android_url>", cy, "<extra/>",
            "<extra> where");
        // The text replaced comes from the shipped Welsh file. If that wording changes, the edit
        // matches nothing, no fault arises and this row fails.
        row("language key missing", "xml/language_cy.xml", "<back_btn>Nôl</back_btn>", "", "xml/language_cy.xml",
            "<language>", "lacks the key <back_btn>");
        row("version row disagrees", "xml/versions.xml", "\"game_cy\" timestamp=\"0\"", "\"game_cy\" timestamp=\"3\"",
            "xml/versions.xml", "game_cy", "\"game_cy\" at 3, but xml/game_cy.xml has timestamp 0");
        row("version row names a path", "xml/versions.xml", "xml=\"game_cy\"", "xml=\"../game_cy\"", "xml/versions.xml",
            "../game_cy", "is not a plain catalogue name");
        // An empty "from" writes the whole file, which here creates one that the content folder
        // did not have.
        row("catalogue name not plain", "xml/game cy.xml", "", "<games/>", "xml/game cy.xml", "",
            "is not a plain catalogue name");
        // The filler alone is 4 x 1024 x 1024 = 4194304 bytes, exactly the cap, so the markup
        // around it takes the file over.
        row("catalogue over the app's cap", cy, "</games>", "<!--" + QByteArray(4 * 1024 * 1024, 'x') + "--></games>", cy,
            "", "over the app's catalogue cap of 4194304 bytes");
        row("address with a path in it", cy, "img/game_pond.png", "img/../game_pond.png", cy, "<game_img>",
            "names no plain file");
        row("picture elsewhere", cy, BASE + "img/game_pond.png", "http://elsewhere.test/img/game_pond.png", cy,
            "<game_img>", "is not on the content server (" + BASE + ")");
        // Both game lists name this picture, so more than one fault may be printed. The row asks
        // for the Welsh one and tolerates the rest.
        row("picture that is not a picture", "img/game_pond.png", "", "<svg/>", cy, "<game_img>",
            "the app cannot decode it: not a picture");
        // The file keeps its name and stays a readable picture, so that its size is the thing at
        // fault.
        row("promo picture of the wrong size", "img/promo_sea.jpg", "", read_file(PIB_DATA_DIR "/img/vid_rain.jpg"),
            "xml/promo_cy.xml", "<promo_img>", "240 x 180 pixels, but it is shown unscaled in a 640 x 300 frame");
        row("thumbnail blown up", "img/vid_rain.jpg", "", read_file(PIB_DATA_DIR "/img/art/icon_tv.png"), "xml/cy-vod.xml",
            "<video_img>", "smaller than the 240 x 180 it is shown at");
        row("song that does not play", "video/song_rain.mp4", "", "not a song", "xml/cy-vod.xml",
            "<video_link_android>", "ffprobe cannot read it");
        // The file is also looked for at the base address. Nothing listens there, so the
        // connection is refused quickly and the song counts as missing.
        row("song missing", "xml/cy-vod.xml", "video/song_rain.mp4", "video/song_rainbow.mp4", "xml/cy-vod.xml",
            "<video_link_android>", "video/song_rainbow.mp4 is in none of the folders");
        // An address that begins with a slash, not with the server's address, stands for a song
        // inside the app, and the message differs accordingly.
        row("shipped song missing", "xml/cy-vod.xml", BASE + "video/hls/index.m3u8", "/video/song_rainbow.mp4",
            "xml/cy-vod.xml", "<video_link>", "is to ship with the app, but video/song_rainbow.mp4 is not in the content");
        // The playlist names its segments relative to its own folder, so seg9.ts becomes
        // video/hls/seg9.ts in the message. The fault belongs to the catalogue line that links the
        // playlist.
        row("playlist segment missing", "video/hls/index.m3u8", "seg0.ts", "seg9.ts", "xml/cy-vod.xml", "<video_link>",
            "names video/hls/seg9.ts, which is not in the content");
        // One more than the cap of 10000, the smallest count that must be refused.
        row("playlist past the segment cap", "video/hls/index.m3u8", "seg0.ts\n", QByteArray("seg0.ts\n").repeated(10001),
            "xml/cy-vod.xml", "<video_link>", "more than 10000 segments");
        row("playlist names a file outside", "video/hls/index.m3u8", "seg0.ts", "../../xml/versions.xml", "xml/cy-vod.xml",
            "<video_link>", "names \"../../xml/versions.xml\", not a file beside it");
        QByteArray promos;
        // The fixture already has one promo, so with these 20 there are 21, and the one past the
        // limit is "extra 20". Each goes on its own line so that the reported line number
        // identifies it.
        for (int i = 1; i <= 20; ++i)
            promos += QStringLiteral("<promo><promo_name>extra %1</promo_name></promo>\n").arg(i).toUtf8();
        row("rows past the app's limit", "xml/promo_cy.xml", "</promos>", promos + "</promos>", "xml/promo_cy.xml",
            "extra 20<", "past the app's limit of 20 <promo> rows");
        row("promo action that does nothing", "xml/promo_cy.xml", "video::", "show::", "xml/promo_cy.xml",
            "<promo_action>", "the button would do nothing");
    }
    // Applies the row's edit to fresh content, then works out the expected line number from the
    // edited file itself, so the rows need no hard-coded numbers.
    void validate_reports_each_fault_at_its_line()
    {
        QFETCH(QString, file);
        QFETCH(QString, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, reported);
        QFETCH(QString, at);
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString content = dir.filePath("content");
        QVERIFY(make_content(content));
        const QString path = content + '/' + file;
        QByteArray bytes = from.isEmpty() ? to : read_file(path).replace(from.toUtf8(), to);
        QVERIFY(put(path, bytes));
        const QString reported_path = content + '/' + reported;
        // Taken after the edit, since what must not change is the file as validate finds it.
        const QMap<QString, QByteArray> before{{path, read_file(path)}};

        const Run r = run({"validate", content});
        QCOMPARE(r.status, 1);
        int line = 1;
        if (!at.isEmpty()) {
            const QList<QByteArray> lines = read_file(reported_path).split('\n');
            line = 0;
            while (line < lines.size() && !lines[line].contains(at.toUtf8()))
                ++line;
            // Fails here, with the text that was sought, if the edit did not produce it; otherwise
            // the search would have run off the end of the list.
            QVERIFY2(line < lines.size(), qPrintable(at));
            ++line;
        }
        const QString expected = QStringLiteral("%1:%2: ").arg(reported_path).arg(line);
        bool found = false;
        // Place and message must be on the same output line. Other faults are allowed, because one
        // edit can cause several.
        for (const QString& l : r.out.split('\n'))
            found = found || (l.startsWith(expected) && l.contains(what));
        QVERIFY2(found, qPrintable(QStringLiteral("wanted %1...%2 in:\n%3").arg(expected, what, r.all())));
        // The faults go to standard output and the count of them to standard error.
        QVERIFY(r.err.contains(QRegularExpression("\\d+ faults?\\n")));
        QCOMPARE(read_file(path), before.value(path)); // nothing changed
    }

    // A file in none of the folders is looked for on the live server, at the base address.
    void validate_looks_for_missing_files_at_the_base_address_data()
    {
        QTest::addColumn<QString>("missing"); // taken out of the content folder
        QTest::addColumn<QByteArray>("served"); // what the server has there ("": the real file)
        QTest::addColumn<QString>("fault");     // "": passes
        QTest::newRow("picture served") << "img/game_pond.png" << QByteArray() << "";
        QTest::newRow("song served") << "video/song_rain.mp4" << QByteArray() << "";
        QTest::newRow("picture served broken") << "img/game_pond.png" << QByteArray("<svg/>")
                                               << "picture img/game_pond.png is in none of the folders, and ";
        QTest::newRow("song served broken") << "video/song_rain.mp4" << QByteArray("not a song")
                                            << "song video/song_rain.mp4 is in none of the folders, and at ";
        // A lone "-" means that nothing is put on the server, as opposed to an empty value, which
        // stands for the real file.
        QTest::newRow("not served") << "img/promo_sea.jpg" << QByteArray("-") << "is in none of the folders, and ";
    }
    void validate_looks_for_missing_files_at_the_base_address()
    {
        QFETCH(QString, missing);
        QFETCH(QByteArray, served);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString content = dir.filePath("content"), live = dir.filePath("live");
        QVERIFY(make_content(content));
        // The real file is read from the content folder, so this has to come before the file is
        // removed from there.
        if (served != "-")
            QVERIFY(put(live + '/' + missing, served.isEmpty() ? read_file(content + '/' + missing) : served));
        // In the "not served" row nothing was put here, so the folder the server is given would
        // not exist yet.
        QVERIFY(QDir().mkpath(live));
        QVERIFY(QFile::remove(content + '/' + missing));
        TestServer server(live);
        QVERIFY(server.start());

        const Run r = run({"validate", content, "--base-url", server.url("/").toString()});
        if (fault.isEmpty()) {
            QVERIFY2(r.status == 0 && r.out.isEmpty(), qPrintable(r.all()));
            // Success alone could mean that the missing file was overlooked; the server's log
            // shows that it was asked for.
            QVERIFY(server.log().join('\n').contains("/" + missing));
        } else {
            QCOMPARE(r.status, 1);
            // The message must also give the full address that was tried.
            QVERIFY2(r.out.contains(fault) && r.out.contains(server.url("/" + missing).toString()), qPrintable(r.all()));
        }
    }

    void publish_rewrites_addresses_and_raises_only_what_changed()
    {
        QTemporaryDir dir;
        const QString content = dir.filePath("content"), root = dir.filePath("root");
        QVERIFY(make_content(content));

        // For the address the source names: the first generation is the source itself.
        Run r = run({"publish", content, root, "--base-url", BASE});
        QVERIFY2(r.status == 0, qPrintable(r.all()));
        QCOMPARE(live_target(root), QString("generations/1"));
        // Byte for byte: when the address is already right, publishing must not even reformat a
        // catalogue.
        for (const char* name : {"game_cy", "versions", "en-vod"})
            QCOMPARE(read_file(root + "/live/xml/" + QString(name) + ".xml"), read_file(content + "/xml/" + QString(name) + ".xml"));
        r = run({"publish", content, root, "--base-url", BASE});
        QVERIFY2(r.status == 0 && r.out.contains("nothing has changed since generation 1"), qPrintable(r.all()));
        // A publish with nothing to change makes no new generation and uses up no number.
        QCOMPARE(entries(root + "/generations"), QStringList({"1", "1.txt"}));

        // Another address: every catalogue naming the server changes, and with it its version.
        const QString moved = QStringLiteral("https://content.example/pib/");
        r = run({"publish", content, root, "--base-url", moved});
        QVERIFY2(r.status == 0, qPrintable(r.all()));
        QCOMPARE(live_target(root), QString("generations/2"));
        // This path goes through the link, so the same string reads the newest generation after
        // each later publish.
        const QString live = root + "/live/";
        for (const char* name : {"game_en", "game_cy", "promo_en", "promo_cy"}) {
            const QByteArray published = read_file(live + "xml/" + QString(name) + ".xml");
            QVERIFY2(!published.contains(BASE.toUtf8()) && published.contains(moved.toUtf8()), qPrintable(name));
            QCOMPARE(timestamp_in(published), 1);
        }
        QCOMPARE(timestamp_in(read_file(live + "xml/cy-vod.xml")), 43);
        const QByteArray list = read_file(live + "xml/versions.xml");
        QCOMPARE(timestamp_in(list), 1);
        QCOMPARE(timestamp_in(list, "game_cy"), 1);
        QCOMPARE(timestamp_in(list, "cy-vod"), 43);
        // The language texts name no server address, so the move leaves them and their timestamp
        // alone.
        QCOMPARE(timestamp_in(list, "language_cy"), 0);
        QCOMPARE(timestamp_in(list, "promo_cy"), 1); // added: devices must learn of the change
        // What did not change is the first generation's very file.
        QCOMPARE(inode(live + "xml/language_cy.xml"), inode(root + "/generations/1/xml/language_cy.xml"));
        QCOMPARE(inode(live + "video/song_rain.mp4"), inode(root + "/generations/1/video/song_rain.mp4"));
        // The source is left as it was, and the generation passes the checks it was held to.
        QCOMPARE(timestamp_in(read_file(content + "/xml/game_cy.xml")), 0);
        r = run({"validate", live, "--base-url", moved});
        QVERIFY2(r.status == 0, qPrintable(r.all()));

        // One catalogue edited: it alone, and the list, move on.
        QVERIFY(put(content + "/xml/game_cy.xml", games("Pwll y Brogaod")));
        r = run({"publish", content, root, "--base-url", moved});
        QVERIFY2(r.status == 0, qPrintable(r.all()));
        // Counting the word proves that no third file was reported as raised, which the two checks
        // below could not show.
        QCOMPARE(r.out.count("timestamp"), 2);
        QVERIFY(r.out.contains("xml/game_cy.xml: timestamp 1 -> 2"));
        QVERIFY(r.out.contains("xml/versions.xml: timestamp 1 -> 2"));
        QVERIFY(read_file(live + "xml/game_cy.xml").contains("Pwll y Brogaod"));
        QCOMPARE(timestamp_in(read_file(live + "xml/versions.xml"), "game_cy"), 2);
        QCOMPARE(timestamp_in(read_file(live + "xml/versions.xml"), "game_en"), 1);
        // The English list was last rewritten for the new address in generation 2, so generation 3
        // must share that file.
        QCOMPARE(inode(live + "xml/game_en.xml"), inode(root + "/generations/2/xml/game_en.xml"));

        r = run({"status", root});
        QVERIFY2(r.status == 0, qPrintable(r.all()));
        QVERIFY(r.out.startsWith("live: generation 3, published "));
        QVERIFY(r.out.contains(" for " + moved + "\n"));
        QVERIFY(r.out.contains("changed since generation 2:\n  xml/game_cy.xml: timestamp 1 -> 2\n"));
        QVERIFY(r.out.contains("kept: 3 (live), 2, 1\n"));
    }

    // A rollback does not point the link back. It makes a new generation from the older content
    // with timestamps raised again: the Welsh game list goes 0, 1, then 2, because a device that
    // holds 1 would not fetch a list marked 0.
    void rollback_brings_back_what_was_live_before_with_higher_timestamps()
    {
        QTemporaryDir dir;
        const QString content = dir.filePath("content"), root = dir.filePath("root");
        QVERIFY(make_content(content));
        QCOMPARE(run({"publish", content, root, "--base-url", BASE}).status, 0);
        QVERIFY(put(content + "/xml/game_cy.xml", games("Pwll y Brogaod")));
        // No catalogue names this picture. It is here to show that a rollback also drops files
        // that were added since.
        QVERIFY(put(content + "/img/new.png", read_file(content + "/img/game_pond.png")));
        QCOMPARE(run({"publish", content, root, "--base-url", BASE}).status, 0);
        QCOMPARE(timestamp_in(read_file(root + "/live/xml/game_cy.xml")), 1);

        Run r = run({"rollback", root});
        QVERIFY2(r.status == 0, qPrintable(r.all()));
        QVERIFY(r.out.contains("generation 3 is live") && r.out.contains("the content of generation 1 again"));
        const QByteArray back = read_file(root + "/live/xml/game_cy.xml");
        QVERIFY(back.contains("Pwll Cerdd"));
        QCOMPARE(timestamp_in(back), 2); // above what devices took from generation 2
        QCOMPARE(timestamp_in(read_file(root + "/live/xml/versions.xml"), "game_cy"), 2);
        QCOMPARE(timestamp_in(read_file(root + "/live/xml/versions.xml")), 2);
        QVERIFY(!QFile::exists(root + "/live/img/new.png"));
        QVERIFY(run({"status", root}).out.contains("a rollback: the content of generation 1 again"));

        // Nothing was live before the first generation.
        r = run({"rollback", root});
        // Generation 3 holds the content of generation 1, so a second rollback looks for what came
        // before 1. It must not swing forward to generation 2.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("nothing to go back to"), qPrintable(r.all()));
        QCOMPARE(live_target(root), QString("generations/3"));
    }

    // Exit code 1 is expected where the folders or the lock stand in the way, and 2 where the
    // command line itself is wrong.
    void refusals_change_nothing_data()
    {
        QTest::addColumn<QStringList>("args"); // ROOT, CONTENT and ELSE stand for the folders
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("broken source") << QStringList{"publish", "BROKEN", "ROOT", "--base-url", BASE} << 1
                                       << "refused: 1 fault in";
        QTest::newRow("source with a symbolic link") << QStringList{"publish", "LINKED", "ROOT", "--base-url", BASE} << 1
                                                     << "a symbolic link: copy the file itself";
        QTest::newRow("root holds other files") << QStringList{"publish", "CONTENT", "ELSE", "--base-url", BASE} << 1
                                                << "holds other files";
        QTest::newRow("root inside the source") << QStringList{"publish", "CONTENT", "CONTENT/root", "--base-url", BASE}
                                                << 1 << "overlap";
        QTest::newRow("address without a slash") << QStringList{"publish", "CONTENT", "ROOT", "--base-url", "http://a.test"}
                                                 << 2 << "must end in /";
        QTest::newRow("address with a quote") << QStringList{"publish", "CONTENT", "ROOT", "--base-url", "http://a.test/\"/"}
                                              << 2 << "not allowed";
        QTest::newRow("no address") << QStringList{"publish", "CONTENT", "ROOT"} << 2 << "needs --base-url";
        // The word "held" in a row's name is what makes the test take the lock first, so keep it
        // when renaming these two rows.
        QTest::newRow("publish held by another") << QStringList{"publish", "CONTENT", "ROOT", "--base-url", BASE} << 1
                                                 << "another publish or rollback is running";
        QTest::newRow("rollback held by another") << QStringList{"rollback", "ROOT"} << 1
                                                  << "another publish or rollback is running";
    }
    void refusals_change_nothing()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString content = dir.filePath("content"), root = dir.filePath("root"), broken = dir.filePath("broken");
        QVERIFY(make_content(content) && make_content(broken) && put(dir.filePath("else/notes.txt"), "mine"));
        // Cutting the closing tag makes exactly one fault, the number the refusal is expected to
        // state.
        QVERIFY(put(broken + "/xml/game_cy.xml", read_file(broken + "/xml/game_cy.xml").replace("</games>", "")));
        const QString linked = dir.filePath("linked");
        QVERIFY(make_content(linked) && QFile::link("/etc/hostname", linked + "/img/host.png"));
        QCOMPARE(run({"publish", content, root, "--base-url", BASE}).status, 0);
        QVERIFY(put(content + "/xml/game_cy.xml", games("Pwll y Brogaod"))); // something to publish

        int lock = -1;
        if (QString(QTest::currentDataTag()).contains("held")) {
            // Opened without O_CREAT, so the first publish must have left the lock file behind. An
            // flock belongs to the open file, so one held here blocks another process that opens
            // the same file and asks for it.
            lock = ::open(QFile::encodeName(root + "/.lock").constData(), O_RDWR);
            QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
        }
        const QStringList before = entries(root + "/generations");
        // The folder names are known only now, so the rows carry capital words in their place. In
        // "CONTENT/root" the lower-case part is kept, which gives a root inside the source.
        for (QString& a : args)
            a.replace("ROOT", root).replace("CONTENT", content).replace("BROKEN", broken).replace("ELSE", dir.filePath("else")).replace("LINKED", linked);
        const Run r = run(args);
        // Released before the checks, because a failing check returns from the test at once.
        if (lock >= 0)
            ::close(lock);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(said), qPrintable(r.all()));
        QCOMPARE(live_target(root), QString("generations/1"));
        QCOMPARE(entries(root + "/generations"), before);
        // A refused publish must not have put anything into the foreign folder, nor made a root
        // inside the source.
        QCOMPARE(entries(dir.filePath("else")), QStringList{"notes.txt"});
        QVERIFY(!QFile::exists(content + "/root"));
    }

    // A full disk (here a file size limit) half-way through: the live generation stays, and
    // nothing of the new one is left. What a killed publish left is swept by the next one.
    void publish_that_fails_half_way_leaves_the_live_generation()
    {
        QTemporaryDir dir;
        const QString content = dir.filePath("content"), root = dir.filePath("root");
        QVERIFY(make_content(content));
        QCOMPARE(run({"publish", content, root, "--base-url", BASE}).status, 0);
        QVERIFY(put(content + "/xml/game_cy.xml", games("Pwll y Brogaod")));
        QVERIFY(put(content + "/img/zz_big.bin", QByteArray(256 * 1024, 'z'))); // written after the others
        const QStringList before = entries(root + "/generations");

        // The new file is 256 KiB and the limit 128 KiB. Going over it raises SIGXFSZ, which kills
        // a process by default and would give status -2 here, so exit code 1 also shows that
        // pib-content survives the signal and reports the failed write.
        const Run r = run({"publish", content, root, "--base-url", BASE}, [] {
            const rlimit limit{128 * 1024, 128 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("File too large") && r.err.contains("generation 1 stays live"), qPrintable(r.all()));
        QCOMPARE(live_target(root), QString("generations/1"));
        QCOMPARE(entries(root + "/generations"), before);
        QVERIFY(read_file(root + "/live/xml/game_cy.xml").contains("Pwll Cerdd"));

        // Imitates what a killed publish leaves: a half-filled staging folder and a temporary link
        // not yet renamed to live.
        QVERIFY(put(root + "/generations/.staging-7/xml/game_cy.xml", "half"));
        QVERIFY(QFile::link("generations/1", root + "/.live-new-999"));
        // The same content again, now without the limit. It becomes generation 2, so the failed
        // attempt did not use up the number.
        QCOMPARE(run({"publish", content, root, "--base-url", BASE}).status, 0);
        QCOMPARE(entries(root), QStringList({".lock", "generations", "live"}));
        QCOMPARE(entries(root + "/generations"), QStringList({"1", "1.txt", "2", "2.txt"}));
    }

    // Publishes started together: each either makes a whole generation or is refused by the
    // lock; the root ends with one live generation that passes the checks.
    void concurrent_publishes_leave_one_whole_root()
    {
        QTemporaryDir dir;
        const QString content = dir.filePath("content"), root = dir.filePath("root");
        QVERIFY(make_content(content));
        QList<QProcess*> runs;
        for (int i = 0; i < 4; ++i) {
            auto* p = new QProcess(this);
            // Each run publishes for a different address, so whichever gets the lock has something
            // to change. Exit code 0 therefore means that a generation was made, and counting the
            // successes gives the number of generations.
            p->start(PIB_CONTENT_BIN, {"publish", content, root, "--base-url", QString("http://10.0.0.%1/").arg(i + 1)});
            runs << p;
        }
        int made = 0;
        for (QProcess* p : runs) {
            QVERIFY(p->waitForFinished(60000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            if (p->exitCode() == 0)
                ++made;
            else
                QVERIFY2(err.contains("another publish or rollback is running"), qPrintable(err));
            delete p;
        }
        QVERIFY(made >= 1);
        QStringList expected;
        // Expects all of up to four generations to be kept when no --keep is given.
        for (int n = 1; n <= made; ++n)
            expected << QString::number(n) << QString::number(n) + ".txt";
        QStringList got = entries(root + "/generations");
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
        QCOMPARE(live_target(root), QString("generations/%1").arg(made));
        const Run r = run({"validate", root + "/live", "--base-url", "http://192.0.2.1/"});
        QVERIFY2(r.status == 0, qPrintable(r.all()));
    }

    // Generations switched (and the oldest removed) while clients fetch: every reply is whole,
    // from one generation, and no file that both have is ever missing.
    void server_follows_the_live_generation_under_load()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("root");
        constexpr int FILES = 6, SIZE = 256 * 1024;
        // Two contents with the same file names, one filled with A and the other with B, so a
        // reply that mixed two generations would hold both letters.
        for (const char letter : {'A', 'B'}) {
            for (int i = 0; i < FILES; ++i)
                QVERIFY(put(dir.filePath(QString("%1/video/f%2.ts").arg(letter).arg(i)), QByteArray(SIZE, letter)));
        }
        QCOMPARE(run({"publish", dir.filePath("A"), root, "--base-url", BASE}).status, 0);
        TestServer server(root);
        QVERIFY(server.start());

        QNetworkAccessManager nam;
        // The callbacks run in this thread's event loop, so these counters need no lock.
        int replies = 0, in_flight = 0, published = 0;
        QMap<char, int> seen;
        QStringList bad;
        // Every finished fetch starts the next. Adding 6 to the index leaves it the same modulo 6,
        // so six chains run side by side, each asking for one file over and over across the
        // switches.
        std::function<void(int)> fetch = [&](int i) {
            ++in_flight;
            QNetworkReply* reply = nam.get(QNetworkRequest(server.url(QString("video/f%1.ts").arg(i % FILES))));
            connect(reply, &QNetworkReply::finished, this, [&, reply, i] {
                --in_flight;
                const QByteArray body = reply->readAll();
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                ++replies;
                // The size is compared first, so an empty body never reaches the letter count or
                // body[0]. A full body must consist of its first letter alone.
                if (status != 200 || body.size() != SIZE || body.count(body.left(1)) != SIZE)
                    bad << QString("%1: status %2, %3 bytes").arg(reply->url().path()).arg(status).arg(body.size());
                else
                    ++seen[body[0]];
                reply->deleteLater();
                // The chains end once the twelfth publish has been started; a reply that arrives
                // later starts nothing new.
                if (published < 12)
                    fetch(i + 6);
            });
        };
        for (int i = 0; i < 6; ++i)
            fetch(i);
        QProcess publisher;
        // Starts publishes 1 to 12 one after the other. Odd ones take B and even ones A, and the
        // root began with A, so each differs from what is live and makes a generation. The call
        // after the twelfth only raises the count to 13, which marks the end.
        std::function<void()> next = [&] {
            if (++published > 12)
                return;
            publisher.start(PIB_CONTENT_BIN, {"publish", dir.filePath(published % 2 ? "B" : "A"), root, "--base-url", BASE,
                                              "--keep", "2"});
        };
        connect(&publisher, &QProcess::finished, this, [&](int code) {
            // A failed publish is noted and the chain goes on, so the wait below still ends and
            // the error is shown.
            if (code != 0)
                bad << "publish: " + QString::fromUtf8(publisher.readAllStandardError());
            next();
        });
        next();
        // Runs the event loop until the publishes are over and no reply is outstanding, since the
        // callbacks use local variables of this test.
        QTRY_VERIFY_WITH_TIMEOUT(published > 12 && in_flight == 0, 120000);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.mid(0, 5).join('\n')));
        // If all replies came from one content, the fetches would have missed the switches and
        // proved nothing.
        QVERIFY(seen.value('A') > 0 && seen.value('B') > 0);
        // The first publish plus twelve more. Keeping 2 leaves the live one and the one before it.
        QCOMPARE(live_target(root), QString("generations/13"));
        QCOMPARE(entries(root + "/generations"), QStringList({"12", "12.txt", "13", "13.txt"}));
        qInfo("%d replies over 12 switches", replies);
    }

    // The root has its generations folder but no live link. The server must end by itself with an
    // error, so a server that started anyway would run into the ten-second wait and fail the test.
    void server_refuses_a_root_never_published()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("root/generations")));
        QProcess p;
        p.start(PIB_SERVER_BIN, {"--port", "0", "--content", dir.filePath("root"), "--state-dir", dir.filePath("state")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("without a live generation (publish to it first)"));
    }
};

// Needs an event loop for the network and process signals but no display, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestPibContent)
#include "test_pib_content.moc"
