/*
 * Checks how catalogue XML is read, limited, stored again and judged usable, and how descriptions
 * are reduced to harmless markup. Most documents are small strings written in place; nested()
 * builds very deep ones and shipped() loads the language files from the data folder. Several tests
 * send a document through parse, serialise and parse again, since the stored form must read back
 * as the same content. The limits on depth, rows, characters and tags are probed exactly at their
 * edge and beyond it.
 */
#include "core/catalogue/catalogue.h"
#include "core/catalogue/description.h"
#include "core/catalogue/language_keys.h"
#include "support/test_server.h"

#include <QFile>
#include <QThread>
#include <QtTest>

namespace {

// A catalogue whose root holds `levels` (at least 1) elements nested one in the other, in its
// stored form.
QByteArray nested(int levels)
{
    QByteArray out = "<promos><timestamp>1</timestamp>";
    // Each level costs 7 bytes, 3 to open and 4 to close, so 400,000 levels take about 2.8 MB,
    // reserved in one go.
    out.reserve(out.size() + levels * 7 + 20);
    for (int i = 1; i < levels; ++i)
        out += "<a>";
    // The innermost element is written self-closed, as serialise() writes an empty element, so the
    // result can be compared byte for byte. With 3 levels this gives <a><a><a/></a></a>.
    out += "<a/>";
    for (int i = 1; i < levels; ++i)
        out += "</a>";
    return out + "</promos>";
}

QByteArray shipped(const QString& name)
{
    // PIB_DATA_DIR must be a string literal from the build, because it is joined to its neighbours
    // at compile time. A file that cannot be opened yields empty bytes, not an error.
    QFile f(QStringLiteral(PIB_DATA_DIR "/xml/") + name + QStringLiteral(".xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << 42;
        QTest::newRow("spaces") << " 7\n" << 7;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("words") << "soon" << 0;
        // Text that is not a number as a whole counts as 0; the leading 3 is not picked out.
        QTest::newRow("trailing junk") << "3a" << 0;
        QTest::newRow("negative") << "-2" << -2;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(Catalogue::to_int(text), value);
    }

    void reads_by_name()
    {
        // The first show sits inside a group and the second directly under the root, which tells a
        // search of the whole tree from one of direct children. The nested video_link does the
        // same for field().
        const QDomDocument doc = Catalogue::parse(
            "<videos><timestamp>42</timestamp><group><show name=\"One\"><video><video_link>/video/a.mp4</video_link>"
            "<extra><video_link>nested</video_link></extra></video></show></group>"
            "<show name=\"Two\"><video/><video/></show></videos>");
        QCOMPARE(Catalogue::timestamp(doc), 42);
        // A missing number reads as 0 and a missing text or attribute as an empty string, so
        // callers need no separate test for presence.
        QCOMPARE(Catalogue::season(doc), 0); // missing
        const auto shows = Catalogue::rows(doc, "show");
        QCOMPARE(shows.size(), 2); // found anywhere, in order
        QCOMPARE(Catalogue::attribute(shows[0], "name"), QString("One"));
        QCOMPARE(Catalogue::attribute(shows[0], "missing"), QString());
        const auto videos = Catalogue::children(shows[0], "video");
        QCOMPARE(videos.size(), 1);
        QCOMPARE(Catalogue::field(videos[0], "video_link"), QString("/video/a.mp4")); // direct child only
        QCOMPARE(Catalogue::field(videos[0], "video_img"), QString());
        QCOMPARE(Catalogue::children(shows[1], "video").size(), 2);
        QCOMPARE(Catalogue::text(doc, "nothing"), QString());
    }

    void empty_document_reads_as_version_zero()
    {
        // Broken input gives a null document, and the readers must accept it as they would an
        // empty one.
        const QDomDocument none = Catalogue::parse("not xml <");
        QVERIFY(none.isNull());
        QCOMPARE(Catalogue::timestamp(none), 0);
        QVERIFY(Catalogue::rows(none, "version").isEmpty());
    }

    void serialise_keeps_content_and_drops_the_rest()
    {
        const QByteArray server =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- made by hand -->\n<language>\n"
            "  <timestamp>3</timestamp>\n  <update_games>llwytho gemau... </update_games>\n"
            "  <desc><![CDATA[<b>Helo</b> & croeso]]></desc>\n  <?note skip?>\n"
            "  <no_connection_txt>Methu cysylltu gyda’r we</no_connection_txt>\n"
            "  <v xml=\"a&amp;b\" timestamp=\"2\"/>\n</language>\n";
        const QByteArray stored = Catalogue::serialise(Catalogue::parse(server));
        // Gone are the XML declaration, the comment, the processing instruction and the
        // indentation. CDATA has become escaped text, attributes are sorted by name, so timestamp
        // now precedes xml, and the space after "gemau..." is kept because it belongs to a text.
        QCOMPARE(stored, QByteArray("<language><timestamp>3</timestamp><update_games>llwytho gemau... </update_games>"
                                    "<desc>&lt;b&gt;Helo&lt;/b&gt; &amp; croeso</desc>"
                                    "<no_connection_txt>Methu cysylltu gyda’r we</no_connection_txt>"
                                    "<v timestamp=\"2\" xml=\"a&amp;b\"/></language>"));
        // Reads back unchanged.
        const QDomDocument again = Catalogue::parse(stored);
        QCOMPARE(Catalogue::text(again, "desc"), QString("<b>Helo</b> & croeso"));
        QCOMPARE(Catalogue::text(again, "update_games"), QString("llwytho gemau... "));
        // Storing a second time must change nothing, or the file would drift with each round.
        QCOMPARE(Catalogue::serialise(again), stored);
    }

    void text_of_spaces_only_survives_storing()
    {
        // Spaces between elements are dropped when storing, but here a single space is the
        // element's entire text and has to come back.
        const QDomDocument doc = Catalogue::parse("<language><password_default><![CDATA[ ]]></password_default></language>");
        QCOMPARE(Catalogue::text(doc, "password_default"), QString(" "));
        const QDomDocument again = Catalogue::parse(Catalogue::serialise(doc));
        QCOMPARE(Catalogue::text(again, "password_default"), QString(" "));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        // Letters, hyphens and underscores pass. Separators, dots and percent signs are refused,
        // so a name cannot lead out of its folder, whether spelt directly or encoded.
        QTest::newRow("video list") << "en-vod" << true;
        QTest::newRow("underscore") << "game_cy" << true;
        QTest::newRow("parent") << "../settings" << false;
        QTest::newRow("folder") << "img/x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dot") << "a.b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space") << "game cy" << false;
        QTest::newRow("encoded") << "%2e%2e" << false;
        // A pattern that ends in $ would accept this name, since $ also matches just before a
        // final newline.
        QTest::newRow("newline") << "game_cy\n" << false;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(Catalogue::is_plain_name(name), plain);
    }

