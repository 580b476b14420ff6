/*
 * Runs a real QML stage with twenty entries inside a ScrollAreaView and drives it with mouse
 * events on a window. A press or move goes through the window to the view and on to the area,
 * which moves the list item; the content on screen must then follow that item. The tests share one
 * stage and one area, so each starts from the scroll position the previous one left. Glides and
 * frames advance only with the manual clock.
 */
#include "controls/scroll/ios_scroll_area.h"
#include "controls/scroll/scroll_item.h"
#include "platform/manual_clock.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

// The scroll area's view offscreen: mouse drags on the window move the content, and a list
// entry acts on a tap only while the area's valid_click holds.
// With PIB_SHOT_DIR set, a frame taken mid-drag is written there as a PNG.
class TestScrollView : public QObject {
    Q_OBJECT

    ManualClock clock;
    // The area is built from clock and layout, so both are declared before it. Members are
    // destroyed in reverse order: the QML root goes first, then window and engine, and only then
    // the layout and the clock.
    QObject layout;
    ScrollItem* list = new ScrollItem(QStringLiteral("video_holder_mc"), {40, 120, 560, 2000}, &layout);
    IOSScrollArea* area = new IOSScrollArea(clock, {40, 120, 560, 760}, &layout);
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    QQuickItem* find(const char* name) const { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); }
    int acted() const { return root->property("acted").toInt(); }

    // A move is followed by one frame of the clock, so the area can act on each position before
    // the next one arrives.
    void step_to(QPoint at)
    {
        QTest::mouseMove(&window, at);
        clock.advance(Clock::FRAME_MS);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(area->set_item(QStringLiteral("video_holder_mc")));
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import "qrc:/pib/controls/scroll"
Rectangle {
    id: stage
    color: "#9ad8f0"
    property var area
    property int acted: 0
    ScrollAreaView {
        area: stage.area
        Column {
            Repeater {
                model: 20
                Rectangle {
                    objectName: "entry_" + index
                    width: 560; height: 100
                    color: index % 2 ? "#fffdf5" : "#ffc27a"
                    Text { anchors.centerIn: parent; text: "entry " + index; font.pixelSize: 36 }
                    MouseArea { anchors.fill: parent; onClicked: if (stage.area.valid_click) stage.acted++ }
                }
            }
        }
    }
}
)",
                          QUrl(QStringLiteral("qrc:/pib/controls/scroll/test_stage.qml")));
        // create returns null when the QML has errors, and the check below then prints them.
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        // The stage is created without an area; its bindings on stage.area are evaluated again
        // once the property is set.
        root->setProperty("area", QVariant::fromValue(area));
        window.resize(640, 960);
        root->setSize(QSizeF(640, 960));
        // The root fills the window from its origin, so window positions in the tests are scene
        // positions too.
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        area->disable();
        area->enable();
    }

    void drag_moves_the_content_and_no_entry_acts()
    {
        QQuickItem* content = find("content");
        QVERIFY(content);
        QCOMPARE(content->mapToScene(QPointF()), QPointF(40, 120));
        // Inside the area's window, which spans y 120 to 880. Ten moves of 30 take the pointer up
        // from 700 to 400 and the list from 120 to -180.
        QPoint at(320, 700);
        QTest::mousePress(&window, Qt::LeftButton, {}, at);
        for (int i = 0; i < 10; ++i) {
            at.ry() -= 30;
            step_to(at);
        }
        // Checked with the button still down: the drag alone must have ended the click.
        QVERIFY(!area->valid_click());
        QCOMPARE(list->y(), 120.0 - 300);
        QCOMPARE(content->mapToScene(QPointF()), QPointF(40, 120 - 300));
        QQuickItem* thumb = find("vertical_thumb");
        QVERIFY(thumb && thumb->isVisible());
        if (const QByteArray dir = qgetenv("PIB_SHOT_DIR"); !dir.isEmpty())
            QVERIFY(window.grabWindow().save(QString::fromLocal8Bit(dir) + "/scroll_area_drag.png"));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, at);
        // The content moved along with the pointer, so the release is over the entry that was
        // pressed: 700 - 120 and 400 + 180 are both 580, inside entry_5. Position alone would not
        // rule out a click.
        QCOMPARE(acted(), 0);
        clock.advance(2000);
        QVERIFY(!area->gliding());
        // The release must carry the list further up than the drag left it, and the glide must
        // have ended within the 2000 ms.
        QVERIFY(list->y() < 120.0 - 300);
        QCOMPARE(content->mapToScene(QPointF()).y(), list->y());
    }

    void tap_on_an_entry_acts()
    {
        const int before = acted();
        // The entries touch one another without gaps, so this point hits one wherever the earlier
        // drag left the list. The count is compared with its earlier value for the same reason.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(320, 500));
        QCOMPARE(acted(), before + 1);
    }

    void touch_outside_the_window_never_drags()
    {
        const qreal y = list->y();
        // Starts 60 above the area's top edge at 120 and ends at 260, well inside it. Where the
        // press began decides: entering the area later must not start a drag.
        QPoint at(320, 60);
        QTest::mousePress(&window, Qt::LeftButton, {}, at);
        for (int i = 0; i < 5; ++i) {
            at.ry() += 40;
            step_to(at);
        }
        QTest::mouseRelease(&window, Qt::LeftButton, {}, at);
        clock.advance(2000);
        QCOMPARE(list->y(), y);
        QVERIFY(area->valid_click());
    }
};

QTEST_MAIN(TestScrollView)
#include "test_scroll_view.moc"
