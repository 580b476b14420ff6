/*
 * Opens the story list in a fresh world for each test, clicks its download buttons and watches the
 * message box, the addresses the world's browser received, and the screen-change signal. A click
 * puts the button's address in the screen's current_url and raises a question; the browser list
 * has to stay empty until OK is clicked on the leaving question. The tests share the local Stories
 * struct, whose open() must succeed first because it creates the screen and the spy that the other
 * helpers use.
 */
#include "list_world.h"

using namespace ScreenConstants;

// The story list: the leaving question online, the no-connection question offline, each OK
// running only its own action.
class TestScreenSelectionStory : public QObject {
    Q_OBJECT

    struct Stories {
        // The world comes first because members are destroyed in reverse order: the spy goes, then
        // the screen it watches, then the world that made the screen.
        ListWorld w;
        std::unique_ptr<ScreenSelectionStory> screen;
        std::unique_ptr<QSignalSpy> screens;

        bool open(const QString& manufacturer = "Android", bool online = true, const QString& language = "en")
        {
            // When the world fails to start, screen is still null, so a caller must wrap open() in
            // QVERIFY to stop before using it.
            if (!w.start(language, manufacturer, online))
                return false;
            w.ship_stories({Group{"Picture books",
                                  {Row{"Sea", "", "https://apps.example.com/sea", "https://play.example.com/sea"},
                                   Row{"Moon", "", "https://apps.example.com/moon", "https://play.example.com/moon"}}},
                            Group{"More", {Row{"Snow", "", "https://apps.example.com/snow", "market://details?id=snow"}}}},
                           language);
            screen = w.story();
            // Attached before the screen opens, so a screen change asked for during opening is
            // counted too.
            screens = std::make_unique<QSignalSpy>(screen.get(), &Screen::new_screen_event);
            w.open(*screen);
            return true;
        }
        // Indexes run on through both categories: 0 is Sea, 1 is Moon and 2 is Snow, the only row
        // of "More".
        BasicButton* button(int i) { return screen->entries().at(i)->download_btn(); }
        SimpleMessageBox* box() { return screen->msg_box(); }
    };

private slots:
    void online_the_leaving_question_comes_first_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("url");
        // Moon's two addresses differ, so picking the wrong platform's one fails the test: Apple
        // takes the third field of the Row, Android the fourth.
        QTest::newRow("ios en") << "Apple" << "en" << "Available at the iTunes Store."
                                << "Are you sure you want to leave this app?" << "Cancel" << "Lets go"
                                << "https://apps.example.com/moon";
        QTest::newRow("android en") << "Android" << "en" << "Available at the Play Store."
                                    << "Are you sure you want to leave this app?" << "Cancel" << "Lets go"
                                    << "https://play.example.com/moon";
        // Only the words change with the language; the address is the same as in the row above.
        // Literals streamed into a row are stored as QString decoded from UTF-8, so the columns
        // must be QString and this file must stay UTF-8.
        QTest::newRow("android cy") << "Android" << "cy" << "Ar gael o Play Store"
                                    << "Wyt ti'n siŵr dy fod ti am adael yr ap?" << "Nac ydw" << "Ydw"
                                    << "https://play.example.com/moon";
    }
    void online_the_leaving_question_comes_first()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, cancel);
        QFETCH(QString, ok);
        QFETCH(QString, url);
        Stories s;
        QVERIFY(s.open(manufacturer, true, language));
        QCOMPARE(s.button(1)->btn_txt(), language == "en" ? QString("Download") : QString("Lawrlwytho"));
        // The address is already on the button before any click, while the box is still hidden.
        QCOMPARE(s.button(1)->button_vars().value("the_url").toString(), url);
        QVERIFY(!s.box()->shown());

        s.button(1)->click();
        QCOMPARE(s.screen->current_url(), url);
        QVERIFY(s.box()->shown());
        QCOMPARE(s.box()->msg_title(), title);
        QCOMPARE(s.box()->msg_txt(), text);
        QCOMPARE(s.box()->cancel_btn()->btn_txt(), cancel);
        QCOMPARE(s.box()->ok_btn()->btn_txt(), ok);
        // With the question up, nothing may have reached the browser; otherwise the click itself
        // would have left the app.
        QVERIFY(s.w.browser.urls.isEmpty());
        s.box()->ok_btn()->click();
        QCOMPARE(s.w.browser.urls, QList<QUrl>{QUrl(url)});
        QVERIFY(!s.box()->shown());
        // OK uses up the stored action, and going to the browser is not a change of screen, so the
        // spy stays empty.
        QVERIFY(!s.screen->question_pending());
        QVERIFY(s.screens->isEmpty());
    }

    // Offline: "Try again" asks again until the device is online, then the leaving question.
    void offline_the_child_is_asked_to_connect()
    {
        Stories s;
        QVERIFY(s.open("Android", false));
        s.button(2)->click();
        QCOMPARE(s.box()->msg_title(), QString("Do you have an internet connection?"));
        QCOMPARE(s.box()->msg_txt(), QString("No internet connection detected"));
        QCOMPARE(s.box()->cancel_btn()->btn_txt(), QString("Cancel"));
        QCOMPARE(s.box()->ok_btn()->btn_txt(), QString("Try again"));
        // The device is still offline, so OK runs the check again and has to bring back the same
        // question rather than close the box.
        s.box()->ok_btn()->click();
        QVERIFY(s.box()->shown());
        QCOMPARE(s.box()->msg_title(), QString("Do you have an internet connection?"));
        // The connection changes while the box is up. The next OK must look at it afresh, and then
        // leads to the leaving question, not straight to the browser.
        s.w.set_online(true);
        s.box()->ok_btn()->click();
        QCOMPARE(s.box()->msg_title(), QString("Available at the Play Store."));
        QVERIFY(s.w.browser.urls.isEmpty());
        s.box()->ok_btn()->click();
        QCOMPARE(s.w.browser.urls, QList<QUrl>{QUrl("market://details?id=snow")});
    }

    // A cancelled question leaves no action behind for the next one.
    void questions_keep_their_own_actions()
    {
        Stories s;
        QVERIFY(s.open());
        // Sea's question is cancelled first. If its action survived, the OK in the next question
        // could open Sea's address, which the empty browser list below would expose.
        s.button(0)->click();
        s.box()->cancel_btn()->click();
        QVERIFY(!s.box()->shown());
        QVERIFY(!s.screen->question_pending());

        s.w.set_online(false);
        s.button(1)->click();
        QCOMPARE(s.box()->msg_title(), QString("Do you have an internet connection?"));
        s.box()->ok_btn()->click(); // checks again, still offline
        QCOMPARE(s.box()->msg_title(), QString("Do you have an internet connection?"));
        QVERIFY(s.w.browser.urls.isEmpty());
        s.box()->cancel_btn()->click();

        // And the other way round: a cancelled no-connection question does not come back.
        s.w.set_online(true);
        s.button(0)->click();
        QCOMPARE(s.box()->msg_title(), QString("Available at the Play Store."));
        s.box()->ok_btn()->click();
        // The list is compared whole, so one address too many, such as Moon's from the cancelled
        // question, fails as surely as a wrong one.
        QCOMPARE(s.w.browser.urls, QList<QUrl>{QUrl("https://play.example.com/sea")});
        QVERIFY(!s.box()->shown());
    }

    void a_closed_category_hides_and_disables_its_entries()
    {
        Stories s;
        QVERIFY(s.open());
        ListHolder* first = s.screen->holders().at(0);
        first->title()->click();
        for (ListEntry* e : first->entries()) {
            QVERIFY(!e->parts_visible());
            QVERIFY(!e->takes_pointer());
            QVERIFY(!e->download_btn()->enabled());
            QVERIFY(!e->loader_visible());
            // The click is sent straight to the disabled button, to show that it is ignored and
            // not merely out of sight.
            e->download_btn()->click();
        }
        QVERIFY(!s.box()->shown());
        // Entry 2 belongs to the second category, which must not close along with the first.
        QVERIFY(s.screen->entries().at(2)->parts_visible());

        // A second click on the title opens the category again, and its buttons have to work as
        // before.
        first->title()->click();
        s.button(0)->click();
        QVERIFY(s.box()->shown());
    }

    void a_drag_on_a_download_button_asks_nothing()
    {
        Stories s;
        QVERIFY(s.open());
        // Checked first because the test needs a list that scrolls: the sum is 1110, which is more
        // than the 810 available.
        QVERIFY(s.screen->scrollbar_mc()->enabled()); // 680 + 20 + 390 + 20 > 810
        drag(s.w.clock, *s.screen->scrollbar_mc(), 420, 420, 12);
        // The click that follows the drag has to be dropped, so no question appears.
        s.button(0)->click();
        QVERIFY(!s.box()->shown());
    }

    // quick_story is read and cleared; nothing names an e-book, so the list is shown.
    void quick_story_shows_the_list()
    {
        // Created before the screen, since the line it must catch is written while the list opens.
        TraceCapture traces;
        Stories s;
        // Set before open(), which is where the screen is made and the flag is read and cleared.
        s.w.global.quick_story = true;
        QVERIFY(s.open());
        QVERIFY(!s.w.global.quick_story);
        QCOMPARE(s.screen->holders().size(), 2);
        QVERIFY(!s.box()->shown());
        QVERIFY(traces.contains("[ScreenSelectionStory init] quick_story without an e-book: showing the list"));
    }

    void leaving_hides_the_question_and_drops_its_action()
    {
        Stories s;
        QVERIFY(s.open());
        s.button(0)->click();
        s.screen->clean_up();
        QVERIFY(!s.box()->shown());
        QVERIFY(!s.screen->question_pending());
        // Neither the old OK button, nor a download button, nor the back button may do anything
        // after clean_up(): no address is opened and no screen is asked for.
        s.box()->ok_btn()->click();
        s.button(1)->click();
        s.screen->back_btn()->click();
        QVERIFY(s.w.browser.urls.isEmpty());
        QVERIFY(!s.box()->shown());
        QVERIFY(s.screens->isEmpty());
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestScreenSelectionStory)
#include "test_screen_selection_story.moc"
