/*
 * Puts a table of URLs through RecordingBrowser to check which links may leave the app. Web and
 * store links open; other schemes, a web link without a host, and relative or empty links are
 * refused. For each row the return value, the recorded URLs, the signal and the trace must agree.
 */
#include "platform/browser.h"
#include "support/test_server.h"

#include <QSignalSpy>
#include <QtTest>

class TestBrowser : public QObject {
    Q_OBJECT
private slots:
    void schemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://play.example.com/store/apps/details?id=com.example.pib" << true;
        QTest::newRow("http") << "http://127.0.0.1:8765/brand/" << true;
        // QUrl lower-cases the scheme when parsing, so capitals make no difference.
        QTest::newRow("upper case") << "HTTPS://apps.example.com/app/x" << true;
        QTest::newRow("apple store") << "itms-apps://apps.example.com/app/id1" << true;
        QTest::newRow("android store") << "market://details?id=com.example.pib" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("other app") << "tel:+441234567" << false;
        QTest::newRow("mail") << "mailto:someone@example.com" << false;
        QTest::newRow("no host") << "http:///x" << false;
        QTest::newRow("relative") << "/video/song.mp4" << false;
        QTest::newRow("empty") << "" << false;
    }
    void schemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        RecordingBrowser browser;
        QSignalSpy spy(&browser, &Browser::opened);
        // The capture has to exist before open() is called, or the refusal line would be missed.
        TraceCapture traces;
        QCOMPARE(browser.open(QUrl(url)), opened);
        QCOMPARE(browser.urls.size(), opened ? 1 : 0);
        QCOMPARE(spy.count(), opened ? 1 : 0);
        QCOMPARE(traces.lines.filter("[open link] refused").size(), opened ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(TestBrowser)
#include "test_browser.moc"
