/*
 * Checks how the scroll area moves its item, with time passing only when a test advances the
 * clock. Usually put() places the item, drag() presses and moves the finger one step a frame,
 * release() lets go, and settle() runs glide steps until the area stops. As an offset, the start
 * limit is zero, and the end limit is negative for content longer than the window and positive for
 * shorter content. Some tests build the area without the rig, to reach states that its constructor
 * has already passed, such as not yet enabled or without an item.
 */
#include "core/diagnostics.h"
#include "scroll_rig.h"

#include <QtTest>

using Area = IOSScrollArea;

// Drags, releases and glides of the scroll area on a manual clock. The rig's window is
// 600 x 800 at (20, 100); the item is 2400 x 2000 unless a case says otherwise, so its end
// limit is 1800 to the left and 1200 up from its rest position.
class TestScrollArea : public QObject {
    Q_OBJECT

    static QPointF inside() { return ScrollRig::WINDOW.center(); }

private slots:
    // The outcomes are: released, the item stays where it was let go; further, it glides on in the
    // direction of the drag and stops between the limits; zero and end, it comes to rest exactly
    // on that limit.
    void release_outcome_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("step");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("outcome");
        const int v = Area::VERTICAL;
        const int hz = Area::HORIZONTAL;
        const int both = Area::VERTICAL | Area::HORIZONTAL;
        QTest::newRow("tap at rest") << v << QPointF(0, 0) << QPointF(0, 0) << 3 << "released";
        // This row and the next sit on either side of the speed needed for a glide. At 2.9 a frame
        // the item goes from -500 to -529 and stays there; at 3 a frame it reaches -470 and then
        // moves on.
        QTest::newRow("slow drag, 2.9 a frame") << v << QPointF(0, -500) << QPointF(0, -2.9) << 10 << "released";
        QTest::newRow("drag at 3 a frame glides") << v << QPointF(0, -500) << QPointF(0, 3) << 10 << "further";
        QTest::newRow("drag up at 8 a frame glides") << v << QPointF(0, -500) << QPointF(0, -8) << 10 << "further";
        // Let go at -350 with 30 a step, far more speed than is needed to cover the 350 pixels
        // left, so the glide runs into the start limit.
        QTest::newRow("fling down into the start") << v << QPointF(0, -500) << QPointF(0, 30) << 5 << "zero";
        QTest::newRow("fling up into the end") << v << QPointF(0, -500) << QPointF(0, -30) << 5 << "end";
        // A slow release past a limit still starts a glide, unlike a slow release between the
        // limits, as the item has to be brought back.
        QTest::newRow("pulled past start, let go slowly") << v << QPointF(0, 0) << QPointF(0, 2) << 60 << "zero";
        QTest::newRow("pulled past start, flung on") << v << QPointF(0, 0) << QPointF(0, 40) << 5 << "zero";
        QTest::newRow("pushed past end, let go slowly") << v << QPointF(0, -1200) << QPointF(0, -2) << 60 << "end";
        QTest::newRow("pushed past end, flung on") << v << QPointF(0, -1200) << QPointF(0, -40) << 5 << "end";
        // The sideways speed of 50 is well above the glide threshold but lies on an axis that is
        // not scrolled, so no glide may come of it.
        QTest::newRow("vertical area ignores sideways drags") << v << QPointF(0, -500) << QPointF(50, 0) << 5 << "released";
        QTest::newRow("horizontal, pulled past start") << hz << QPointF(0, 0) << QPointF(5, 0) << 20 << "zero";
        QTest::newRow("horizontal, fling into the end") << hz << QPointF(-900, 0) << QPointF(-30, 0) << 5 << "end";
        QTest::newRow("horizontal ignores vertical drags") << hz << QPointF(-900, 0) << QPointF(0, 50) << 5 << "released";
        QTest::newRow("both, pulled past start") << both << QPointF(0, 0) << QPointF(4, 4) << 20 << "zero";
        QTest::newRow("both, fling into the end") << both << QPointF(-900, -500) << QPointF(-30, -30) << 5 << "end";
    }
    void release_outcome()
    {
        QFETCH(int, type);
        QFETCH(QPointF, start);
        QFETCH(QPointF, step);
        QFETCH(int, frames);
        QFETCH(QString, outcome);
        ScrollRig rig(type);
        rig.put(start);
        // drag() returns the finger's last position, and the release happens there, so letting go
        // adds no movement of its own.
        rig.release(rig.drag(inside(), step, frames));
        const QPointF released = rig.offset();
        // Fails if the glide has not ended after settle()'s limit of steps, which catches one that
        // swings about a limit without end.
        QVERIFY(rig.settle());
        const QPointF end = rig.offset();
        // Index 0 is the horizontal axis and index 1 the vertical, in step with the choices made
        // inside the loop.
        const bool axis_on[2] = {bool(type & Area::HORIZONTAL), bool(type & Area::VERTICAL)};
        for (int i = 0; i < 2; ++i) {
            const qreal got = i ? end.y() : end.x();
            const qreal at_release = i ? released.y() : released.x();
            const qreal from = i ? start.y() : start.x();
            const qreal limit = i ? rig.end_offset().y() : rig.end_offset().x();
            const qreal towards = i ? step.y() : step.x();
            // An axis that is not scrolled must still be where put() left it, through drag and
            // glide alike.
            if (!axis_on[i]) {
                QCOMPARE(got, from);
                continue;
            }
            // For further, the product is positive only if the glide kept the drag's direction:
            // released at -470 with step 3, any rest above -470 and below 0 passes. Zero and end
            // use plain equality, so the glide has to land on the limit itself and not just close
            // to it.
            if (outcome == "released")
                QCOMPARE(got, at_release);
            else if (outcome == "further")
                QVERIFY2((got - at_release) * towards > 0 && got < 0 && got > limit, qPrintable(QString::number(got)));
            else if (outcome == "zero")
                QVERIFY2(got == 0, qPrintable(QString::number(got)));
            else
                QVERIFY2(got == limit, qPrintable(QString::number(got)));
        }
    }

    // A free glide loses MOMENTUM_DEFAULT per step and ends once within 0.1 of rest:
    // from 10 a step that is 36 steps and 176.184 pixels.
    void free_glide_distance_data()
    {
        QTest::addColumn<qreal>("step");
        QTest::newRow("down") << 10.0;
        QTest::newRow("up") << -10.0;
    }
    // The figures fit a loss of 0.276 a step, taken off before the item moves: 36 steps of 10 make
    // 360, less 0.276 times 666, the sum of 1 to 36, leaves 176.184. After 35 steps the speed is
    // 0.34, after 36 it is 0.064 and the glide ends.
    void free_glide_distance()
    {
        QFETCH(qreal, step);
        ScrollRig rig;
        // Starts midway between the limits. Drag and glide together cover about 196 pixels, so
        // neither direction comes near a limit, where other rules would change the distance.
        rig.put({0, -600});
        rig.release(rig.drag(inside(), {0, step}, 2));
        const qreal released = rig.offset().y();
        int steps = 0;
        // Connected after the release, so that only the glide's moves are counted and not those of
        // the drag.
        connect(rig.item, &ScrollItem::y_changed, this, [&] { ++steps; });
        QVERIFY(rig.settle());
        QCOMPARE(steps, 36);
        QVERIFY(qAbs(rig.offset().y() - released - (step > 0 ? 176.184 : -176.184)) < 1e-9);
    }

    // A fling that runs past the end is slowed by MOMENTUM_HASTE on each step above
    // MOMENTUM_CHUNK: from 60 a step it goes under 200 pixels past the end, not near 1000.
    void fast_fling_past_end_is_damped()
    {
        ScrollRig rig;
        rig.put({0, -1050});
        rig.release(rig.drag(inside(), {0, -60}, 2));
        // Two frames of 60 take the item from -1050 to -1170, which is 30 short of the end. The
        // first glide step is therefore enough to carry it past.
        QCOMPARE(rig.offset().y(), -1170.0);
        const qreal end = rig.end_offset().y();
        qreal furthest = 0;
        // end minus the offset is positive while the item is past the end, so furthest keeps the
        // greatest overshoot seen at any step.
        connect(rig.item, &ScrollItem::y_changed, this, [&] { furthest = qMax(furthest, end - rig.offset().y()); });
        QVERIFY(rig.settle());
        // The lower bound proves that the item really went past the end; without it a glide that
        // stopped dead at the limit would pass too.
        QVERIFY2(furthest > 20 && furthest < 200, qPrintable(QString::number(furthest)));
        QVERIFY(rig.offset().y() == end);
    }

    // Released past a limit, the glide starts at half the release speed: pushed 10 then 5
    // past the end (mean 7.5), the first step is -3.75 less the pull back of 1.84.
    void release_past_a_limit_halves_the_speed()
    {
        ScrollRig rig;
        rig.put({0, -1200});
        const QPointF at = rig.drag(inside(), {0, -10}, 2);
        // The first frame goes 10 past the end. In the second the finger is 20 past, and half of
        // the earlier 10 is taken back, which gives 15 and so a move of only 5.
        QCOMPARE(rig.offset().y(), -1215.0);
        rig.release(at);
        rig.clock.advance(Area::GLIDE_MS);
        // One glide step only: -1215 - 3.75 + 1.84 gives -1216.91, so the item still moves
        // outwards a little before the pull back wins.
        QCOMPARE(rig.offset().y(), -1215.0 - 3.75 + 1.84);
    }

    // While past a limit the drag takes back half the overshoot each frame, so a steady pull
    // settles at two thirds of the finger's travel beyond the limit.
    void rubber_while_dragging_data()
    {
        QTest::addColumn<qreal>("start");
        QTest::addColumn<qreal>("pull");
        QTest::newRow("past start") << 0.0 << 300.0;
        QTest::newRow("past end") << -1200.0 << -300.0;
    }
    void rubber_while_dragging()
    {
        QFETCH(qreal, start);
        QFETCH(qreal, pull);
        ScrollRig rig;
        rig.put({0, start});
        const QPointF at = rig.drag(inside(), {0, pull}, 1);
        // The finger is held still while the frames run. For a pull of 300 the overshoot goes 300,
        // 150, 225, 187.5 and so on, halving its distance from 200 each frame, so 30 frames are
        // ample for the 0.01 allowed.
        rig.drag_hold(at, 30);
        QVERIFY(qAbs(rig.offset().y() - start - pull * 2 / 3) < 0.01);
    }

    // A touch-down puts content that is past its start back on zero at once, wherever it
    // lands; content past its end stays where it is.
    void touch_down_past_a_limit_data()
    {
        QTest::addColumn<qreal>("start");
        QTest::addColumn<qreal>("pull");
        QTest::addColumn<bool>("to_zero");
        QTest::newRow("past start") << 0.0 << 150.0 << true;
        QTest::newRow("past end") << -1200.0 << -150.0 << false;
    }
    void touch_down_past_a_limit()
    {
        QFETCH(qreal, start);
        QFETCH(qreal, pull);
        QFETCH(bool, to_zero);
        ScrollRig rig;
        rig.put({0, start});
        rig.release(rig.drag(inside(), {0, pull}, 1));
        rig.clock.advance(Area::GLIDE_MS);
        const qreal gliding_at = rig.offset().y();
        // The case needs an item that is still away from the limit when the next touch comes;
        // otherwise the check for zero would prove nothing.
        QVERIFY(gliding_at != start);
        // The point (0, 0) is outside the window, so even a touch that cannot start a drag stops
        // the glide and resets content that is past its start.
        rig.area->press(0, 0);
        QVERIFY(!rig.area->gliding());
        QCOMPARE(rig.offset().y(), to_zero ? 0.0 : gliding_at);
    }

    // The drag carries the item on from where it is, whether or not its rest position is the
    // window's corner.
    void drag_follows_from_where_it_was_data()
    {
        QTest::addColumn<QPointF>("rest");
        QTest::newRow("rest on the window") << ScrollRig::WINDOW.topLeft();
        // Here the rest position is 40 below the window's top. A drag that reckoned from the
        // window's corner would be off by that amount on its first frame.
        QTest::newRow("rest below the window's top") << ScrollRig::WINDOW.topLeft() + QPointF(0, 40);
    }
    void drag_follows_from_where_it_was()
    {
        QFETCH(QPointF, rest);
        ScrollRig rig(Area::VERTICAL, {2400, 2000}, rest);
        rig.put({0, -300});
        rig.drag(inside(), {0, -10}, 1);
        QCOMPARE(rig.offset().y(), -310.0);
        // The finger is now 25 above where it went down, and the item is 25 from where it was
        // then. The offset follows the whole distance from the touch-down, so the uneven second
        // step of 15 adds no error.
        rig.drag_hold(inside() + QPointF(0, -25), 1);
        QCOMPARE(rig.offset().y(), -325.0);
    }

    void touch_outside_never_drags_data()
    {
        QTest::addColumn<QPointF>("at");
        // The window spans 20 to 620 across and 100 to 900 down, so the first four points lie one
        // pixel outside one edge each.
        QTest::newRow("above") << QPointF(300, 99);
        QTest::newRow("below") << QPointF(300, 901);
        QTest::newRow("left") << QPointF(19, 500);
        QTest::newRow("right") << QPointF(621, 500);
        QTest::newRow("beyond a corner") << QPointF(700, 950);
    }
    void touch_outside_never_drags()
    {
        QFETCH(QPointF, at);
        ScrollRig rig(Area::VERTICAL | Area::HORIZONTAL);
        rig.put({-300, -300});
        // The finger moves 100 left and 100 up in all. From the points below, to the right and
        // beyond the corner it ends inside the window, which shows that only the place of the
        // touch-down counts.
        rig.release(rig.drag(at, {-20, -20}, 5));
        QVERIFY(!rig.area->gliding());
        QCOMPARE(rig.offset(), QPointF(-300, -300));
        // A touch that did not start a drag remains a valid click, however far the finger went.
        QVERIFY(rig.area->valid_click());
    }

    // Content shorter than the window is past its end at rest; a release drives it to the end
    // limit, the window's far edge, and leaves it exactly there.
    void short_content_goes_to_far_edge_data()
    {
        QTest::addColumn<qreal>("step");
        QTest::addColumn<int>("frames");
        // Even a tap with no movement sends the content to the far edge, as at rest it is already
        // past its end.
        QTest::newRow("tap") << 0.0 << 1;
        QTest::newRow("dragged up") << -10.0 << 10;
        QTest::newRow("flicked up") << -40.0 << 3;
        QTest::newRow("dragged down a little") << 10.0 << 5;
        QTest::newRow("flicked down") << 40.0 << 3;
        // The finger travels 800 here, beyond the 500 of the end limit, so the item has to come
        // back from the other side.
        QTest::newRow("dragged past the far edge") << 20.0 << 40;
    }
    void short_content_goes_to_far_edge()
    {
        QFETCH(qreal, step);
        QFETCH(int, frames);
        ScrollRig rig(Area::VERTICAL, {600, 300});
        QCOMPARE(rig.area->overshoot(Area::VERTICAL), Area::END);
        // The window is 800 high and the content 300, so the end limit is 500 below the rest
        // position. An offset of 0 is less than that, which is why the line above finds an
        // overshoot at the end.
        QCOMPARE(rig.end_offset().y(), 500.0);
        rig.release(rig.drag(inside(), {0, step}, frames));
        QVERIFY(rig.settle());
        QVERIFY2(rig.offset().y() == 500, qPrintable(QString::number(rig.offset().y())));
    }

    void limits_and_halves_data()
    {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<int>("overshoot");
        QTest::addColumn<int>("half");
        QTest::newRow("at rest") << 0.0 << Area::NONE << Area::START;
        QTest::newRow("just past start") << 0.5 << Area::START << Area::START;
        QTest::newRow("upper half") << -599.0 << Area::NONE << Area::START;
        // The end limit is 1200 away, so -600 is the exact middle and counts to the end half,
        // while -599 still counts to the start.
        QTest::newRow("middle") << -600.0 << Area::NONE << Area::END;
        // The limits belong to the allowed range: exactly -1200 is no overshoot, and half a pixel
        // more is.
        QTest::newRow("on the end limit") << -1200.0 << Area::NONE << Area::END;
        QTest::newRow("just past end") << -1200.5 << Area::END << Area::END;
    }
    void limits_and_halves()
    {
        QFETCH(qreal, offset);
        QFETCH(int, overshoot);
        QFETCH(int, half);
        ScrollRig rig;
        rig.put({0, offset});
        QCOMPARE(rig.area->overshoot(Area::VERTICAL), overshoot);
        QCOMPARE(rig.area->half(Area::VERTICAL), half);
    }

    // valid_click: true from each touch-down; false once a frame sees the finger more than
    // 2 pixels from where it went down along a scrolled axis.
    void valid_click_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("inside");
        // The points of a path are offsets from the touch-down, not steps, and the finger is at
        // each of them for one frame.
        QTest::addColumn<QList<QPointF>>("path");
        QTest::addColumn<bool>("valid");
        const int v = Area::VERTICAL;
        QTest::newRow("still") << v << true << QList<QPointF>{{0, 0}, {0, 0}} << true;
        // A distance of exactly 2 still counts as a click. From 2 to -2 the finger moves 4 in one
        // frame, which passes because each point is measured from the touch-down.
        QTest::newRow("wobble within 2") << v << true << QList<QPointF>{{0, 2}, {0, -2}, {2, 1}} << true;
        QTest::newRow("2.5 down") << v << true << QList<QPointF>{{0, 2.5}} << false;
        QTest::newRow("3 up") << v << true << QList<QPointF>{{0, -3}} << false;
        // Coming back does not make the click valid again within the same touch.
        QTest::newRow("out and back") << v << true << QList<QPointF>{{0, 5}, {0, 0}, {0, 0}} << false;
        QTest::newRow("sideways on a vertical area") << v << true << QList<QPointF>{{10, 0}} << true;
        QTest::newRow("sideways on a horizontal area") << Area::HORIZONTAL << true << QList<QPointF>{{10, 0}} << false;
        QTest::newRow("outside the area") << v << false << QList<QPointF>{{0, 50}} << true;
    }
    void valid_click()
    {
        QFETCH(int, type);
        QFETCH(bool, inside);
        QFETCH(QList<QPointF>, path);
        QFETCH(bool, valid);
        ScrollRig rig(type);
        rig.put({-300, -300});
        // The class name is needed because the fetched bool of the same name hides the static
        // method here. The point (10, 10) lies outside the rig's window.
        const QPointF down = inside ? TestScrollArea::inside() : QPointF(10, 10);
        rig.area->press(down.x(), down.y());
        for (const QPointF& p : path) {
            rig.area->move(down.x() + p.x(), down.y() + p.y());
            // The distance is looked at once a frame, so each move has to be followed by a frame
            // or it would go unseen.
            rig.clock.advance(Clock::FRAME_MS);
        }
        rig.release(down + path.last());
        QCOMPARE(rig.area->valid_click(), valid);
        // Whatever the last touch was judged to be, a new touch-down starts as valid.
        rig.area->press(down.x(), down.y());
        QVERIFY(rig.area->valid_click());
    }

    void valid_click_through_the_lifecycle()
    {
        ManualClock clock;
        QObject layout;
        new ScrollItem(QStringLiteral("list"), {0, 0, 600, 2000}, &layout);
        // Built without the rig, whose constructor has already called disable() and enable(). The
        // layout is declared first, so the area is destroyed before its parent and leaves it in
        // time; the other way round the parent would delete an object on the stack.
        Area area(clock, {0, 0, 600, 800}, &layout);
        QVERIFY(area.set_item(QStringLiteral("list")));
        QVERIFY(!area.valid_click());
        area.press(300, 400); // not listening yet
        QVERIFY(!area.valid_click());
        QVERIFY(!area.dragging());
        area.disable();
        // disable() makes taps valid even when the area was never enabled, so items under an area
        // that does not scroll can still be tapped.
        QVERIFY(area.valid_click());
        area.enable();
        area.press(300, 400);
        area.move(300, 300);
        clock.advance(Clock::FRAME_MS);
        QVERIFY(!area.valid_click());
        // disable() ends the drag where it stands and lets every tap count.
        const qreal at = area.item()->y();
        area.disable();
        QVERIFY(area.valid_click());
        QVERIFY(!area.dragging());
        // The finger moves on and ten frames pass, but the item must not follow. The pending count
        // of zero shows that no frame timer was left on the clock.
        area.move(300, 0);
        clock.advance(10 * Clock::FRAME_MS);
        QCOMPARE(area.item()->y(), at);
        QCOMPARE(clock.pending(), 0);
    }

    void disable_stops_a_glide()
    {
        ScrollRig rig;
        rig.put({0, -600});
        rig.release(rig.drag(inside(), {0, -20}, 3));
        // Three steps take only a little off a speed of 20, so the glide is certain to be under
        // way when disable() is called.
        rig.clock.advance(3 * Area::GLIDE_MS);
        QVERIFY(rig.area->gliding());
        const qreal at = rig.offset().y();
        rig.area->disable();
        QVERIFY(!rig.area->gliding());
        rig.clock.advance(1000);
        QCOMPARE(rig.offset().y(), at);
    }

    void bad_type_data()
    {
        QTest::addColumn<int>("type");
        // The rows have no axis bit, a bit outside the two, all bits, and both axis bits with one
        // more. In -1 and 7 the valid bits are set, so testing for those alone would wrongly
        // accept them.
        QTest::newRow("0") << 0;
        QTest::newRow("4") << 4;
        QTest::newRow("-1") << -1;
        QTest::newRow("7") << 7;
    }
    void bad_type()
    {
        QFETCH(int, type);
        ScrollRig rig;
        QStringList lines;
        set_trace_sink([&](const QString& line) { lines << line; });
        const bool accepted = rig.area->set_type(type);
        // The sink holds a reference to the local lines, and a failing QVERIFY returns from the
        // function at once. It is therefore removed before the first check, and the result is kept
        // in accepted until then.
        set_trace_sink({});
        QVERIFY(!accepted);
        // A refused type leaves the earlier one in force, and a valid one is still accepted
        // afterwards.
        QCOMPARE(rig.area->type(), Area::VERTICAL);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(QStringLiteral("Type must be 1, 2, or 1 | 2 (eg. 3)")), qPrintable(lines[0]));
        QVERIFY(rig.area->set_type(Area::VERTICAL | Area::HORIZONTAL));
        QCOMPARE(rig.area->type(), 3);
    }

    void bad_item_data()
    {
        // Says how the value is handed over: as a name to look up, as the object itself, or as a
        // null object pointer.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown name") << "name" << "nowhere_mc";
        QTest::newRow("sibling that is not content") << "name" << "label_mc";
        // An item of this name exists and is proper content, but it belongs to another parent, so
        // it is not among the area's siblings.
        QTest::newRow("content elsewhere") << "name" << "other_mc";
        QTest::newRow("empty name") << "name" << "";
        QTest::newRow("object that is not content") << "object" << "label_mc";
        QTest::newRow("null") << "null" << "";
    }
    void bad_item()
    {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        ManualClock clock;
        QObject layout;
        QObject elsewhere;
        auto* list = new ScrollItem(QStringLiteral("list_mc"), {0, 0, 600, 2000}, &layout);
        auto* label = new QObject(&layout);
        // A plain QObject with a name: the lookup can find it, but it is not a ScrollItem and has
        // to be refused.
        label->setObjectName(QStringLiteral("label_mc"));
        new ScrollItem(QStringLiteral("other_mc"), {0, 0, 600, 2000}, &elsewhere);
        Area area(clock, {0, 0, 600, 800}, &layout);
        // A good item is attached first, so the test can show that a refused value leaves it in
        // place.
        QVERIFY(area.set_item(QVariant::fromValue(list)));

        QStringList lines;
        set_trace_sink([&](const QString& line) { lines << line; });
        QVariant value = kind == "name"     ? QVariant(named)
                         : kind == "object" ? QVariant::fromValue(label)
                                            : QVariant::fromValue<QObject*>(nullptr);
        const bool accepted = area.set_item(value);
        // Removed before any check can return early, as the sink refers to the local list.
        set_trace_sink({});
        QVERIFY(!accepted);
        QCOMPARE(area.item(), list);
        QCOMPARE(lines.size(), 1);
        // The trace has to name what was refused. The rows with an empty name are left out, since
        // any line contains the empty string.
        if (!named.isEmpty())
            QVERIFY2(lines[0].contains(named), qPrintable(lines[0]));
    }

    // The item is taken by name among the area's siblings or as the object; zero is its
    // position then, and the mask is the window.
    void attaching_the_item()
    {
        ManualClock clock;
        QObject layout;
        auto* list = new ScrollItem(QStringLiteral("video_holder_mc"), {20, 130, 600, 2000}, &layout);
        Area area(clock, {20, 100, 600, 800}, &layout);
        QCOMPARE(area.w(), 600.0);
        QCOMPARE(area.h(), 800.0);
        QVERIFY(area.set_item(QVariant(QStringLiteral("video_holder_mc"))));
        QCOMPARE(area.item(), list);
        // The item rests 30 below the window's top, so zero has to come from the item and the mask
        // from the window; with equal corners the two could be mixed up unseen.
        QCOMPARE(area.zero(), QPointF(20, 130));
        QCOMPARE(area.mask(), QRectF(20, 100, 600, 800));
        // No type has been set yet, so this shows that an area starts out vertical. The thumbs
        // follow the type, and set_type() swaps them with the item already attached.
        QVERIFY(area.vertical_thumb());
        QVERIFY(!area.horizontal_thumb());
        QVERIFY(area.set_type(Area::HORIZONTAL));
        QVERIFY(!area.vertical_thumb());
        QVERIFY(area.horizontal_thumb());
    }

    // A press with no item attached does nothing but reset valid_click.
    void press_without_item()
    {
        ManualClock clock;
        Area area(clock, {0, 0, 600, 800});
        area.enable();
        area.press(300, 400);
        area.move(300, 200);
        clock.advance(Clock::FRAME_MS);
        // valid_click is false on a new area, so true here comes from enabling it or from the
        // press, and the 200 pixels moved since have not cleared it.
        QVERIFY(area.valid_click());
        QVERIFY(!area.dragging());
        area.release(300, 200);
        // Without an item no frame timer may be left behind, either by the press or by the
        // release.
        QCOMPARE(clock.pending(), 0);
    }
};

// Nothing here opens a window, so a core application without a GUI is enough. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestScrollArea)
#include "test_scroll_area.moc"
