/*
 * Runs the start-up sequence from the shell's entry to the home screen, with screens that write
 * their calls to a journal instead of drawing. Each test builds its own Fixture, lays out
 * catalogues in the bundle, storage or server directory, calls start() and then plays the user,
 * the connection and the clock. Pauses and waits pass only when a test advances the manual clock,
 * while HTTP replies arrive in real time. A test therefore waits for a trace line, request or file
 * before it moves the clock on. Outcomes are read from the journal, the traces, the request log
 * and the storage directory.
 */
#include "controls/language_box.h"
#include "controls/update_message_box.h"
#include "core/catalogue/catalogue.h"
#include "platform/http.h"
#include "platform/lifecycle.h"
#include "platform/manual_clock.h"
#include "platform/stage.h"
#include "shell/startup_sequence.h"
#include "support/disk_syncs.h"
#include "support/journal_screen.h"
#include "support/fault_peer.h"
#include "support/scripted_monitor.h"
#include "support/test_server.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace ScreenConstants;

// The texts differ by language so that a test can tell which catalogue was loaded: "Hello" turns
// up in the journal as "screen_intro.setup_text:en:Hello", "Helo" as the cy line.
static QByteArray language(const QString& code, int timestamp)
{
    // A code other than "en" gets the Welsh texts.
    const bool en = code == "en";
    // The first arg() fills %1 and leaves %2 to %5, which the four-string arg() then fills in
    // order in a single pass.
    return QString("<language><timestamp>%1</timestamp><season>1</season><hello>%2</hello>"
                   "<update_title>%3</update_title><update_msg/>"
                   "<update_video>%4</update_video><update_story>%5</update_story></language>")
        .arg(timestamp)
        .arg(en ? "Hello" : "Helo", en ? "Updating" : "Diweddaru", en ? "updating videos..." : "llwytho fideo...",
             en ? "updating story..." : "llwytho stori...")
        .toUtf8();
}

// A shell, its start-up, the bundle, storage and the real server; time on the manual clock,
// the monitor scripted.
struct Fixture {
    // Members are initialised in the order they are declared, not in the order written here. The
    // shell takes global, lifecycle and the journal, so those must stay declared above it.
    Fixture()
        : files{FileArea(bundle_dir.path(), false), FileArea(storage_dir.path(), true)},
          server(server_dir.path()),
          global(monitors.factory()),
          shell(Main::Services{global, lifecycle, nullptr, "", JournalScreen::factory(journal),
                               GlobalObject::Setup{storage_dir.path(), "Android", QUrl(), QUrl()}})
    {
        // The local copies the version lists are compared with: en-vod stands at 42 and story_en
        // at 0. A server row for en-vod at 42 is thus nothing new, while 43 is fetched.
        put(bundle_dir, "xml/language_en.xml", language("en", 0));
        put(bundle_dir, "xml/language_cy.xml", language("cy", 0));
        put(bundle_dir, "xml/en-vod.xml", "<videos><timestamp>42</timestamp></videos>");
        put(bundle_dir, "xml/story_en.xml", "<storys><timestamp>0</timestamp></storys>");
        put(bundle_dir, "xml/versions.xml", "<versions><version xml=\"en-vod\" timestamp=\"42\"/></versions>");
    }
    // QVERIFY returns only from the function it stands in. A failed write marks the test as
    // failed, but the caller carries on.
    void put(const QTemporaryDir& dir, const QString& relative, const QByteArray& bytes)
    {
        QVERIFY(write_file(dir.path(), relative, bytes));
    }
    // Call it before start(). With a language stored, the start-up goes straight to the update
    // box; without one it first asks with the language box.
    void store_language(const QString& code)
    {
        KeyValueStore s(storage_dir.path(), GlobalObject::SETTINGS_STORE);
        s.set("language", code);
        QVERIFY(s.flush());
    }
    // Starts the shell's entry with the start-up sequence, against the real server unless
    // another content address is given.
    void start(QUrl kelpo = QUrl())
    {
        // The real server is started only when no address is given, so a test that brings its own
        // peer leaves it idle and its log empty.
        if (kelpo.isEmpty()) {
            QVERIFY(server.start());
            kelpo = server.url();
        }
        // The sequence must exist before init(), whose callback starts it, and the teardown is
        // registered first so that it is in place from the first step. The lambdas keep this, so a
        // Fixture must stay where it was built.
        startup = std::make_unique<StartupSequence>(
            StartupSequence::Services{shell, global, clock, stage, files, http, kelpo});
        shell.set_startup_teardown([this] { startup->teardown(); });
        shell.init([this](Main&) { startup->start(); });
    }
    // The monitor made last. Tests ask for it only after start() or a check_url() call.
    ScriptedMonitor* monitor() { return monitors.last(); }
    // Null before start(), and also while the language box is up or once home has opened.
    UpdateMessageBox* update_box() { return startup ? startup->update_box() : nullptr; }
    // Log lines read like "GET /xml/versions.xml 200", so the anchored pattern keeps catalogue
    // requests and drops the rest. Their order shows the order of fetching.
    QStringList catalogue_gets() { return server.log().filter(QRegularExpression("^GET /xml/")); }

