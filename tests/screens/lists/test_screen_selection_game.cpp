/*
 * Drives the game list with scripted parts in place of the real world: a test ships rows, opens
 * the screen, clicks buttons and answers the internet checks by hand through report(). A built-in
 * row leads straight to a screen change, while an external row first makes a monitor whose answer
 * decides between the browser and the question box. The tests read the outcome from the screen
 * spy, the browser's list of addresses, the list of monitors and the shared global object. Quick
 * play enters through that same global object, so its fields have to be set before the screen is
 * opened.
 */
#include "list_world.h"

using namespace ScreenConstants;

// The game list: built-in and external rows, the external game's one-shot check with the
// no-connection question, and quick play from a promo.
class TestScreenSelectionGame : public QObject {
    Q_OBJECT

    struct Games {
        // Declared first and so destroyed last: the spy goes before the screen it watches, and the
        // screen before the world it was made from.
        ListWorld w;
        std::unique_ptr<ScreenSelectionGame> screen;
        std::unique_ptr<QSignalSpy> screens;
        // Number of monitors that existed before the screen was opened. checks() starts counting
        // here, so earlier ones are not mistaken for game checks.
        int monitors_before = 0;

        // The order matters: the rows are shipped before the screen is made, and the spy is
        // attached before w.open(), because quick play can ask for the game screen during opening.
        // On false the screen is still null, so callers wrap this in QVERIFY.
        bool open(const QList<Row>& games, const QString& manufacturer = "Android", const QString& language = "en")
        {
            if (!w.start(language, manufacturer))
                return false;
            w.ship_games(games, language);
            screen = w.game();
            screens = std::make_unique<QSignalSpy>(screen.get(), &Screen::new_screen_event);
            // Taken after the screen is made but before it is opened, so the brand check that
            // quick play starts while opening is counted.
            monitors_before = int(w.monitors.made.size());
            w.open(*screen);
            return true;
        }
        // The index runs over the whole list in shipped order. Here row i also has holder i, which
        // the tests use to close one game by its title. at() needs an index within range.
        BasicButton* button(int i) { return screen->entries().at(i)->download_btn(); }
        // The screen's own monitors, in the order made.
        QList<ScriptedMonitor*> checks() const
        {
            QList<ScriptedMonitor*> out;
            for (qsizetype i = monitors_before; i < w.monitors.made.size(); ++i)
                out << w.monitors.made.at(i).data();
            return out;
        }
        // The latest monitor, or null when none was made. Retries add monitors at the end, so
        // after a click on "Try again" this is the new check and no longer the one that failed.
        ScriptedMonitor* check() const { return checks().isEmpty() ? nullptr : checks().last(); }
        SimpleMessageBox* box() { return screen->msg_box(); }
    };

