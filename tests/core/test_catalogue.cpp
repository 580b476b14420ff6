/*
 * Checks the static helpers of Catalogue that read, store and name documents. XML goes through
 * parse into a QDomDocument, is read by element and attribute name, and returns to bytes through
 * serialise, whose output must parse to the same content. Missing or broken input reads as empty,
 * null or zero, so a caller need not test for it first.
 */
#include "core/catalogue/catalogue.h"

#include <QtTest>

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Space around the number is ignored, but the rest must be a number as a whole: "3a" gives 0,
    // not 3. A caller therefore cannot tell an unreadable text from a real 0.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << 42;
        QTest::newRow("spaces") << " 7\n" << 7;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("words") << "soon" << 0;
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
        // One sits inside a group and Two directly under the root, so rows() has to search the
        // whole tree. The second video_link, inside extra, is there to be ignored by field().
        const QDomDocument doc = Catalogue::parse(
            "<videos><timestamp>42</timestamp><group><show name=\"One\"><video><video_link>/video/a.mp4</video_link>"
            "<extra><video_link>nested</video_link></extra></video></show></group>"
            "<show name=\"Two\"><video/><video/></show></videos>");
        QCOMPARE(Catalogue::timestamp(doc), 42);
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

    // Broken XML gives a null document, and the readers must accept it: the timestamp is 0 and the
    // list of rows is empty.
    void empty_document_reads_as_version_zero()
    {
        const QDomDocument none = Catalogue::parse("not xml <");
        QVERIFY(none.isNull());
        QCOMPARE(Catalogue::timestamp(none), 0);
        QVERIFY(Catalogue::rows(none, "version").isEmpty());
    }

    void serialise_keeps_content_and_drops_the_rest()
    {
        // The input mixes what must go (declaration, comment, processing instruction, line breaks
        // between elements) with what must stay, such as the space at the end of update_games and
        // the curly apostrophe.
        const QByteArray server =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- made by hand -->\n<language>\n"
            "  <timestamp>3</timestamp>\n  <update_games>llwytho gemau... </update_games>\n"
            "  <desc><![CDATA[<b>Helo</b> & croeso]]></desc>\n  <?note skip?>\n"
            "  <no_connection_txt>Methu cysylltu gyda’r we</no_connection_txt>\n"
            "  <v xml=\"a&amp;b\" timestamp=\"2\"/>\n</language>\n";
        const QByteArray stored = Catalogue::serialise(Catalogue::parse(server));
        // CDATA comes back as escaped text, and the attributes stand in name order, timestamp
        // before xml, although the input has them the other way round.
        QCOMPARE(stored, QByteArray("<language><timestamp>3</timestamp><update_games>llwytho gemau... </update_games>"
                                    "<desc>&lt;b&gt;Helo&lt;/b&gt; &amp; croeso</desc>"
                                    "<no_connection_txt>Methu cysylltu gyda’r we</no_connection_txt>"
                                    "<v timestamp=\"2\" xml=\"a&amp;b\"/></language>"));
        // Reads back unchanged.
        const QDomDocument again = Catalogue::parse(stored);
        QCOMPARE(Catalogue::text(again, "desc"), QString("<b>Helo</b> & croeso"));
        QCOMPARE(Catalogue::text(again, "update_games"), QString("llwytho gemau... "));
        // Storing what was read from storage gives the same bytes, so repeated saving does not
        // change the text.
        QCOMPARE(Catalogue::serialise(again), stored);
    }

    void text_of_spaces_only_survives_storing()
    {
        // QDomDocument by default drops text made only of spaces. Storing must not lose this
        // single space, even though the stored form goes through the parser again.
        const QDomDocument doc = Catalogue::parse("<language><password_default><![CDATA[ ]]></password_default></language>");
        QCOMPARE(Catalogue::text(doc, "password_default"), QString(" "));
        const QDomDocument again = Catalogue::parse(Catalogue::serialise(doc));
        QCOMPARE(Catalogue::text(again, "password_default"), QString(" "));
    }

    // Letters, hyphen and underscore pass. Separators and dots fail because in a path
    // "../settings" would climb out of its folder and "img/x" would enter another.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("video list") << "en-vod" << true;
        QTest::newRow("underscore") << "game_cy" << true;
        QTest::newRow("parent") << "../settings" << false;
        QTest::newRow("folder") << "img/x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dot") << "a.b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space") << "game cy" << false;
        // Percent-decoding would turn this into two dots.
        QTest::newRow("encoded") << "%2e%2e" << false;
        // In many pattern languages a closing $ also matches just before a final newline, so a
        // check written that way would let this name through.
        QTest::newRow("newline") << "game_cy\n" << false;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(Catalogue::is_plain_name(name), plain);
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