    // Declaration order matters from here on: directories come before the files and server that
    // use their paths, and startup comes last so that it is destroyed before the shell, clock and
    // stage it was given.
    QTemporaryDir bundle_dir, storage_dir, server_dir;
    Files files;
    TestServer server;
    ManualClock clock;
    Stage stage;
    Http http{5000};
    ScriptedMonitors monitors;
    GlobalObject global;
    ManualLifecycle lifecycle;
    QStringList journal;
    Main shell;
    std::unique_ptr<StartupSequence> startup;
};

class TestStartupSequence : public QObject {
    Q_OBJECT
private slots:
    // No language is stored and the monitor never reports, so the start-up has to run on the
    // user's choice and the clock alone.
    void first_start_offline()
    {
        Fixture f;
        f.start();
        auto* box = qobject_cast<LanguageBox*>(f.shell.lang_msg());
        QVERIFY(box);
        QVERIFY(box->shown());
        QCOMPARE(box->cy_btn()->btn_txt(), QString("Cymraeg"));
        QCOMPARE(box->en_btn()->btn_txt(), QString("English"));
        QVERIFY(!f.update_box());
        f.clock.advance(60000); // waits without limit
        QVERIFY(f.shell.lang_msg());

        box->en_btn()->click();
        QCOMPARE(f.global.language(), QString("en"));
        QVERIFY(!f.shell.lang_msg());
        // The box object exists as soon as the language is chosen, but the shell gets it only
        // after the delay. That is why update_box() and shell.update_msg() are checked separately.
        QVERIFY(f.update_box());
        QCOMPARE(f.update_box()->msg_title(), QString("Updating"));
        QVERIFY(f.stage.keep_awake());
        QVERIFY(f.journal.isEmpty());
        // Drawn once it has been up a moment.
        f.clock.advance(StartupSequence::UPDATE_BOX_DELAY_MS - 1);
        QVERIFY(!f.shell.update_msg());
        f.clock.advance(1);
        QCOMPARE(f.shell.update_msg(), f.update_box());

        // UPDATE_BOX_DELAY_MS has already passed, so this step brings the time since the choice to
        // CONNECTION_WAIT_MS - 1. The next single millisecond ends the wait.
        f.clock.advance(StartupSequence::CONNECTION_WAIT_MS - StartupSequence::UPDATE_BOX_DELAY_MS - 1);
        QVERIFY(f.journal.isEmpty());
        f.clock.advance(1);
        QCOMPARE(f.journal, (QStringList{"screen_intro.setup_text:en:Hello", "screen_intro.init"}));
        QVERIFY(!f.update_box());
        QVERIFY(!f.shell.update_msg());
        QVERIFY(!f.stage.keep_awake());
        QVERIFY(f.catalogue_gets().isEmpty());
    }

    // The answer is in before start(), so home must open within start() itself, with no clock step
    // and no further report.
    void monitor_already_reported_goes_on_at_once()
    {
        Fixture f;
        f.store_language("cy");
        f.global.connection()->check_url(QUrl("http://probe.test/"), true);
        f.monitor()->report(false);
        f.start(); // init restarts the app-wide check; its last answer stands until the next report
        QVERIFY(f.global.connection()->ready());
        // value(0) gives an empty string for an empty journal, so a screen that never opened fails
        // the comparison rather than indexing out of range.
        QCOMPARE(f.journal.value(0), QString("screen_intro.setup_text:cy:Helo"));
    }

