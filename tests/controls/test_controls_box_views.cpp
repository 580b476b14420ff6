/*
 * Loads one box view at a time into a real window, above a backdrop that counts the clicks
 * reaching it, and ties the view to a box object made by the test. The tests drive the box object
 * and look at both sides: its signals and state, and the view's visibility, geometry and the
 * backdrop's count. Stage's load() has to succeed before its other calls, which use the root and
 * view it sets. Each test declares the box before the stage, so the view is destroyed while its
 * box still lives.
 */
#include "controls/confirm_message_box.h"
#include "controls/language_box.h"
#include "controls/simple_message_box.h"
#include "controls/update_message_box.h"
#include "core/global_object.h"
#include "platform/manual_clock.h"
#include "support/scripted_monitor.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The box views offscreen: real clicks, the modal layer, and labels that fit in both languages.
// With PIB_SHOT_DIR set, each rendered box is also written there as a PNG.
class TestBoxViews : public QObject {
    Q_OBJECT

    // A stage of the given size with a touch counter behind the box view.
    struct Stage {
        // Members go in reverse order: the root item first, then the window showing it, then the
        // engine that made it.
        QQmlEngine engine;
        QQuickWindow window;
        std::unique_ptr<QQuickItem> root;
        // Owned by root and not cleared with it, so it must not be used after root.reset().
        QQuickItem* view = nullptr;

        bool load(const QString& view_name, QObject* box, QSize size)
        {
            QQmlComponent component(&engine);
            // The backdrop's MouseArea comes before the view and so lies under it: `behind` counts
            // only clicks the view lets through. The URL just gives the inline text a base; no
            // file has to exist there.
            component.setData(QStringLiteral("import QtQuick\n"
                                             "import \"qrc:/pib/controls\"\n"
                                             "Rectangle {\n"
                                             "  color: \"#9ad8f0\"\n"
                                             "  property int behind: 0\n"
                                             "  MouseArea { anchors.fill: parent; onClicked: parent.behind++ }\n"
                                             "  %1 { objectName: \"view\" }\n"
                                             "}\n")
                                  .arg(view_name)
                                  .toUtf8(),
                              QUrl("qrc:/pib/controls/test_stage.qml"));
            // create() gives null when the QML has errors, such as an unknown view name; the
            // errors are then printed and load() fails.
            root.reset(qobject_cast<QQuickItem*>(component.create()));
            if (!root) {
                qWarning() << component.errors();
                return false;
            }
            view = root->findChild<QQuickItem*>("view");
            // The box is handed over after creation, so the view is first built without one.
            view->setProperty("box", QVariant::fromValue(box));
            window.resize(size);
            root->setSize(size);
            // This sets the visual parent only, which puts the scene in the window; the unique_ptr
            // still owns root. Nothing ties root's size to the window's, hence the two separate
            // resizes.
            root->setParentItem(window.contentItem());
            window.show();
            return QTest::qWaitForWindowExposed(&window);
        }
        // Lays out and draws synchronously.
        QImage render() { return window.grabWindow(); }
        QQuickItem* find(const QString& name) const { return view->findChild<QQuickItem*>(name); }
        // Scene coordinates serve as window coordinates here, rounded to whole pixels.
        void tap(QPointF at) { QTest::mouseClick(&window, Qt::LeftButton, {}, at.toPoint()); }
        void tap(const QString& name)
        {
            // A failed QVERIFY2 leaves only this helper: the failure is recorded, but the calling
            // test runs on.
            QQuickItem* item = find(name);
            QVERIFY2(item, qPrintable(name));
            // Clicks the middle: an item of 100 by 40 at (50, 200) in the scene is hit at (100,
            // 220).
            tap(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
        }
        int behind() const { return root->property("behind").toInt(); }
    };

