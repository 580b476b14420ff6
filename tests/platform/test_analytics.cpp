/*
 * Sends views through HttpAnalytics to a local test server and checks which fields arrive. Each
 * delivery test starts its own server, sends to analytics/collect, then asks analytics/views again
 * and again until the expected number of hits is there. That list is the only evidence of delivery
 * the tests use. A manual clock fixes the time each hit carries.
 */
#include "platform/analytics.h"
#include "platform/http.h"
#include "platform/manual_clock.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TestAnalytics : public QObject {
    Q_OBJECT

    static QJsonArray views(Http& http, TestServer& server)
    {
        QJsonArray out;
        bool done = false;
        // The callback writes to the locals above. The handle is declared after them, so it is
        // destroyed first.
        Handle h = http.get(server.url("analytics/views"), [&](const HttpResult& r) {
            out = QJsonDocument::fromJson(r.body).array();
            done = true;
        });
        // Waiting runs the event loop, which lets the reply arrive. On a timeout the caller gets
        // an empty array, the same as for a reply that is not a JSON array.
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            qWarning("no reply from the server");
        return out;
    }

private slots:
    void views_reach_the_server_with_only_name_id_and_time()
    {
        QTemporaryDir content;
        TestServer server(content.path());
        QVERIFY(server.start());
        Http http(5000);
        ManualClock clock;
        clock.advance(1234);
        HttpAnalytics analytics(http, clock, server.url("analytics/collect"));
        QVERIFY(analytics.supported());
        analytics.send_view("PIB-T", "pib_app_started", {});
        analytics.send_view("PIB-T", "lang_en", {});
        QJsonArray hits;
        // The macro evaluates the whole expression on each try, so every try is a new request and
        // `hits` ends up holding the list that matched.
        QTRY_VERIFY_WITH_TIMEOUT((hits = views(http, server)).size() == 2, 10000);
        // Two requests in flight may arrive in either order.
        QStringList names;
        for (const QJsonValue& hit : hits) {
            const QJsonObject o = hit.toObject();
            // keys() comes sorted, so this compares the exact set of fields: an empty language
            // must leave out "lang" altogether.
            QCOMPARE(o.keys(), (QStringList{"t", "tid", "v"}));
            QCOMPARE(o["tid"].toString(), QString("PIB-T"));
            QCOMPARE(o["t"].toString(), QString("1234"));
            names << o["v"].toString();
        }
        names.sort();
        QCOMPARE(names, (QStringList{"lang_en", "pib_app_started"}));
    }

    // An opened song goes with its language, the one field more.
    void an_item_view_names_its_language()
    {
        QTemporaryDir content;
        TestServer server(content.path());
        QVERIFY(server.start());
        Http http(5000);
        ManualClock clock;
        HttpAnalytics analytics(http, clock, server.url("analytics/collect"));
        // The curly apostrophe, the space and the colon must survive the trip to the server and
        // back unchanged.
        analytics.send_view("PIB-T", QString::fromUtf8("song:Lliwiau’r Enfys"), "cy");
        QJsonArray hits;
        QTRY_VERIFY_WITH_TIMEOUT((hits = views(http, server)).size() == 1, 10000);
        const QJsonObject o = hits.at(0).toObject();
        QCOMPARE(o.keys(), (QStringList{"lang", "t", "tid", "v"}));
        QCOMPARE(o["lang"].toString(), QString("cy"));
        QCOMPARE(o["v"].toString(), QString::fromUtf8("song:Lliwiau’r Enfys"));
    }

    // Both an empty address and one that is not HTTP count as no endpoint.
    void no_endpoint_is_not_supported()
    {
        Http http(5000);
        ManualClock clock;
        QVERIFY(!HttpAnalytics(http, clock, QUrl()).supported());
        QVERIFY(!HttpAnalytics(http, clock, QUrl("file:///tmp/x")).supported());
    }
};

QTEST_GUILESS_MAIN(TestAnalytics)
#include "test_analytics.moc"