    void lost_connection_ends_the_wait_early()
    {
        Fixture f;
        f.store_language("cy");
        f.start();
        QVERIFY(!f.shell.lang_msg());
        QCOMPARE(f.update_box()->msg_title(), QString("Diweddaru"));
        f.monitor()->report(false);
        QCOMPARE(f.shell.current_slug(), SCREEN_INTRO);
        // Runs past the end of the wait that was cut short, to show that it does not open home a
        // second time.
        f.clock.advance(StartupSequence::CONNECTION_WAIT_MS);
        QVERIFY(!f.shell.update_msg()); // settled at once: never drawn
        QCOMPARE(f.journal.count("screen_intro.init"), 1);
    }

    void nothing_newer_opens_home_after_the_version_list()
    {
        Fixture f;
        f.store_language("en");
        // The row equals the bundled en-vod timestamp, 42, and equal counts as up to date.
        f.put(f.server_dir, "xml/versions.xml",
              "<versions><timestamp>1</timestamp><version xml=\"en-vod\" timestamp=\"42\"/></versions>");
        f.start();
        f.monitor()->report(true);
        QTRY_COMPARE_WITH_TIMEOUT(f.shell.current_slug(), SCREEN_INTRO, 10000);
        QVERIFY(f.startup->update_list().isEmpty());
        QCOMPARE(f.catalogue_gets().size(), 1);
        QVERIFY(f.catalogue_gets().first().startsWith("GET /xml/versions.xml 200"));
        QVERIFY(!f.update_box());
    }

