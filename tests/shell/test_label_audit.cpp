// The labels checks of the tour over a live item tree: a label in another family or with a
// character the app's font lacks is named (labels in the app's font, hidden ones and markup,
// read as what it shows, are not); a kind of label drawn at two sizes is named.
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

    static std::unique_ptr<QQuickItem> make(QQmlEngine& engine, const QByteArray& qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        if (!root)
            qWarning() << component.errorString();
        return root;
    }

private slots:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    void names_labels_drawn_in_another_face()
    {
        QFETCH(QByteArray, label);
        QFETCH(QString, fault); // "" when the label is in the app's font

        QQmlEngine engine;
        const auto root = make(engine, "import QtQuick\nItem {\n  Item { objectName: \"bar\"\n    " + label + "\n  }\n}\n");
        QVERIFY(root);
        const QStringList faults = labels_not_in_app_font(shown_labels(root.get()));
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

    // Kinds by name (an unnamed label by its place): the same kind at two sizes over the
    // pictures is named once with both; other kinds, and one size seen twice, are not.
    void names_a_kind_drawn_at_two_sizes()
    {
        QQmlEngine engine;
        const QByteArray bar = "import QtQuick\nItem { Item { objectName: \"signin_btn\"\n"
                               "  Text { objectName: \"btn_txt\"; text: \"%1\"; font.pixelSize: %2 }\n"
                               "  Text { text: \"%1\"; font.pixelSize: 30 } } }\n";
        const auto en = make(engine, QString(bar).arg("Sign in").arg(28).toUtf8());
        const auto cy = make(engine, QString(bar).arg("Logio mewn").arg(22).toUtf8());
        const auto en_again = make(engine, QString(bar).arg("Sign out").arg(28).toUtf8());
        QVERIFY(en && cy && en_again);
        LabelSizes sizes;
        sizes.add("screen_intro-en", shown_labels(en.get()));
        sizes.add("screen_intro-signedin-en", shown_labels(en_again.get()));
        QCOMPARE(sizes.uneven(), QStringList());
        sizes.add("screen_intro-cy", shown_labels(cy.get()));
        QCOMPARE(sizes.uneven(),
                 QStringList{"signin_btn/btn_txt: 22 px (screen_intro-cy: \"Logio mewn\"), 28 px (screen_intro-en: \"Sign in\")"});
    }
};

QTEST_MAIN(TestLabelAudit)
#include "test_label_audit.moc"