    static QRectF scene_rect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

private slots:
    // Runs once before the tests, so every view is measured with the same font; whether labels fit
    // depends on it.
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    void ok_through_the_view_and_modal_layer()
    {
        SimpleMessageBox box;
        Stage stage;
        QVERIFY(stage.load("SimpleMessageBoxView", &box, {640, 960}));
        QSignalSpy ok(&box, &SimpleMessageBox::ok_event);
        QSignalSpy cancel(&box, &SimpleMessageBox::cancel_event);
        const QPointF corner(20, 20);

        // Hidden: the box takes no touches.
        stage.render();
        QVERIFY(!stage.view->isVisible());
        stage.tap(corner);
        QCOMPARE(stage.behind(), 1);

        box.show_message("Oes gyda ti gysylltiad gwe?", "Methu cysylltu gyda’r we", "Na", "Tria eto!");
        stage.render();
        QVERIFY(stage.view->isVisible());
        stage.tap(corner);
        stage.tap(scene_rect(stage.find("panel")).topLeft() + QPointF(30, 30));
        // Still 1 from the click made while hidden: the shown box kept both later clicks from the
        // backdrop, the one at the window's corner and the one on its panel.
        QCOMPARE(stage.behind(), 1);

        stage.tap("ok_btn");
        QCOMPARE(ok.count(), 1);
        QCOMPARE(cancel.count(), 0);
        QVERIFY(!box.shown());
        QCOMPARE(box.ok_btn()->frame(), 1);

        stage.render();
        QVERIFY(!stage.view->isVisible());
        // A hidden item keeps its geometry, so the button's old place can still be found. The
        // click there must reach the backdrop (1 to 2) and leave the OK count at 1.
        const QPointF where_ok_was = scene_rect(stage.find("ok_btn")).center();
        stage.tap(where_ok_was);
        QCOMPARE(ok.count(), 1);
        QCOMPARE(stage.behind(), 2);
    }

    void spinner_view_stops_the_spin_when_taken_off_the_display()
    {
        ManualClock clock;
        UpdateMessageBox box(clock);
        Stage stage;
        QVERIFY(stage.load("UpdateMessageBoxView", &box, {640, 960}));
        box.show_message("Diweddaru", "");
        LoadingSpin* spin = box.loading_arrow();
        QVERIFY(spin->turning());

        stage.view->setVisible(false);
        QVERIFY(!spin->turning());
        stage.view->setVisible(true);
        // Showing the view again does not restart the spin; that takes init().
        QVERIFY(!spin->turning());
        spin->init();
        // The clock has not moved before this, so the 5 degrees come from a single frame after
        // init().
        clock.advance(Clock::FRAME_MS);
        QCOMPARE(stage.find("arrow")->rotation(), 5.0);

        // Destroying the view must stop the spin as hiding it does, yet the box itself stays
        // shown, since its state does not belong to the view.
        stage.root.reset();
        QVERIFY(!spin->turning());
        QVERIFY(box.shown());
    }

    void labels_fit_data()
    {
        // Column names must match the QFETCH names in labels_fit(). The texts stand in the order
        // its show calls take them: four for the simple box, three for the confirm box, and for
        // the update box two plus the show_update() line.
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QSize>("size");
        const QSize portrait(640, 960), landscape(960, 640);
        const QStringList no_connection_cy{"Oes gyda ti gysylltiad gwe?", "Methu cysylltu gyda’r we", "Na", "Tria eto!"};
        const QStringList no_connection_en{"Do you have an internet connection?", "No internet connection detected",
                                           "Cancel", "Try again"};
        const QStringList leaving_cy{"Ar gael o Play Store", "Wyt ti'n siŵr dy fod ti am adael yr ap?", "Nac ydw", "Ydw"};
        const QStringList saved_failed_en{"Problem saving your image",
                                          "Sorry, an error has occurred, the Pib app needs permission to access your "
                                          "gallery.",
                                          "Ok"};
        const QStringList lose_photo_cy{"Rhybudd", "Wyt ti wir eisiau tynnu llun arall? Fe fyddi di'n colli’r llun yma!",
                                        "Nôl"};
        QTest::newRow("simple cy") << "SimpleMessageBoxView" << no_connection_cy << portrait;
        QTest::newRow("simple en") << "SimpleMessageBoxView" << no_connection_en << portrait;
        QTest::newRow("simple en landscape") << "SimpleMessageBoxView" << no_connection_en << landscape;
        QTest::newRow("simple leaving cy") << "SimpleMessageBoxView" << leaving_cy << portrait;
        QTest::newRow("confirm en") << "ConfirmMessageBoxView" << saved_failed_en << portrait;
        QTest::newRow("confirm cy landscape") << "ConfirmMessageBoxView" << lose_photo_cy << landscape;
        QTest::newRow("update cy") << "UpdateMessageBoxView" << QStringList{"Diweddaru", "", "llwytho gemau... "}
                                   << portrait;
        QTest::newRow("update en") << "UpdateMessageBoxView" << QStringList{"Updating", "", "updating promos..."}
                                   << portrait;
        // No texts are passed in, as this box brings its own labels; labels_fit() expects two.
        QTest::newRow("language") << "LanguageBoxView" << QStringList{} << portrait;
    }
    void labels_fit()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, texts);
        QFETCH(QSize, size);

