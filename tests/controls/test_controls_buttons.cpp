/*
 * Drives the buttons and the loading spinner without a window and compares the frame or angle they
 * end on. The button tests call the pointer methods and click() directly, read the frame number
 * back and count clicks with a signal spy. The spinner runs on a ManualClock, so its time passes
 * only through advance(). Each test builds its own objects, so no state passes from one test to
 * the next.
 */
#include "controls/basic_button.h"
#include "controls/loading_spin.h"
#include "controls/radio_button.h"
#include "platform/manual_clock.h"

#include <QtTest>

class TestButtons : public QObject {
    Q_OBJECT

    static void apply(BasicButton& button, const QString& event)
    {
        // QFAIL returns from this helper only: the test is marked as failed, but the caller still
        // goes on to its own compare.
        if (event == "over")
            button.pointer_over();
        else if (event == "out")
            button.pointer_out();
        else if (event == "up")
            button.pointer_up();
        else
            QFAIL(qPrintable("unknown event " + event));
    }

private slots:
    void look_follows_pointer_data()
    {
        // The row names tell the frames apart: 1 is normal, 2 is highlighted, 3 is selected.
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("frame");
        QTest::newRow("over normal") << 1 << true << "over" << 2;
        QTest::newRow("over selected") << 3 << true << "over" << 3;
        QTest::newRow("out highlighted") << 2 << true << "out" << 1;
        QTest::newRow("out selected") << 3 << true << "out" << 3;
        QTest::newRow("up normal") << 1 << true << "up" << 1;
        QTest::newRow("up highlighted") << 2 << true << "up" << 1;
        // A release sends a BasicButton back to 1 even from 3. A RadioButton differs: it keeps its
        // frame on release.
        QTest::newRow("up selected") << 3 << true << "up" << 1;
        // A disabled button expects its start frame back. "out" on frame 2 stays 2 here, where an
        // enabled button would go to 1.
        QTest::newRow("disabled over") << 1 << false << "over" << 1;
        QTest::newRow("disabled out") << 2 << false << "out" << 2;
        QTest::newRow("disabled up") << 2 << false << "up" << 2;
        QTest::newRow("disabled up selected") << 3 << false << "up" << 3;
    }
    void look_follows_pointer()
    {
        QFETCH(int, start);
        QFETCH(bool, enabled);
        QFETCH(QString, event);
        QFETCH(int, frame);
        BasicButton button;
        button.show_frame(start);
        if (!enabled)
            button.disable();
        apply(button, event);
        QCOMPARE(button.frame(), frame);
    }

    void disabled_button_still_reports_clicks()
    {
        BasicButton button;
        QVERIFY(button.enabled());
        QVERIFY(button.hand_cursor());
        QSignalSpy clicked(&button, &BasicButton::clicked);
        button.pointer_over();
        QCOMPARE(button.frame(), 2);

        // Disabling removes the hand cursor and leaves the frame alone. It does not silence
        // click(), so an owner that wants no clicks must stop listening itself.
        button.disable();
        QVERIFY(!button.hand_cursor());
        QCOMPARE(button.frame(), 2);
        button.click();
        QCOMPARE(clicked.count(), 1);

        // The spy goes on counting across cleanUp(), which shows that outside connections survive
        // it.
        button.cleanUp();
        button.enable();
        QVERIFY(button.hand_cursor());
        button.pointer_out();
        QCOMPARE(button.frame(), 1);
        button.click();
        QCOMPARE(clicked.count(), 2);
    }