    // Refused while it is read, however deep, on a thread with a phone's small stack: reading,
    // storing and letting go of the document never recurse over the input's depth.
    void deep_documents_refused_data()
    {
        QTest::addColumn<int>("levels"); // below the root
        QTest::addColumn<bool>("read");
        // The root counts as a level too, so MAX_DEPTH - 1 elements below it reach the limit
        // exactly.
        QTest::newRow("as deep as allowed") << Catalogue::MAX_DEPTH - 1 << true;
        QTest::newRow("one deeper") << Catalogue::MAX_DEPTH << false;
        QTest::newRow("6,000") << 6000 << false;
        QTest::newRow("40,000") << 40000 << false;
        QTest::newRow("400,000") << 400000 << false;
    }
    void deep_documents_refused()
    {
        QFETCH(int, levels);
        QFETCH(bool, read);
        const QByteArray bytes = nested(levels);
        bool parsed = false;
        QByteArray stored;
        QString error;
        // The lambda writes to this function's locals by reference, so they may be read only after
        // wait() has returned. The document is local to the lambda, which makes its destruction
        // run on the small stack as well.
        QThread* thread = QThread::create([&] {
            const QDomDocument doc = Catalogue::parse(bytes, &error);
            parsed = !doc.isNull();
            stored = Catalogue::serialise(doc);
        });
        // The stack size takes effect only if it is set before the thread starts.
        thread->setStackSize(1024 * 1024);
        thread->start();
        QVERIFY(thread->wait());
        // A QThread must not be deleted while it runs; the successful wait() above makes this
        // legal.
        delete thread;
        QCOMPARE(parsed, read);
        if (read) {
            QCOMPARE(stored, bytes);
        } else {
            // A refused document is null, and storing it gives no bytes at all.
            QVERIFY(stored.isEmpty());
            QCOMPARE(error, QString("elements nested deeper than %1").arg(Catalogue::MAX_DEPTH));
        }
    }