        QTemporaryDir dir;
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        global.init({dir.path(), "Android", QUrl(), QUrl()});
        ManualClock clock;
        // Declared after the clock and the global object, which the update and language boxes are
        // given, so the box goes before them.
        std::unique_ptr<QObject> box;
        // The texts are read by index, so a row must supply as many as its branch uses. Any other
        // view name ends up in the language branch.
        if (view == "SimpleMessageBoxView") {
            auto* b = new SimpleMessageBox;
            b->show_message(texts[0], texts[1], texts[2], texts[3]);
            box.reset(b);
        } else if (view == "ConfirmMessageBoxView") {
            auto* b = new ConfirmMessageBox;
            b->show_message(texts[0], texts[1], texts[2]);
            box.reset(b);
        } else if (view == "UpdateMessageBoxView") {
            auto* b = new UpdateMessageBox(clock);
            b->show_message(texts[0], texts[1]);
            b->show_update(texts[2]);
            // The clock moves only by hand, so the same nine frames have passed in every run
            // before the view is loaded.
            clock.advance(Clock::FRAME_MS * 9);
            box.reset(b);
        } else {
            auto* b = new LanguageBox(global);
            b->show_message();
            box.reset(b);
        }

        Stage stage;
        QVERIFY(stage.load(view, box.get(), size));
        const QImage shot = stage.render();
        // Saved before the checks, so a row whose labels do not fit still leaves its picture. The
        // tag names it: "simple en landscape" gives simple_en_landscape.png. The folder must
        // exist, or the save fails the row.
        if (qEnvironmentVariableIsSet("PIB_SHOT_DIR")) {
            const QString name = QString(QTest::currentDataTag()).replace(' ', '_') + ".png";
            QVERIFY(shot.save(QDir(qEnvironmentVariable("PIB_SHOT_DIR")).filePath(name)));
        }

        const QRectF stage_rect(QPointF(0, 0), size);
        const QRectF panel = scene_rect(stage.find("panel"));
        QVERIFY2(stage_rect.contains(panel), qPrintable(QDebug::toString(panel)));
        int labels = 0;
        for (QQuickItem* item : stage.view->findChildren<QQuickItem*>()) {
            // Text items are matched by class name, button labels included. isVisible() is also
            // false under a hidden parent, so such labels are skipped.
            if (!item->inherits("QQuickText") || !item->isVisible() || item->property("text").toString().isEmpty())
                continue;
            ++labels;
            const QString text = item->property("text").toString();
            const QRectF box_rect = scene_rect(item);
            // The content size is what the laid-out text needs and can exceed the item's own. Half
            // a pixel is allowed for fractions: a label 200 wide passes up to 200.5.
            QVERIFY2(item->property("contentWidth").toReal() <= item->width() + 0.5, qPrintable(text));
            QVERIFY2(item->property("contentHeight").toReal() <= item->height() + 0.5, qPrintable(text));
            QVERIFY2(panel.contains(box_rect), qPrintable(text));
        }
        const auto written = std::count_if(texts.begin(), texts.end(), [](const QString& t) { return !t.trimmed().isEmpty(); });
        // Keeps the loop from passing because labels are missing or hidden. "simple cy" has four
        // non-blank texts and needs four labels; "update cy" has a blank second text and needs
        // two.
        QCOMPARE(labels, view == "LanguageBoxView" ? 2 : int(written));
    }
};

QTEST_MAIN(TestBoxViews)
#include "test_controls_box_views.moc"