    void radio_group_selects_one()
    {
        RadioButton a, b, c;
        // Set before connectButtons(), which must add RADIO_LIST beside "tab" and not replace the
        // variables.
        c.set_button_vars({{"tab", "share"}});
        // Each button is given the others and not itself, and the list keeps the order passed in.
        a.connectButtons({&b, &c});
        b.connectButtons({&a, &c});
        c.connectButtons({&a, &b});
        QCOMPARE(c.button_vars().value("tab"), QVariant("share"));
        const QVariantList list = c.button_vars().value(RadioButton::RADIO_LIST).toList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).value<QObject*>(), &a);
        QCOMPARE(list.at(1).value<QObject*>(), &b);

        a.selected();
        c.pointer_over();
        QCOMPARE(c.frame(), 2);
        // Selecting b resets the buttons in its list whatever they showed: a goes from 3 to 1 and
        // c from 2 to 1.
        b.selected();
        QCOMPARE(a.frame(), 1);
        QCOMPARE(b.frame(), 3);
        QCOMPARE(c.frame(), 1);
    }

    void radio_up_keeps_frame_and_reports_click()
    {
        RadioButton a, b;
        a.connectButtons({&b});
        QSignalSpy clicked(&b, &BasicButton::clicked);
        a.selected();
        a.pointer_over();
        QVERIFY(!a.pointer_up());
        QCOMPARE(a.frame(), 3);

        b.pointer_over();
        // Neither the release nor the click selects b. It stays highlighted at 2 until the pointer
        // leaves, as selecting is a separate call to selected().
        QVERIFY(!b.pointer_up());
        b.click();
        QCOMPARE(b.frame(), 2);
        QCOMPARE(clicked.count(), 1);
        b.pointer_out();
        QCOMPARE(b.frame(), 1);
    }

    void radio_clean_up_drops_group()
    {
        RadioButton a, b;
        a.connectButtons({&b});
        b.selected();
        a.cleanUp();
        QVERIFY(!a.enabled());
        QVERIFY(!a.button_vars().contains(RadioButton::RADIO_LIST));
        // With the list gone, selecting a no longer reaches b, which stays at 3.
        a.selected();
        QCOMPARE(b.frame(), 3);
    }

    void radio_group_survives_a_deleted_member()
    {
        RadioButton a;
        auto* b = new RadioButton;
        b->show_frame(2);
        a.connectButtons({b});
        delete b;
        // The list still named b when it was deleted, so selected() has to pass over dead members.
        a.selected();
        QCOMPARE(a.frame(), 3);
        QVERIFY(a.radio_list().isEmpty());
    }

    void spinner_turns_on_frames_until_stopped()
    {
        ManualClock clock;
        LoadingSpin spin(clock);
        spin.clean_up();
        QVERIFY(!spin.turning());

        spin.init();
        // A second init() must not add a second turn: three frames at 5 degrees give 15, where two
        // turns would give 30.
        spin.init();
        clock.advance(Clock::FRAME_MS * 3);
        QCOMPARE(spin.rotation(), 15);

        spin.clean_up();
        spin.clean_up();
        clock.advance(Clock::FRAME_MS * 3);
        QCOMPARE(spin.rotation(), 15);
        // Nothing may stay queued on the clock after clean_up().
        QCOMPARE(clock.pending(), 0);

        spin.init();
        clock.advance(Clock::FRAME_MS * 70);
        // Turning resumes from the kept angle and wraps: 15 + 350 = 365, which reads as 5.
        QCOMPARE(spin.rotation(), (15 + 5 * 70) % 360);
    }

    void spinner_stops_when_removed_and_restarts_on_init()
    {
        ManualClock clock;
        LoadingSpin spin(clock);
        spin.init();
        clock.advance(Clock::FRAME_MS);
        spin.removed();
        QVERIFY(!spin.turning());
        clock.advance(Clock::FRAME_MS * 5);
        QCOMPARE(spin.rotation(), 5);

        spin.init();
        QVERIFY(spin.turning());
        clock.advance(Clock::FRAME_MS * 2);
        // The angle survives removal: 5 from the first frame plus two more frames of 5.
        QCOMPARE(spin.rotation(), 15);
    }
};

QTEST_GUILESS_MAIN(TestButtons)
#include "test_controls_buttons.moc"
