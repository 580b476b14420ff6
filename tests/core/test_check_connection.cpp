/*
 * Checks that CheckConnection turns a monitor's reports into found and lost signals and keeps its
 * ready and available flags in step. It gets its monitors from a factory passed to the
 * constructor: the first tests hand it scripted monitors and make the reports themselves, the
 * later ones hand it HttpUrlMonitor with real HTTP on loopback. There a ManualClock drives the
 * interval between probes, so a test must advance it to get the next probe, and then let the event
 * loop run until the answer arrives.
 */
#include "core/check_connection.h"
#include "platform/http.h"
#include "platform/manual_clock.h"
#include "support/fault_peer.h"
#include "support/scripted_monitor.h"
#include "support/test_server.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TestCheckConnection : public QObject {
    Q_OBJECT
private slots:
    // ready says that a report has come, available that the last one was good. Starting a check
    // sets neither.
    void flags_before_any_report()
    {
        // Declared before the connection and so destroyed after it, which keeps the source of the
        // monitors alive as long as its user.
        ScriptedMonitors monitors;
        CheckConnection c(monitors.factory());
        c.check_url(QUrl("http://127.0.0.1:1/"), true);
        QVERIFY(!c.ready());
        QVERIFY(!c.available());
    }

    void persistent_check_announces_changes_only()
    {
        ScriptedMonitors monitors;
        CheckConnection c(monitors.factory());
        QSignalSpy found(&c, &CheckConnection::found_connection);
        QSignalSpy lost(&c, &CheckConnection::lost_connection);
        TraceCapture traces;
        c.check_url(QUrl("http://127.0.0.1:1/"), true);
        QCOMPARE(traces.lines, QStringList{"[check_url]"});
        // The reports run true, true, false, false, true. Only the first and each change are
        // announced, which makes two found and one lost.
        monitors.last()->report(true);
        monitors.last()->report(true);
        QCOMPARE(found.count(), 1);
        QVERIFY(c.ready() && c.available());
        monitors.last()->report(false);
        QCOMPARE(lost.count(), 1);
        QVERIFY(c.ready() && !c.available());
        monitors.last()->report(false);
        monitors.last()->report(true);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(found.count(), 2);
        // All five reports are traced, including the two that repeated the state and raised no
        // signal.
        QCOMPARE(traces.lines.count("[monitor.available]"), 5);
    }

    // Unlike a persistent check, each one-shot check announces its result even when nothing has
    // changed: two good reports in a row give two found signals.
    void one_shot_checks_each_announce_once()
    {
        ScriptedMonitors monitors;
        CheckConnection c(monitors.factory());
        QSignalSpy found(&c, &CheckConnection::found_connection);
        for (int i = 0; i < 2; ++i) {
            c.check_url(QUrl("http://127.0.0.1:1/"));
            QVERIFY(!monitors.last()->persistent);
            monitors.last()->report(true);
            // The monitor may already be deleted at this point, so a null pointer is accepted as
            // well as a stopped monitor.
            QVERIFY(!monitors.last() || !monitors.last()->running); // stopped after its report
        }
        QCOMPARE(found.count(), 2);
    }

    void replaced_check_reports_nothing_more()
    {
        ScriptedMonitors monitors;
        CheckConnection c(monitors.factory());
        QSignalSpy lost(&c, &CheckConnection::lost_connection);
        c.check_url(QUrl("http://a.test/"), true);
        // QPointer turns null if the second check_url deletes the old monitor, so the lines below
        // can handle both a deleted and a merely stopped one.
        QPointer<ScriptedMonitor> old = monitors.last();
        c.check_url(QUrl("http://b.test/"), true);
        QVERIFY(!old || !old->running);
        if (old)
            emit old->status(false); // even a stray report from the old monitor is not heard
        QCOMPARE(lost.count(), 0);
        // The new check has had no report of its own yet, so the connection is not ready.
        QVERIFY(!c.ready());
        monitors.last()->report(false);
        QCOMPARE(lost.count(), 1);
        // stop_checking keeps the flags.
        c.stop_checking();
        QVERIFY(c.ready() && !c.available());
    }

    // The real monitor against the real server on loopback.
    void real_server_up_down_and_down_mid_check()
    {
        QTemporaryDir content;
        TestServer server(content.path());
        QVERIFY(server.start());
        // Kept for the whole test, because the connection goes on probing this address. The
        // restart further down has to use the same port for the server to be found again.
        const QUrl url = server.url();

        ManualClock clock; // drives the re-probe interval; the HTTP itself is real
        Http http(5000);
        // The factory captures http and clock by reference, so both must outlive the connection;
        // declaring them first ensures that.
        CheckConnection c([&] { return std::make_unique<HttpUrlMonitor>(http, clock); });
        QSignalSpy found(&c, &CheckConnection::found_connection);
        QSignalSpy lost(&c, &CheckConnection::lost_connection);

        c.check_url(url, true);
        QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 10000);
        QVERIFY(c.available());

        // Still up at the next probe: no second event.
        clock.advance(HttpUrlMonitor::INTERVAL_MS);
        // The count is already 1, so a retrying comparison would pass at once. The fixed wait
        // gives the probe time to finish and a wrong second signal time to show.
        QTest::qWait(300);
        QCOMPARE(found.count(), 1);

        server.stop();
        clock.advance(HttpUrlMonitor::INTERVAL_MS);
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(!c.available());
        clock.advance(HttpUrlMonitor::INTERVAL_MS);
        QTest::qWait(300);
        QCOMPARE(lost.count(), 1);

        // Back on the same port.
        QVERIFY(server.start(url.port()));
        clock.advance(HttpUrlMonitor::INTERVAL_MS);
        QTRY_COMPARE_WITH_TIMEOUT(found.count(), 2, 10000);
        QCOMPARE(lost.count(), 1);
        c.stop_checking();
    }

    // A probe answered after 1.5 s is a working network, for the start-up's check and a one-shot one.
    void slow_answer_counts_as_online()
    {
        FaultPeer peer;
        // The delay of 1500 ms is real time, not the manual clock's, and lies well inside the 10
        // seconds allowed for the answer below.
        peer.on("/", FaultPeer::Reply{FaultPeer::response("200 OK", ""), 1500});
        ManualClock clock;
        Http http(5000);
        // Each round has its own connection and spies, so the flags and counts start afresh.
        for (const bool persistent : {true, false}) {
            CheckConnection c([&] { return std::make_unique<HttpUrlMonitor>(http, clock); });
            QSignalSpy found(&c, &CheckConnection::found_connection);
            QSignalSpy lost(&c, &CheckConnection::lost_connection);
            c.check_url(peer.url(), persistent);
            QTRY_VERIFY_WITH_TIMEOUT(c.ready(), 10000);
            // Checked before the counts, so a failure names the kind of check that went wrong.
            QVERIFY2(c.available(), persistent ? "persistent" : "one-shot");
            QCOMPARE(found.count(), 1);
            QCOMPARE(lost.count(), 0);
            c.stop_checking();
        }
    }

    void real_monitor_one_shot_on_a_closed_port()
    {
        quint16 port;
        {
            // Listening without a port lets the system choose a free one. The server closes at the
            // end of the block, which leaves a port number where nothing is listening and a
            // connection should be refused.
            QTcpServer s;
            s.listen(QHostAddress::LocalHost);
            port = s.serverPort();
        }
        ManualClock clock;
        Http http(5000);
        CheckConnection c([&] { return std::make_unique<HttpUrlMonitor>(http, clock); });
        QSignalSpy lost(&c, &CheckConnection::lost_connection);
        c.check_url(QUrl(QString("http://127.0.0.1:%1/").arg(port)));
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        // A failed probe is still a report: the connection is ready, but not available.
        QVERIFY(c.ready() && !c.available());
        QCOMPARE(clock.pending(), 0); // one-shot: no later probe scheduled
    }
};

QTEST_GUILESS_MAIN(TestCheckConnection)
#include "test_check_connection.moc"