    // The first rows up to the kind's limit are kept, in order, and the rest traced once.
    void rows_past_the_limit_dropped_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("wrapper"); // "" : rows directly under the root
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kept");
        QTest::newRow("promos") << "promos" << "" << "promo" << 1000 << 20;
        QTest::newRow("promos at the limit") << "promos" << "" << "promo" << 20 << 20;
        // The videos sit in one show here, so the limit has to count rows below a wrapper as well
        // as those directly under the root.
        QTest::newRow("videos") << "videos" << "show" << "video" << 11000 << 2000;
        QTest::newRow("shows") << "videos" << "" << "show" << 250 << 200;
        QTest::newRow("games") << "games" << "" << "game" << 2750 << 2000;
        QTest::newRow("stories") << "storys" << "category" << "story" << 2001 << 2000;
        QTest::newRow("versions") << "versions" << "" << "version" << 500 << 100;
        // The timestamp takes one place of the 500, which leaves 499 for the keys.
        QTest::newRow("language keys") << "language" << "" << "key" << 600 << 499; // and timestamp
    }
    void rows_past_the_limit_dropped()
    {
        QFETCH(QString, root);
        QFETCH(QString, wrapper);
        QFETCH(QString, row);
        QFETCH(int, count);
        QFETCH(int, kept);
        QString xml = "<" + root + "><timestamp>1</timestamp>";
        if (!wrapper.isEmpty())
            xml += "<" + wrapper + ">";
        // Each row carries its own number, so the checks can tell that the first ones were kept in
        // order: with 20 kept, the last must hold 19.
        for (int i = 0; i < count; ++i)
            xml += QString("<%1><n>%2</n></%1>").arg(row).arg(i);
        if (!wrapper.isEmpty())
            xml += "</" + wrapper + ">";
        xml += "</" + root + ">";

        // Must exist before parse() runs, or the message about dropped rows would not be captured.
        TraceCapture traces;
        const QDomDocument doc = Catalogue::parse(xml.toUtf8());
        const auto rows = Catalogue::rows(doc, row);
        QCOMPARE(rows.size(), kept);
        QCOMPARE(Catalogue::field(rows.first(), "n"), QString("0"));
        QCOMPARE(Catalogue::field(rows.last(), "n"), QString::number(kept - 1));
        QCOMPARE(Catalogue::timestamp(doc), 1);
        // One line for the whole document, however many rows go: 11000 videos lose 9000 and still
        // leave a single trace.
        QCOMPARE(traces.lines.filter("[catalogue]").size(), count > kept ? 1 : 0);
        // The stored form holds what was kept.
        QCOMPARE(Catalogue::rows(Catalogue::parse(Catalogue::serialise(doc)), row).size(), kept);
    }

    void shipped_language_catalogues_carry_every_key_the_app_reads()
    {
        for (const QString name : {"language_en", "language_cy"}) {
            const QDomDocument doc = Catalogue::parse(shipped(name));
            QVERIFY2(Catalogue::missing_language_keys(doc).isEmpty(),
                     qPrintable(name + ": " + Catalogue::missing_language_keys(doc).join(' ')));
            QVERIFY(Catalogue::usable(name, doc));

            // Without one key, or with none (the right root and a timestamp: 81 bytes), not usable.
            QDomDocument less = doc.cloneNode(true).toDocument();
            // Copies of a QDomDocument share one tree, so only the deep clone keeps this removal
            // from changing the loaded document too.
            const QDomElement gone = less.elementsByTagName("no_connection_again").item(0).toElement();
            gone.parentNode().removeChild(gone);
            QCOMPARE(Catalogue::missing_language_keys(less), QStringList{"no_connection_again"});
            QString why;
            // The reason must name the missing key, so that a faulty catalogue can be put right
            // from the message alone.
            QVERIFY(!Catalogue::usable(name, less, &why));
            QVERIFY2(why.contains("no_connection_again"), qPrintable(why));
            const QDomDocument empty = Catalogue::parse("<language><timestamp>99</timestamp></language>");
            QVERIFY(!Catalogue::usable(name, empty));
        }
        // Other catalogues need only their root.
        QVERIFY(Catalogue::usable("promo_en", Catalogue::parse("<promos/>")));
        // The root must match the catalogue's name: a well-formed language document does not pass
        // as a promotion list.
        QVERIFY(!Catalogue::usable("promo_en", Catalogue::parse("<language/>")));
    }

    // Descriptions keep bold and line breaks; nothing else in them can fetch, open or link.
    void safe_descriptions_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("safe");
        QTest::newRow("shipped form") << "<b>Pib’s Snowy Day</b><br/>Snow has fallen!"
                                      << "<b>Pib’s Snowy Day</b><br/>Snow has fallen!";
        QTest::newRow("line break spellings") << "a<br>b<BR />c<br/>d" << "a<br/>b<br/>c<br/>d";
        QTest::newRow("remote picture") << "x<img src=\"http://127.0.0.1:9/x.png\">y" << "xy";
        QTest::newRow("local pictures") << "<img src='file:///etc/passwd'><IMG SRC=qrc:/a.png><img src=image://p/x>z"
                                        << "z";
        QTest::newRow("link") << "<a href=\"file:///x\">go</a>" << "go";
        // Attributes go even on tags that stay, because a style can fetch a picture and a handler
        // can run code.
        QTest::newRow("attributes on bold") << "<b style=\"background:url(http://h/x.png)\" onclick=x>B</b>"
                                            << "<b>B</b>";
        // A dropped tag leaves no space or line break behind, so the three texts run together.
        QTest::newRow("other tags") << "<font color=red><i>it</i></font><p>para</p><span>s</span>"
                                    << "itparas";
        QTest::newRow("unclosed bold") << "<b>bold" << "<b>bold</b>";
        // The first closing tag has nothing to close, and the second opening one adds nothing
        // while bold is already on. Exactly one balanced pair remains.
        QTest::newRow("stray and nested bold") << "</b><b><b>x</b></b>y" << "<b>x</b>y";
        // Entities are decoded first and the result escaped again, so an escaped img stays visible
        // text and does not turn into a tag.
        QTest::newRow("entities read and escaped") << "Tom &amp; Jerry &lt;img src=x&gt; &#8217; &#x41;"
                                                    << "Tom &amp; Jerry &lt;img src=x&gt; ’ A";
        // 0xD800 is half of a surrogate pair and 1 is a control character, so neither is decoded;
        // their ampersands are escaped like any other.
        QTest::newRow("unknown entity kept as text") << "&bogus; & &#xD800; &#1;" << "&amp;bogus; &amp; &amp;#xD800; &amp;#1;";
        QTest::newRow("lone angle brackets") << "1 < 2 > 0" << "1 &lt; 2 &gt; 0";
        QTest::newRow("tag left open") << "a <img src=http://h/x.png" << "a &lt;img src=http://h/x.png";
        // Comments get no special treatment: everything up to the first closing bracket goes as
        // one tag, and the remaining arrow is escaped as text.
        QTest::newRow("comment") << "<!-- <img src=x> -->ok" << " --&gt;ok";
        QTest::newRow("empty") << "" << "";
    }
    void safe_descriptions()
    {
        QFETCH(QString, html);
        QFETCH(QString, safe);
        QCOMPARE(Catalogue::safe_description(html), safe);
    }

    void long_descriptions_cut()
    {
        const QString safe = Catalogue::safe_description("<b>" + QString(5000, 'x') + "</b>");
        // The limit counts text and not tags. The ellipsis is added on top of it, inside the bold,
        // which is closed afterwards.
        QCOMPARE(safe, "<b>" + QString(Catalogue::MAX_DESCRIPTION_CHARS, 'x') + QChar(0x2026) + "</b>");
        // A cut that would fall inside an emoji comes before it.
        const QString emoji = QStringLiteral("\U0001F427");
        // The emoji takes two UTF-16 units, so the text is one unit too long and a plain cut would
        // keep half of it. The whole emoji is dropped, leaving one character less than the limit.
        const QString cut = Catalogue::safe_description(QString(Catalogue::MAX_DESCRIPTION_CHARS - 1, 'x') + emoji);
        QCOMPARE(cut, QString(Catalogue::MAX_DESCRIPTION_CHARS - 1, 'x') + QChar(0x2026));
        QVERIFY(cut.isValidUtf16());
        // Here the emoji ends exactly at the limit and stays; only the y after it is cut.
        QCOMPARE(Catalogue::safe_description(QString(Catalogue::MAX_DESCRIPTION_CHARS - 2, 'x') + emoji + "y"),
                 QString(Catalogue::MAX_DESCRIPTION_CHARS - 2, 'x') + emoji + QChar(0x2026));
    }

    // Markup is capped as text is (a description of a thousand line breaks would lay out a
    // thousand lines): past the cap tags are dropped and their text stays; bold left open at
    // the cap is still closed.
    void many_tags_dropped()
    {
        const int max = Catalogue::MAX_DESCRIPTION_TAGS;
        // The first breaks use up all the tags allowed. The remaining 1000 - max breaks vanish but
        // their x stays, and the bold at the end arrives too late to be kept.
        QCOMPARE(Catalogue::safe_description(QStringLiteral("x<br>").repeated(1000) + "<b>y</b>"),
                 QStringLiteral("x<br/>").repeated(max) + QString(1000 - max, 'x') + "y");
        // The opening bold takes the last tag allowed. The break and the source's own closing tag
        // are then dropped, so c ends up bold too, and the closing tag is added at the end without
        // regard to the cap.
        QCOMPARE(Catalogue::safe_description(QStringLiteral("<br>").repeated(max - 1) + "<b>a<br>b</b>c"),
                 QStringLiteral("<br/>").repeated(max - 1) + "<b>abc</b>");
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
