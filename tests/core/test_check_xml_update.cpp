/*
 * Runs CheckXMLUpdate against real files and a real HTTP server on loopback, checking which copy
 * of a catalogue wins: the bundle's, the stored one or the server's. A test builds a Fixture, puts
 * files into its folders, starts the server and only then makes the loader, which is given the
 * server's url when constructed. The quick read answers in the same call, while the latest-copy
 * load answers later through xml_ready, so Fixture::latest spins the event loop for it. The copies
 * carry different timestamps or show names, and those tell the assertions which one came back.
 */
#include "core/catalogue/catalogue.h"
#include "core/catalogue/check_xml_update.h"
#include "core/catalogue/language_keys.h"
#include "core/check_connection.h"
#include "platform/http.h"
#include "support/scripted_monitor.h"
#include "support/test_server.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

static QByteArray videos(int timestamp, const QString& show = "Songs")
{
    // The show name goes in unescaped, so a caller must not pass quotes, ampersands or angle
    // brackets. The form without spaces or line breaks matters too: one test compares these bytes
    // with the stored file exactly.
    return QString("<videos><timestamp>%1</timestamp><show name=\"%2\"/></videos>").arg(timestamp).arg(show).toUtf8();
}

// A video list of that timestamp holding `levels` elements nested one in the other (400,000
// levels: 2.8 MB, under the size limit).
static QByteArray deep_videos(int timestamp, int levels)
{
    QByteArray out = QString("<videos><timestamp>%1</timestamp>").arg(timestamp).toUtf8();
    for (int i = 0; i < levels; ++i)
        out += "<a>";
    // Each opened element is closed again, so the document is well formed and only its depth can
    // be the ground for refusing it: three levels give <a><a><a></a></a></a>.
    for (int i = 0; i < levels; ++i)
        out += "</a>";
    return out + "</videos>";
}

// A language catalogue with every key the app reads, less those given.
static QByteArray language(int timestamp, const QStringList& without = {})
{
    QString xml = QString("<language><timestamp>%1</timestamp>").arg(timestamp);
    for (const QString& key : Catalogue::language_keys()) {
        // The timestamp is already written above; without this skip the catalogue would hold two,
        // the second one not a number.
        if (key == u"timestamp" || without.contains(key))
            continue;
        // Both places of %1 take the key, so back_btn becomes <back_btn>text of
        // back_btn</back_btn>. The merge test below searches for exactly that string, so a change
        // of wording here must be made there as well.
        xml += QString("<%1>%2</%1>").arg(key, key == u"season" ? "1" : "text of " + key);
    }
    return (xml + "</language>").toUtf8();
}

// Bundle, storage and server content in temporary folders; the real server on loopback.
struct Fixture {
    Fixture() : files{FileArea(bundle_dir.path(), false), FileArea(storage_dir.path(), true)}, server(server_dir.path())
    {
        // Leaves the connection reported as up before a test body runs. The offline test turns it
        // round with a later report(false) on the same last monitor.
        connection.check_url(QUrl("http://probe.test/"), true);
        monitors.last()->report(true);
    }
    void put(const QTemporaryDir& dir, const QString& relative, const QByteArray& bytes)
    {
        // A failed QVERIFY by default returns from this helper only: the test is marked as failed,
        // but its body carries on without the file.
        QVERIFY(write_file(dir.path(), relative, bytes));
    }
    QByteArray stored(const QString& relative)
    {
        QByteArray out;
        files.storage.read(relative, &out);
        return out;
    }
    CheckXMLUpdate loader(qint64 max_bytes = CheckXMLUpdate::DEFAULT_MAX_BYTES)
    {
        // The loader is built straight into the caller's variable, because a QObject can be
        // neither copied nor moved; keep this a single return expression. Callers declare it after
        // the Fixture, so it is destroyed before the services it was given.
        return CheckXMLUpdate({files, connection, http, server.url(), max_bytes});
    }
    // Runs one latest-copy load and returns its result.
    QDomDocument latest(CheckXMLUpdate& l, const QString& relative)
    {
        // The spy has to exist before the load starts, or an early signal would go uncounted. The
        // count is looked at before waiting because wait() answers only to a new signal and would
        // otherwise sit out its full 20 seconds.
        QSignalSpy ready(&l, &CheckXMLUpdate::xml_ready);
        l.loadLatestXML(server.url(relative).toString());
        if (!ready.count() && !ready.wait(20000))
            qWarning("no xml_ready");
        QTest::qWait(50); // a second report would show here
        // This warning does not stop the helper, but init() makes warnings that mention xml_ready
        // fail the test. Keep that word in both messages, or a missing or doubled report would
        // pass unnoticed.
        if (ready.count() != 1)
            qWarning("xml_ready reported %d times", int(ready.count()));
        return l.latest_xml;
    }
    // The order of the members counts: the folders come first because files and server take their
    // paths, and monitors comes before connection, which takes its factory. Destruction runs the
    // other way, so the folders are removed last.
    QTemporaryDir bundle_dir, storage_dir, server_dir;
    Files files;
    TestServer server;
    ScriptedMonitors monitors;
    CheckConnection connection{monitors.factory()};
    Http http{5000};
};