    static Row external(const QString& ios = "https://games.example.com/ios",
                        const QString& android = "https://games.example.com/android")
    {
        // The third field is the Apple address, the fourth the Android one, and the last the kind.
        // "web" gives an external row because it is not exactly "internal".
        return Row{"Far game", "", ios, android, "web"};
    }

private slots:
    void rows_are_internal_or_external_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("game_type");
        QTest::addColumn<QString>("label");
        QTest::newRow("internal") << "internal" << "internal" << "Play";
        // The kind is matched exactly: a capital letter, an empty string or a trailing space each
        // make the row external.
        QTest::newRow("Internal") << "Internal" << "external" << "Download";
        QTest::newRow("empty") << "" << "external" << "Download";
        QTest::newRow("external") << "external" << "external" << "Download";
        QTest::newRow("trailing space") << "internal " << "external" << "Download";
    }
    void rows_are_internal_or_external()
    {
        QFETCH(QString, kind);
        QFETCH(QString, game_type);
        QFETCH(QString, label);
        Games g;
        QVERIFY(g.open({Row{"A game", "", "ios_id", "android_id", kind}}));
        BasicButton* b = g.button(0);
        QVERIFY(b->enabled());
        QCOMPARE(b->btn_txt(), label);
        QCOMPARE(b->button_vars().value("game_type").toString(), game_type);
        // open() defaults to an Android device, so the fourth field is expected, for built-in and
        // external rows alike.
        QCOMPARE(b->button_vars().value("url").toString(), QString("android_id"));
        QCOMPARE(g.screen->holders().at(0)->title()->lbl_title(), QString("A game"));
        QCOMPARE(g.screen->entries().at(0)->lbl_1(), QString("about A game"));

        // Welsh labels on a toggle.
        g.screen->setup_text(ListWorld::texts("cy"), "cy");
        QCOMPARE(b->btn_txt(), label == "Play" ? QString("Chwarae") : QString("Lawrlwytho"));
        QCOMPARE(g.screen->back_btn()->btn_txt(), QString("Nôl"));
    }

    void the_platform_picks_the_url_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("url");
        QTest::newRow("ios: game_url") << "Apple" << "https://games.example.com/ios";
        QTest::newRow("android: android_url") << "Android" << "https://games.example.com/android";
    }
    void the_platform_picks_the_url()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, url);
        Games g;
        // The first row leaves out its kind and still behaves as a built-in game, as the click on
        // button 0 shows below. Both sorts of row therefore have to follow the platform.
        QVERIFY(g.open({Row{"Pond", "", "musicalPond", "drumkit"}, external()}, manufacturer));
        g.button(1)->click();
        QCOMPARE(g.check()->url, QUrl(url));
        g.check()->report(true);
        QCOMPARE(g.w.browser.urls, QList<QUrl>{QUrl(url)});
        g.button(0)->click();
        // A built-in game hands its name over through global.game_link and not through the
        // browser. On Apple that is "musicalPond", otherwise "drumkit".
        QCOMPARE(g.w.global.game_link, manufacturer == "Apple" ? QString("musicalPond") : QString("drumkit"));
    }

    // A built-in game starts without a check, even offline, also after its holder was closed
    // and opened again; while closed its button does nothing.
    void a_built_in_game_starts_at_once()
    {
        Games g;
        QVERIFY(g.open({Row{"Weeds", "", "wackaweed", "wackaweed"}, Row{"Ball", "", "ballGame", "ballGame"}}));
        g.w.set_online(false);
        ListHolder* second = g.screen->holders().at(1);
        second->title()->click();
        ListEntry* e = g.screen->entries().at(1);
        // Closing must hide the parts and also stop input. The click below would otherwise start a
        // game from a row the child cannot see.
        QVERIFY(!e->parts_visible());
        QVERIFY(!e->takes_pointer());
        QVERIFY(!g.button(1)->enabled());
        g.button(1)->click();
        QVERIFY(g.screens->isEmpty());

        second->title()->click();
        QVERIFY(e->parts_visible());
        QVERIFY(g.button(1)->enabled());
        g.button(1)->click();
        QCOMPARE(g.w.global.game_link, QString("ballGame"));
        QCOMPARE(asked(*g.screens), QStringList{SCREEN_GAME});
        // No monitor was made at all, so being offline had no chance to hold the game back.
        QVERIFY(g.checks().isEmpty());
        QCOMPARE(g.screen->current_url(), QString("ballGame"));
    }

    // External game: found opens the address; lost plays the fail noise and asks; "Try again"
    // checks once more; cancel leaves the child on the list with nothing pending.
    void an_external_game_is_checked_first()
    {
        Games g;
        QVERIFY(g.open({external("https://a.example.com/x", "https://b.example.com/y")}));
        g.button(0)->click();
        QVERIFY(g.w.browser.urls.isEmpty());
        ScriptedMonitor* first = g.check();
        QVERIFY(first);
        QCOMPARE(first->url, QUrl("https://b.example.com/y"));
        // The check is one-shot, so a retry needs a fresh monitor. That is why the count of checks
        // goes from 1 to 2 to 3 below.
        QVERIFY(!first->persistent);

        first->report(false);
        QVERIFY(!g.screen->checking());
        QVERIFY(g.box()->shown());
        QCOMPARE(g.box()->msg_title(), QString("Do you have an internet connection?"));
        QCOMPARE(g.box()->msg_txt(), QString("No internet connection detected"));
        QCOMPARE(g.box()->cancel_btn()->btn_txt(), QString("Cancel"));
        QCOMPARE(g.box()->ok_btn()->btn_txt(), QString("Try again"));
        QVERIFY(g.w.browser.urls.isEmpty());

        // The box goes as soon as the retry starts, and comes back only if that check fails too.
        g.box()->ok_btn()->click();
        QVERIFY(!g.box()->shown());
        QCOMPARE(g.checks().size(), 2);
        QCOMPARE(g.check()->url, QUrl("https://b.example.com/y"));
        g.check()->report(false);
        QVERIFY(g.box()->shown());
        g.box()->ok_btn()->click();
        QCOMPARE(g.checks().size(), 3);
        g.check()->report(true);
        QCOMPARE(g.w.browser.urls, QList<QUrl>{QUrl("https://b.example.com/y")});
        QVERIFY(!g.box()->shown());

        // Cancel: the box goes, nothing else happens, and no retry is left behind.
        g.button(0)->click();
        g.check()->report(false);
        g.box()->cancel_btn()->click();
        QVERIFY(!g.box()->shown());
        // Four by now: three from the first round and one from the click after it. OK on the
        // hidden box must not add a fifth.
        const int made = int(g.checks().size());
        g.box()->ok_btn()->click();
        QCOMPARE(int(g.checks().size()), made);
        QCOMPARE(g.w.browser.urls.size(), 1);
        QVERIFY(g.screens->isEmpty());
    }

    // Leaving with a check in flight or a question up: nothing answers afterwards.
    void leaving_drops_the_check_and_the_question()
    {
        Games g;
        QVERIFY(g.open({external(), external()}));
        g.button(0)->click();
        g.check()->report(false);
        QVERIFY(g.box()->shown());
        g.box()->ok_btn()->click(); // a second check in flight
        // Kept because the monitor is still used after clean_up(), to give an answer that comes
        // too late.
        ScriptedMonitor* pending = g.check();
        g.screen->clean_up();
        QVERIFY(!pending->running);
        pending->report(true);
        QVERIFY(g.w.browser.urls.isEmpty());
        QVERIFY(!g.box()->shown());
        g.button(1)->click();
        // The latest monitor is still the old one, so the click on a left screen started no new
        // check.
        QCOMPARE(g.check(), pending);
    }

    // A drag that starts on a game's button does not start the game.
    void a_drag_on_a_button_does_nothing()
    {
        Games g;
        QVERIFY(g.open({Row{"a", "", "drumkit", "drumkit"}, Row{"b", "", "drumkit", "drumkit"}, external(),
                        Row{"c", "", "drumkit", "drumkit"}}));
        IOSScrollArea* area = g.screen->scrollbar_mc();
        // If the list were too short to scroll, there would be no drag and the test would prove
        // nothing.
        QVERIFY(area->enabled());
        drag(g.w.clock, *area, 400, 360, 25);
        // Button 0 is built-in and button 2 external, so both ways of starting are tried: the
        // first would show up as a screen change, the second as a check.
        g.button(0)->click();
        g.button(2)->click();
        QVERIFY(g.screens->isEmpty());
        QVERIFY(g.checks().isEmpty());
    }

    // Quick play: the flag is cleared first; a built-in name goes straight to the game screen
    // without a list; anything else checks the brand site, then opens the promo's link.
    void quick_play_data()
    {
        QTest::addColumn<QString>("game_link");
        QTest::addColumn<bool>("built_in");
        // Taken from the screen's own list, so a name added there is tested here without further
        // work.
        for (const QString& name : ScreenSelectionGame::built_in_games())
            QTest::newRow(qPrintable(name)) << name << true;
        QTest::newRow("a web game") << "https://games.example.com/far" << false;
        // Built-in names are case-sensitive: "Drumkit" is not "drumkit" and goes the way of a web
        // link.
        QTest::newRow("a name in capitals") << "Drumkit" << false;
    }
    void quick_play()
    {
        QFETCH(QString, game_link);
        QFETCH(bool, built_in);
        Games g;
        // Both are set before open(), since the screen reads them while it opens and clears the
        // flag then.
        g.w.global.quick_game = true;
        g.w.global.game_link = game_link;
        QVERIFY(g.open({Row{"Pond", "", "musicalPond", "musicalPond"}}));
        QVERIFY(!g.w.global.quick_game);
        QVERIFY(g.screen->holders().isEmpty());
        QVERIFY(!g.screen->scrollbar_visible());
        if (built_in) {
            QCOMPARE(asked(*g.screens), QStringList{SCREEN_GAME});
            QCOMPARE(g.w.global.game_link, game_link);
            QVERIFY(g.checks().isEmpty());
            return;
        }
        QVERIFY(g.screens->isEmpty());
        QCOMPARE(g.screen->current_url(), game_link);
        // The first check asks for the brand site although current_url already holds the promo's
        // link.
        QCOMPARE(g.check()->url, g.w.brand_url());
        g.check()->report(false);
        QVERIFY(g.box()->shown());
        g.box()->ok_btn()->click();
        QCOMPARE(g.check()->url, QUrl(game_link)); // a retry checks the link itself
        g.check()->report(true);
        QCOMPARE(g.w.browser.urls.size(), game_link.startsWith("https://") ? 1 : 0); // others are refused

        // The back controls still lead home; the next visit shows the list.
        g.screen->back_btn()->click();
        QCOMPARE(asked(*g.screens), QStringList{SCREEN_INTRO});
        // The old screen is left before a second one is made from the same world. With the flag
        // cleared, that one builds its list of one row.
        g.screen->clean_up();
        auto again = g.w.game();
        g.w.open(*again);
        QCOMPARE(again->holders().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestScreenSelectionGame)
#include "test_screen_selection_game.moc"
