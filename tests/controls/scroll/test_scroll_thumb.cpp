/*
 * Checks where a scroll thumb stands, how long it is and how it fades. Each test builds its own
 * ScrollRig, moves the item with put or a simulated drag, and reads the thumb back, so no state
 * passes between tests. The expected numbers are worked out from the window's geometry and the
 * content size. Time moves only when rig.clock is advanced, so the fade is checked step by step
 * without real waiting.
 */
#include "scroll_rig.h"

#include <QtTest>

using Area = IOSScrollArea;
using Thumb = IOSScrollThumb;

// The thumbs of the rig's 600 x 800 window at (20, 100): placement, length and fade.
class TestScrollThumb : public QObject {
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<qreal>("length");
        QTest::addColumn<int>("rotation");
        // The length is the window's height squared over the content's: 800 * 800 / 2000 = 320.
        // The bar stands 7 inside the right edge at 620 and 2 below the top edge at 100.
        QTest::newRow("vertical") << Area::VERTICAL << QSizeF(600, 2000) << QPointF(613, 102) << 320.0 << 0;
        // The plain ratio would give 800 * 800 / 40000 = 16, so the minimum of 35 applies. The
        // next row uses the height whose plain ratio is 35, right on that minimum.
        QTest::newRow("vertical, long content") << Area::VERTICAL << QSizeF(600, 40000) << QPointF(613, 102) << 35.0 << 0;
        QTest::newRow("vertical, 35 exactly") << Area::VERTICAL << QSizeF(600, 800.0 * 800 / 35) << QPointF(613, 102) << 35.0 << 0;
        // Here the width counts: 600 * 600 / 2400 = 150. The bar starts 2 inside the left edge at
        // 20 and lies 2 above the bottom edge at 900.
        QTest::newRow("horizontal") << Area::HORIZONTAL << QSizeF(2400, 800) << QPointF(22, 898) << 150.0 << 270;
        QTest::newRow("horizontal, long content") << Area::HORIZONTAL << QSizeF(24000, 800) << QPointF(22, 898) << 35.0 << 270;
    }
    void placement()
    {
        QFETCH(int, axis);
        QFETCH(QSizeF, content);
        QFETCH(QPointF, at);
        QFETCH(qreal, length);
        QFETCH(int, rotation);
        ScrollRig rig(axis, content);
        const Thumb* thumb = axis == Area::VERTICAL ? rig.area->vertical_thumb() : rig.area->horizontal_thumb();
        QVERIFY(thumb);
        QCOMPARE(QPointF(thumb->x(), thumb->y()), at);
        QCOMPARE(thumb->initial_length(), length);
        QCOMPARE(thumb->length(), length);
        QCOMPARE(thumb->rotation(), rotation);
        QCOMPARE(thumb->opacity(), 0.0);
    }

    // The list fills its item after attaching it: the initial length follows the item's size.
    void initial_length_follows_the_item()
    {
        ScrollRig rig(Area::VERTICAL, {600, 0});
        Thumb* thumb = rig.area->vertical_thumb();
        // An item without height gives no ratio to work from; the bar then takes the window's full
        // 800.
        QCOMPARE(thumb->initial_length(), 800.0);
        rig.item->set_height(4000);
        QCOMPARE(thumb->initial_length(), 160.0);
        // Half of the 4000 - 800 = 3200 scroll range. The item is inside its limits, so the
        // current length stays equal to the initial one.
        rig.put({0, -1600});
        QCOMPARE(thumb->length(), 160.0);
    }

    // Along the track (the window less the margins) with the item; shrinking by 0.7 for each
    // pixel past a limit, never below 5. Item 2000 high: initial length 320, track 796.
    void follows_the_item_data()
    {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("y");
        QTest::addColumn<qreal>("length");
        QTest::newRow("at rest") << 0.0 << 102.0 << 320.0;
        // Half of the 1200 range puts the bar's middle on the track's middle: 102 + 398 - 160 =
        // 340, the same as 102 + 0.5 * (796 - 320).
        QTest::newRow("half way") << -600.0 << 102.0 + 398 - 160 << 320.0;
        QTest::newRow("on the end limit") << -1200.0 << 898.0 - 320 << 320.0;
        QTest::newRow("100 past start") << 100.0 << 102.0 << 250.0;
        // 1300 is 100 beyond the limit of 1200, so the length is 320 - 70 = 250. The bar's lower
        // end stays on 898 and its top moves down as it shrinks.
        QTest::newRow("100 past end") << -1300.0 << 898.0 - 250 << 250.0;
        QTest::newRow("far past start") << 1000.0 << 102.0 << 5.0;
        // 1300 past the limit would take 910 off 320, hence the floor of 5.
        QTest::newRow("far past end") << -2500.0 << 898.0 - 5 << 5.0;
    }
    void follows_the_item()
    {
        QFETCH(qreal, offset);
        QFETCH(qreal, y);
        QFETCH(qreal, length);
        ScrollRig rig(Area::VERTICAL, {600, 2000});
        rig.put({0, offset});
        const Thumb* thumb = rig.area->vertical_thumb();
        QCOMPARE(thumb->y(), y);
        QCOMPARE(thumb->length(), length);
        QCOMPARE(thumb->x(), 613.0);
    }

    void horizontal_follows_the_item()
    {
        ScrollRig rig(Area::HORIZONTAL, {2400, 800});
        rig.put({-900, 0});
        const Thumb* thumb = rig.area->horizontal_thumb();
        // The range is 2400 - 600 = 1800, so 900 is half of it. The track is 600 - 4 = 596 long,
        // which puts the 150 bar at 22 + 298 - 75 = 245.
        QCOMPARE(thumb->percent(), 0.5);
        QCOMPARE(thumb->x(), 22.0 + 298 - 75);
        QCOMPARE(thumb->y(), 898.0);
        rig.put({100, 0});
        QCOMPARE(thumb->length(), 150.0 - 70);
        QCOMPARE(thumb->x(), 22.0);
    }

    // Each move shows the bar at 0.5; it then loses 0.04 every 4 ms and stops at 0.
    void fades_after_each_move()
    {
        ScrollRig rig;
        const Thumb* thumb = rig.area->vertical_thumb();
        rig.put({0, -100});
        QCOMPARE(thumb->opacity(), 0.5);
        rig.clock.advance(Thumb::FADE_MS);
        QCOMPARE(thumb->opacity(), 0.46);
        rig.clock.advance(5 * Thumb::FADE_MS);
        QCOMPARE(thumb->opacity(), 0.26);
        // A new move during the fade starts it again from 0.5 instead of going on from 0.26.
        rig.put({0, -110});
        QCOMPARE(thumb->opacity(), 0.5);
        // Twelve steps take off 0.48 and leave 0.02; the thirteenth would go below zero and has to
        // stop at 0.
        rig.clock.advance(12 * Thumb::FADE_MS);
        QVERIFY(thumb->opacity() > 0);
        rig.clock.advance(Thumb::FADE_MS);
        // QCOMPARE's tolerance for doubles is relative and leaves no room at 0, so the fade must
        // land on exactly 0.
        QCOMPARE(thumb->opacity(), 0.0);
        // A finished fade leaves nothing scheduled on the clock.
        QCOMPARE(rig.clock.pending(), 0);
    }

    // A drag keeps the bar shown; it fades once the content rests.
    void shown_while_dragging()
    {
        ScrollRig rig;
        rig.put({0, -300});
        const Thumb* thumb = rig.area->vertical_thumb();
        // 100 ms is 25 fade steps, more than the 13 needed, so the drag below starts with a hidden
        // bar.
        rig.clock.advance(100);
        QCOMPARE(thumb->opacity(), 0.0);
        const QPointF at = rig.drag(ScrollRig::WINDOW.center(), {0, -4}, 20);
        // One fade step may have run since the last move, so 0.46 is accepted too; 1e-9 absorbs
        // rounding.
        QVERIFY(thumb->opacity() >= 0.5 - Thumb::FADE_STEP - 1e-9);
        rig.release(at);
        QVERIFY(rig.settle());
        rig.clock.advance(100);
        QCOMPARE(thumb->opacity(), 0.0);
    }
};

// No window is opened here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestScrollThumb)
#include "test_scroll_thumb.moc"