class TestCheckXMLUpdate : public QObject {
    Q_OBJECT
private slots:
    // Qt Test forgets this setting after each test function, so it is set here, before every test
    // and data row, and not once for the class.
    void init() { QTest::failOnWarning(QRegularExpression("xml_ready")); }

    // The bundle's 50 loses to the stored 43: the quick read goes by place and does not pick the
    // higher timestamp.
    void quick_read_prefers_storage_over_a_newer_bundle()
    {
        Fixture f;
        f.put(f.bundle_dir, "xml/en-vod.xml", videos(50, "bundle"));
        f.put(f.storage_dir, "xml/en-vod.xml", videos(43, "storage"));
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        const QDomDocument doc = l.quickLoadXML(f.server.url("xml/en-vod.xml").toString());
        QCOMPARE(Catalogue::attribute(Catalogue::rows(doc, "show").value(0), "name"), QString("storage"));
        QCOMPARE(l.relative_path(f.server.url("xml/en-vod.xml").toString()), QString("xml/en-vod.xml"));
        QCOMPARE(l.relative_path("xml/a.xml"), QString("xml/a.xml")); // used whole
    }

    void newer_server_copy_is_stored_and_returned()
    {
        Fixture f;
        f.put(f.bundle_dir, "xml/en-vod.xml", videos(42, "old"));
        f.put(f.server_dir, "xml/en-vod.xml", "<?xml version=\"1.0\"?>\n<!-- c -->\n" + videos(43, "new"));
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        const QDomDocument doc = f.latest(l, "xml/en-vod.xml");
        QCOMPARE(Catalogue::timestamp(doc), 43);
        // The comparison is byte for byte, so what is stored is the root element written out again
        // and not the reply as it came.
        QCOMPARE(f.stored("xml/en-vod.xml"), videos(43, "new")); // no declaration, no comment
        QCOMPARE(Catalogue::timestamp(l.quickLoadXML(f.server.url("xml/en-vod.xml").toString())), 43);
    }

    // Each of these leaves the local copy in place and returns it.
    void local_copy_kept_data()
    {
        QTest::addColumn<QByteArray>("served"); // empty: nothing served (404)
        QTest::addColumn<qint64>("max_bytes");
        QTest::newRow("equal timestamp") << videos(42, "same") << CheckXMLUpdate::DEFAULT_MAX_BYTES;
        QTest::newRow("older") << videos(41) << CheckXMLUpdate::DEFAULT_MAX_BYTES;
        QTest::newRow("not xml") << QByteArray("<html><body>oops") << CheckXMLUpdate::DEFAULT_MAX_BYTES;
        QTest::newRow("missing on server") << QByteArray() << CheckXMLUpdate::DEFAULT_MAX_BYTES;
        QTest::newRow("wrong root") << QByteArray("<games><timestamp>99</timestamp></games>")
                                    << CheckXMLUpdate::DEFAULT_MAX_BYTES;
        // The padding is legal after the root and 99 is newer than 42, so size alone decides:
        // about 4,060 bytes against a limit of 1,000. Without the spaces the reply would be some
        // 60 bytes and pass.
        QTest::newRow("over the size limit") << videos(99) + QByteArray(4000, ' ') << qint64(1000);
    }
    void local_copy_kept()
    {
        QFETCH(QByteArray, served);
        QFETCH(qint64, max_bytes);
        Fixture f;
        f.put(f.bundle_dir, "xml/en-vod.xml", videos(42, "local"));
        if (!served.isEmpty())
            f.put(f.server_dir, "xml/en-vod.xml", served);
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader(max_bytes);
        const QDomDocument doc = f.latest(l, "xml/en-vod.xml");
        QCOMPARE(Catalogue::attribute(Catalogue::rows(doc, "show").value(0), "name"), QString("local"));
        // Keeping the local copy must not copy the bundle's file into storage either.
        QVERIFY(!f.files.storage.exists("xml/en-vod.xml"));
    }