    // The catalogues as they ship, in the bundle and on the server: nothing to fetch.
    void shipped_content_online_fetches_only_the_version_list()
    {
        Fixture f;
        f.store_language("cy");
        // PIB_DATA_DIR has to be defined as a string literal, since it is joined to "/xml" at
        // compile time.
        const QDir shipped(PIB_DATA_DIR "/xml");
        for (const QString& name : shipped.entryList({"*.xml"}, QDir::Files)) {
            QFile file(shipped.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            f.put(f.bundle_dir, "xml/" + name, bytes);
            f.put(f.server_dir, "xml/" + name, bytes);
        }
        f.start();
        f.monitor()->report(true);
        QTRY_COMPARE_WITH_TIMEOUT(f.shell.current_slug(), SCREEN_INTRO, 10000);
        QVERIFY2(f.startup->update_list().isEmpty(), qPrintable(f.startup->update_list().join(' ')));
        QCOMPARE(f.catalogue_gets().size(), 1);
        QVERIFY(f.catalogue_gets().first().startsWith("GET /xml/versions.xml 200"));
        // With nothing to update, the fetched version list is not stored either. It is kept when
        // newer catalogues were fetched, as the next test shows.
        QVERIFY(!f.files.storage.exists("xml/versions.xml"));
    }

    void newer_catalogues_fetched_last_row_first()
    {
        Fixture f;
        f.store_language("en");
        // Against the local copies, en-vod is newer (43 over 42) and so is story_en (2 over 0).
        // game_en has no local copy but stands at 0, so it is left out.
        f.put(f.server_dir, "xml/versions.xml",
              "<versions><timestamp>1</timestamp><version xml=\"en-vod\" timestamp=\"43\"/>"
              "<version xml=\"game_en\" timestamp=\"0\"/><version xml=\"story_en\" timestamp=\"2\"/></versions>");
        f.put(f.server_dir, "xml/en-vod.xml", "<videos><timestamp>43</timestamp></videos>");
        f.put(f.server_dir, "xml/story_en.xml", "<storys><timestamp>2</timestamp></storys>");
        TraceCapture traces;
        f.start();
        f.monitor()->report(true);

        // The pause begins once the catalogue is dealt with, so the clock must not move before
        // this trace. Time advanced earlier would not count towards the pause.
        QTRY_VERIFY_WITH_TIMEOUT(!traces.lines.filter("updated: story_en").isEmpty(), 10000);
        QVERIFY(f.files.storage.exists("xml/story_en.xml"));
        QVERIFY(traces.contains("update_list: en-vod,story_en"));
        QCOMPARE(f.update_box()->msg_txt2(), QString("updating story..."));
        // The next fetch waits for the pause.
        QTest::qWait(200);
        // The version list and story_en. The real-time wait before this gives a request sent too
        // early the chance to reach the log.
        QCOMPARE(f.catalogue_gets().size(), 2);
        f.clock.advance(StartupSequence::UPDATE_PAUSE_MS - 1);
        QTest::qWait(100);
        QCOMPARE(f.catalogue_gets().size(), 2);
        f.clock.advance(1);
        // The text changes when the next fetch begins, not when the previous one ends.
        QCOMPARE(f.update_box()->msg_txt2(), QString("updating videos..."));
        QTRY_VERIFY_WITH_TIMEOUT(!traces.lines.filter("updated: en-vod").isEmpty(), 10000);
        QVERIFY(f.files.storage.exists("xml/en-vod.xml"));
        // The last catalogue is followed by a pause too, so home is not open yet.
        QVERIFY(f.shell.current_slug().isEmpty());
        f.clock.advance(StartupSequence::UPDATE_PAUSE_MS);
        QCOMPARE(f.shell.current_slug(), SCREEN_INTRO);
        const QStringList gets = f.catalogue_gets();
        QCOMPARE(gets.size(), 3);
        QVERIFY(gets[1].startsWith("GET /xml/story_en.xml 200"));
        QVERIFY(gets[2].startsWith("GET /xml/en-vod.xml 200"));
        QVERIFY(f.files.storage.exists("xml/versions.xml"));
        QVERIFY(!f.stage.keep_awake());
    }

    // A busy disk never freezes the update box: the newer catalogues are stored, each write
    // synced to the disk, off the UI thread.
    void stores_sync_off_the_ui_thread()
    {
        Fixture f;
        f.store_language("en");
        f.put(f.server_dir, "xml/versions.xml",
              "<versions><timestamp>1</timestamp><version xml=\"en-vod\" timestamp=\"43\"/></versions>");
        f.put(f.server_dir, "xml/en-vod.xml", "<videos><timestamp>43</timestamp></videos>");
        TraceCapture traces;
        // The counts are shared by the whole process. Resetting after store_language() also leaves
        // out that flush, which runs on this thread.
        DiskSyncs::reset();
        f.start();
        f.monitor()->report(true);
        QTRY_VERIFY_WITH_TIMEOUT(!traces.lines.filter("updated: en-vod").isEmpty(), 10000);
        f.clock.advance(StartupSequence::UPDATE_PAUSE_MS);
        QCOMPARE(f.shell.current_slug(), SCREEN_INTRO);
        QVERIFY(f.files.storage.exists("xml/versions.xml") && f.files.storage.exists("xml/en-vod.xml"));
        QCOMPARE(DiskSyncs::on_ui_thread(), 0);
        // At least two writes: en-vod.xml and versions.xml.
        QVERIFY(DiskSyncs::elsewhere() >= 2);
    }

    // Three rows are skipped, two for a slash in the name and one for an empty name. promo_en has
    // no local copy and stands at 1, so it is fetched.
    void unsafe_names_skipped_and_missing_local_copies_fetched()
    {
        Fixture f;
        f.store_language("en");
        f.put(f.server_dir, "xml/versions.xml",
              "<versions><timestamp>1</timestamp><version xml=\"../pibapp_settings\" timestamp=\"9\"/>"
              "<version xml=\"promo_en\" timestamp=\"1\"/><version xml=\"img/x\" timestamp=\"9\"/>"
              "<version xml=\"\" timestamp=\"9\"/></versions>");
        f.put(f.server_dir, "xml/promo_en.xml", "<promos><timestamp>1</timestamp></promos>");
        TraceCapture traces;
        f.start();
        f.monitor()->report(true);
        QTRY_VERIFY_WITH_TIMEOUT(traces.contains("update_list: promo_en"), 10000);
        QCOMPARE(traces.lines.filter("update_list: skipped").size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!traces.lines.filter("updated: promo_en").isEmpty(), 10000);
        QVERIFY(f.files.storage.exists("xml/promo_en.xml"));
        f.clock.advance(StartupSequence::UPDATE_PAUSE_MS);
        QCOMPARE(f.shell.current_slug(), SCREEN_INTRO);
        QCOMPARE(f.catalogue_gets().size(), 2);
    }

    // Hostile catalogues do not stop the start: a promo list 40,000 levels deep and a language
    // catalogue of the right root and no keys are refused, and the home screen comes with the
    // local copies.
    void hostile_catalogues_refused_on_the_way_home()
    {
        Fixture f;
        f.store_language("en");
        f.put(f.server_dir, "xml/versions.xml",
              "<versions><timestamp>1</timestamp><version xml=\"promo_en\" timestamp=\"1\"/>"
              "<version xml=\"language_en\" timestamp=\"5\"/></versions>");
        // The nesting is balanced and the root and timestamp are in order, so only the depth sets
        // this list apart.
        QByteArray deep = "<promos><timestamp>1</timestamp>";
        for (int i = 0; i < 40000; ++i)
            deep += "<promo>";
        for (int i = 0; i < 40000; ++i)
            deep += "</promo>";
        f.put(f.server_dir, "xml/promo_en.xml", deep + "</promos>");
        f.put(f.server_dir, "xml/language_en.xml", "<language><timestamp>5</timestamp></language>");
        TraceCapture traces;
        f.start();
        f.monitor()->report(true);
        // The names run in fetch order, the last row first. A refused catalogue gets its
        // "updated:" trace and its pause like a stored one, so each needs its own clock step.
        for (const QString name : {"language_en", "promo_en"}) {
            QTRY_VERIFY_WITH_TIMEOUT(!traces.lines.filter("updated: " + name).isEmpty(), 10000);
            f.clock.advance(StartupSequence::UPDATE_PAUSE_MS);
        }
        QCOMPARE(f.shell.current_slug(), SCREEN_INTRO);
        QCOMPARE(f.catalogue_gets().size(), 3);
        QVERIFY(!f.files.storage.exists("xml/promo_en.xml"));
        QVERIFY(!f.files.storage.exists("xml/language_en.xml"));
        // "Hello" can only come from the bundled catalogue, as the served one has no such key.
        QCOMPARE(f.journal.value(0), QString("screen_intro.setup_text:en:Hello"));
    }

    // A version list cannot make the app keep any number of catalogues it does not know.
    void unknown_catalogues_capped()
    {
        // The two stored catalogues already take two places under the cap, even old_2, which the
        // version list does not name. en-vod is known and takes none.
        Fixture f;
        f.store_language("en");
        f.put(f.storage_dir, "xml/old_1.xml", "<extra><timestamp>1</timestamp></extra>");
        f.put(f.storage_dir, "xml/old_2.xml", "<extra><timestamp>1</timestamp></extra>");
        // Each extra name is listed twice, to show that a repeated row is queued once but that a
        // row over the cap is skipped each time it appears.
        QString rows = "<version xml=\"old_1\" timestamp=\"2\"/><version xml=\"en-vod\" timestamp=\"43\"/>";
        for (int i = 1; i <= 12; ++i)
            rows += QString("<version xml=\"extra_%1\" timestamp=\"1\"/><version xml=\"extra_%1\" timestamp=\"1\"/>").arg(i);
        f.put(f.server_dir, "xml/versions.xml", ("<versions><timestamp>1</timestamp>" + rows + "</versions>").toUtf8());
        TraceCapture traces;
        f.start();
        f.monitor()->report(true);
        // The sums below hold for a cap from 2 to 14. Were it 10, extra_1 to extra_8 would be
        // queued, and the other four names, listed twice, would give 8 skips.
        const int cap = StartupSequence::MAX_UNKNOWN_CATALOGUES;
        QStringList expected{"old_1", "en-vod"};
        for (int i = 1; i <= cap - 2; ++i)
            expected << QString("extra_%1").arg(i);
        QTRY_VERIFY_WITH_TIMEOUT(traces.contains("update_list: " + expected.join(',')), 10000);
        QCOMPARE(traces.lines.filter("update_list: skipped unknown catalogue").size(), 2 * (12 - (cap - 2)));
    }

    // One request deadline covers the whole update phase: a stalled fetch ends it with the
    // local copies, and the time already spent by earlier fetches counts.
    void stalled_server_costs_one_deadline_at_most_data()
    {
        QTest::addColumn<QString>("stalled");
        QTest::addColumn<QStringList>("fetched");
        QTest::newRow("version list") << "/xml/versions.xml" << QStringList{"GET /xml/versions.xml"};
        // Rows are taken from the last: story_en arrives, game_en stalls, and en-vod is never
        // asked for.
        QTest::newRow("a catalogue") << "/xml/game_en.xml"
                                     << QStringList{"GET /xml/versions.xml", "GET /xml/story_en.xml",
                                                    "GET /xml/game_en.xml"};
    }
    void stalled_server_costs_one_deadline_at_most()
    {
        QFETCH(QString, stalled);
        QFETCH(QStringList, fetched);
        Fixture f;
        f.store_language("en");
        // Puts the request deadline on the manual clock, so it runs out only when the test says
        // so.
        f.http.set_deadline(f.clock, Http::DEFAULT_DEADLINE_MS);
        FaultPeer peer;
        const auto ok = [](const QByteArray& body) { return FaultPeer::Reply{FaultPeer::response("200 OK", body)}; };
        peer.on("/xml/versions.xml",
                ok("<versions><timestamp>1</timestamp><version xml=\"en-vod\" timestamp=\"43\"/>"
                   "<version xml=\"game_en\" timestamp=\"1\"/><version xml=\"story_en\" timestamp=\"1\"/></versions>"));
        peer.on("/xml/story_en.xml", ok("<storys><timestamp>1</timestamp></storys>"));
        peer.on("/xml/game_en.xml", ok("<games><timestamp>1</timestamp></games>"));
        peer.on("/xml/en-vod.xml", ok("<videos><timestamp>43</timestamp></videos>"));
        // Registered after the normal replies, because it has to take the place of the one for the
        // stalled path. The same body serves both rows, as the fetch ends before it is complete.
        FaultPeer::Reply stall = ok("<versions><timestamp>1</timestamp></versions>");
        stall.stall_after = 60;
        peer.on(stalled, stall);
        f.start(peer.url());
        f.monitor()->report(true);
        if (stalled != "/xml/versions.xml") {
            QTRY_VERIFY_WITH_TIMEOUT(f.files.storage.exists("xml/story_en.xml"), 10000);
            f.clock.advance(StartupSequence::UPDATE_PAUSE_MS);
        }
        // The stalled request must have reached the peer before time moves, or the deadline would
        // pass without a fetch under way.
        QTRY_VERIFY_WITH_TIMEOUT(peer.requests.contains("GET " + stalled), 10000);
        // now_ms() is what has been spent so far: nothing for the version list, one
        // UPDATE_PAUSE_MS for the catalogue. A deadline counted afresh for each fetch would still
        // be running when the time left here is used up.
        const qint64 left = Http::DEFAULT_DEADLINE_MS - f.clock.now_ms();
        f.clock.advance(left - 1);
        QTest::qWait(50);
        QVERIFY(f.shell.current_slug().isEmpty());
        QVERIFY(f.update_box());
        f.clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(f.shell.current_slug(), SCREEN_INTRO, 5000);
        // One more pause, to show that no leftover timer fetches en-vod or opens home again.
        f.clock.advance(StartupSequence::UPDATE_PAUSE_MS);
        QCOMPARE(f.journal.count("screen_intro.init"), 1);
        QCOMPARE(peer.requests, fetched);
        QVERIFY(!f.update_box());
        QVERIFY(!f.stage.keep_awake());
        QVERIFY(!f.files.storage.exists("xml/en-vod.xml"));
    }

    void exit_during_the_wait_releases_everything()
    {
        Fixture f;
        f.store_language("en");
        f.start();
        QVERIFY(f.update_box());
        f.lifecycle.quit_event();
        QVERIFY(!f.shell.update_msg());
        QVERIFY(!f.stage.keep_awake());
        // Both events that would normally end the wait come after the exit, first the timeout and
        // then a report. Neither may open a screen.
        f.clock.advance(StartupSequence::CONNECTION_WAIT_MS);
        f.monitor()->report(true);
        QVERIFY(f.journal.isEmpty());
        QCOMPARE(f.lifecycle.exit_calls, 1);
    }
};

// Runs on a QCoreApplication without a window system, which is enough because the journal screens
// draw nothing. The UI thread here is the main thread.
QTEST_GUILESS_MAIN(TestStartupSequence)
#include "test_startup_sequence.moc"
