// The labels check of the tour: over a live item tree, a label in another family or with a
// character the app's font lacks is named; labels in the app's font, hidden ones and markup
// (read as what it shows) are not.
#include "shell/label_audit.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>
#include <memory>

class TestLabelAudit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    void names_labels_drawn_in_another_face()
    {
        QFETCH(QByteArray, label);
        QFETCH(QString, fault); // "" when the label is in the app's font

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem {\n  Item { objectName: \"bar\"\n    " + label + "\n  }\n}\n", QUrl());
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        const QStringList faults = labels_not_in_app_font(root.get());
        if (fault.isEmpty())
            QCOMPARE(faults, QStringList());
        else
            QCOMPARE(faults, QStringList{fault});
    }
    void names_labels_drawn_in_another_face_data()
    {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QString>("fault");
        QTest::newRow("Welsh letters, bold") << QByteArray("Text { text: \"Nôl siŵr ŷ caniatâd’\"; font.bold: true; font.pixelSize: 34 }") << "";
        QTest::newRow("every weight") << QByteArray("Text { text: \"Nôl\"; font.weight: Font.DemiBold }") << "";
        QTest::newRow("a field") << QByteArray("TextInput { objectName: \"field\"; text: \"fi@example.com\" }") << "";
        QTest::newRow("markup read as shown")
            << QByteArray("Text { textFormat: Text.StyledText; text: \"<b>Glaw, Glaw</b><br/>Neidia\" }") << "";
        QTest::newRow("hidden") << QByteArray("Text { visible: false; text: \"★\" }") << "";
        QTest::newRow("see-through") << QByteArray("Text { opacity: 0; text: \"★\" }") << "";
        QTest::newRow("another family")
            << QByteArray("Text { objectName: \"back\"; text: \"Nôl\"; font.family: \"DejaVu Sans\" }")
            << "bar/back \"Nôl\": drawn in DejaVu Sans, not Andika";
        QTest::newRow("a letter the font lacks")
            << QByteArray("Text { objectName: \"star\"; text: \"Da iawn ★\" }") << "bar/star \"Da iawn ★\": Andika has no \"★\"";
    }
};

QTEST_MAIN(TestLabelAudit)
#include "test_label_audit.moc"