    void offline_reports_once_from_the_event_loop()
    {
        Fixture f;
        f.monitors.last()->report(false);
        f.put(f.bundle_dir, "xml/en-vod.xml", videos(42));
        f.put(f.server_dir, "xml/en-vod.xml", videos(43));
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        QSignalSpy ready(&l, &CheckXMLUpdate::xml_ready);
        l.loadLatestXML(f.server.url("xml/en-vod.xml").toString());
        // Nothing may be reported inside the call itself, even though no request is needed
        // offline. This is why the test uses its own spy: latest() would not show when the signal
        // came.
        QCOMPARE(ready.count(), 0);
        QVERIFY(ready.wait(5000));
        QCOMPARE(Catalogue::timestamp(l.latest_xml), 42);
        QTest::qWait(100);
        QCOMPARE(ready.count(), 1);
        QVERIFY(f.server.log().filter("GET /xml/").isEmpty());
    }

    void no_local_copy_reads_as_empty_version_zero()
    {
        Fixture f;
        f.put(f.server_dir, "xml/promo_en.xml", "<promos><timestamp>1</timestamp></promos>");
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        QVERIFY(l.quickLoadXML(f.server.url("xml/promo_en.xml").toString()).isNull());
        QCOMPARE(Catalogue::timestamp(f.latest(l, "xml/promo_en.xml")), 1);
        QVERIFY(f.files.storage.exists("xml/promo_en.xml"));
    }

    void unknown_name_must_keep_the_local_root()
    {
        Fixture f;
        f.put(f.bundle_dir, "xml/extra.xml", "<extras><timestamp>1</timestamp></extras>");
        f.put(f.server_dir, "xml/extra.xml", "<videos><timestamp>5</timestamp></videos>");
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        QCOMPARE(Catalogue::timestamp(f.latest(l, "xml/extra.xml")), 1);
        // The same loader is used again, so a refused reply must not block a later good one. Only
        // the root differs between the two replies; both carry timestamp 5.
        f.put(f.server_dir, "xml/extra.xml", "<extras><timestamp>5</timestamp></extras>");
        QCOMPARE(Catalogue::timestamp(f.latest(l, "xml/extra.xml")), 5);
    }

    void failed_write_keeps_the_old_copy()
    {
        Fixture f;
        f.put(f.bundle_dir, "xml/en-vod.xml", videos(42, "old"));
        f.put(f.server_dir, "xml/en-vod.xml", videos(43, "new"));
        // A folder where the stored copy would go: the write fails, even as root.
        QVERIFY(QDir(f.storage_dir.path()).mkpath("xml/en-vod.xml"));
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        TraceCapture traces;
        const QDomDocument doc = f.latest(l, "xml/en-vod.xml");
        QCOMPARE(Catalogue::attribute(Catalogue::rows(doc, "show").value(0), "name"), QString("old"));
        QVERIFY(traces.contains("catalogue not stored, keeping the local copy: xml/en-vod.xml"));
        QCOMPARE(Catalogue::timestamp(l.quickLoadXML(f.server.url("xml/en-vod.xml").toString())), 42);
    }

    // A reply nested too deep is refused without a crash or a long wait; the local copy stays.
    void deep_reply_refused_data()
    {
        QTest::addColumn<int>("levels");
        QTest::newRow("40,000 levels") << 40000;
        QTest::newRow("400,000 levels") << 400000;
    }
    void deep_reply_refused()
    {
        QFETCH(int, levels);
        Fixture f;
        f.put(f.bundle_dir, "xml/en-vod.xml", videos(42, "local"));
        // Timestamp 43 beats the local 42, so the reply would be taken but for its depth. The
        // 20-second wait in latest() is what bounds the time a refusal may take.
        f.put(f.server_dir, "xml/en-vod.xml", deep_videos(43, levels));
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        TraceCapture traces;
        const QDomDocument doc = f.latest(l, "xml/en-vod.xml");
        QCOMPARE(Catalogue::attribute(Catalogue::rows(doc, "show").value(0), "name"), QString("local"));
        QVERIFY(!f.files.storage.exists("xml/en-vod.xml"));
        QVERIFY(traces.contains("catalogue fetch unreadable xml/en-vod.xml: elements nested deeper than 8"));
    }

