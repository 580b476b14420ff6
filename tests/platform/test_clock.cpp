/*
 * Checks the order and timing of a clock that moves when a test advances it, so no test waits in
 * real time. Callbacks append to locals captured by reference, and the tests read those after
 * advance() returns. Each Handle owns its call, so a test must hold it for as long as the call
 * should live.
 */
#include "platform/manual_clock.h"

#include <QtTest>

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void fires_in_due_order_then_scheduling_order()
    {
        ManualClock clock;
        QStringList order;
        Handle a = clock.call_later(30, [&] { order << "a30"; });
        Handle b = clock.call_later(10, [&] { order << "b10"; });
        Handle c = clock.call_later(10, [&] { order << "c10"; });
        clock.advance(9);
        QVERIFY(order.isEmpty());
        clock.advance(1);
        QCOMPARE(order, (QStringList{"b10", "c10"}));
        QCOMPARE(clock.now_ms(), 10);
        clock.advance(100);
        QCOMPARE(order, (QStringList{"b10", "c10", "a30"}));
        QVERIFY(!a.pending());
    }

    void cancelled_or_dropped_calls_never_run()
    {
        ManualClock clock;
        int runs = 0;
        Handle kept = clock.call_later(5, [&] { ++runs; });
        kept.cancel();
        { Handle dropped = clock.call_later(5, [&] { ++runs; }); }
        clock.advance(10);
        QCOMPARE(runs, 0);
        QCOMPARE(clock.pending(), 0);
    }

    void call_scheduled_while_advancing_runs_within_the_same_advance()
    {
        ManualClock clock;
        QList<qint64> at;
        // Declared out here because a Handle that dies cancels its call: one local to the callback
        // would be gone before 15.
        Handle inner;
        Handle outer = clock.call_later(10, [&] {
            at << clock.now_ms();
            // Counts from the time of the running callback, so it is due at 10 + 5 = 15, not at 20
            // + 5.
            inner = clock.call_later(5, [&] { at << clock.now_ms(); });
        });
        clock.advance(20);
        QCOMPARE(at, (QList<qint64>{10, 15}));
        QCOMPARE(clock.now_ms(), 20);
    }

    void repeating_timer_and_frames()
    {
        ManualClock clock;
        int ticks = 0;
        QList<qint64> frames;
        // The callback reads timer by reference, which works because it first runs inside
        // advance(), after the assignment.
        Handle timer = clock.every(100, [&] {
            if (++ticks == 3)
                timer.cancel(); // a timer may stop itself
        });
        Handle frame = clock.on_frame([&](qint64 now) { frames << now; });
        clock.advance(1000);
        QCOMPARE(ticks, 3);
        QCOMPARE(frames.size(), 1000 / Clock::FRAME_MS);
        QCOMPARE(frames.first(), qint64(Clock::FRAME_MS));
        frame.cancel();
        clock.advance(1000);
        QCOMPARE(frames.size(), 1000 / Clock::FRAME_MS);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