    // A newer language catalogue is taken only with every key the app reads.
    void language_reply_needs_every_key_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("taken");
        QTest::newRow("every key") << language(3) << true;
        QTest::newRow("one key missing") << language(3, {"no_connection_again"}) << false;
        QTest::newRow("no season") << language(3, {"season"}) << false;
        QTest::newRow("the right root and no keys") << QByteArray("<language><timestamp>3</timestamp></language>") << false;
    }
    void language_reply_needs_every_key()
    {
        QFETCH(QByteArray, served);
        QFETCH(bool, taken);
        Fixture f;
        f.put(f.bundle_dir, "xml/language_cy.xml", language(2));
        f.put(f.server_dir, "xml/language_cy.xml", served);
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        QCOMPARE(Catalogue::timestamp(f.latest(l, "xml/language_cy.xml")), taken ? 3 : 2);
        QCOMPARE(f.files.storage.exists("xml/language_cy.xml"), taken);
    }

    // A stored copy that could not be stored today gives way to the bundle's, at once.
    void unusable_stored_copy_gives_way_to_the_bundle_data()
    {
        // The stored copies all carry 50 against the bundle's 42, so a result of 42 shows that
        // they were turned down for their content and not their age.
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("bundled");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("20,000 levels") << "xml/en-vod.xml" << videos(42) << deep_videos(50, 20000);
        QTest::newRow("language missing keys") << "xml/language_en.xml" << language(42)
                                               << language(50, {"back_btn", "ok_txt"});
        QTest::newRow("language of 81 bytes") << "xml/language_en.xml" << language(42)
                                              << QByteArray("<language><timestamp>50</timestamp></language>");
    }
    void unusable_stored_copy_gives_way_to_the_bundle()
    {
        QFETCH(QString, relative);
        QFETCH(QByteArray, bundled);
        QFETCH(QByteArray, stored);
        Fixture f;
        f.put(f.bundle_dir, relative, bundled);
        f.put(f.storage_dir, relative, stored);
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        TraceCapture traces;
        QCOMPARE(Catalogue::timestamp(l.quickLoadXML(f.server.url(relative).toString())), 42);
        QVERIFY(!traces.lines.filter("stored catalogue not used " + relative).isEmpty());
    }

    // A stored language copy without the texts the app gained since (the controls' names) is
    // still taken, and those texts come from the bundle's copy; its own texts stay its own.
    void stored_language_copy_gains_the_bundles_new_texts()
    {
        Fixture f;
        QByteArray bundled = language(42);
        // home_name must stay out of Catalogue::language_keys(): if language() wrote it, the
        // stored copy would have its own text and nothing would come from the bundle. The extra
        // back_btn is bait, which a merge that ignores existing keys would add.
        bundled.replace("</language>", "<home_name>Hafan</home_name><back_btn>not this one</back_btn></language>");
        QByteArray stored = language(50);
        stored.replace("<back_btn>text of back_btn</back_btn>", "<back_btn>Nôl</back_btn>");
        f.put(f.bundle_dir, "xml/language_cy.xml", bundled);
        f.put(f.storage_dir, "xml/language_cy.xml", stored);
        f.put(f.storage_dir, "xml/promo_cy.xml", "<promos><timestamp>50</timestamp></promos>");
        f.put(f.bundle_dir, "xml/promo_cy.xml", "<promos><timestamp>1</timestamp><extra/></promos>");
        QVERIFY(f.server.start());
        CheckXMLUpdate l = f.loader();
        const QDomDocument doc = l.quickLoadXML(f.server.url("xml/language_cy.xml").toString());
        QCOMPARE(Catalogue::timestamp(doc), 50);
        QCOMPARE(Catalogue::text(doc, "home_name"), QString("Hafan"));
        QCOMPARE(Catalogue::text(doc, "back_btn"), QString("Nôl"));
        QCOMPARE(doc.elementsByTagName("back_btn").size(), 1);
        // Other catalogues are taken as they are.
        const QDomDocument promos = l.quickLoadXML(f.server.url("xml/promo_cy.xml").toString());
        QCOMPARE(Catalogue::timestamp(promos), 50);
        QVERIFY(promos.elementsByTagName("extra").isEmpty());
    }
};

// The tests need an event loop for signals and sockets but no window, so a core application is
// enough. The moc include must stay below the class, as Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestCheckXMLUpdate)
#include "test_check_xml_update.moc"
