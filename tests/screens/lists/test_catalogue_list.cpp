#include "list_world.h"

using namespace ScreenConstants;

// The list pattern as the three screens configure it: building, stacking, title taps, the
// scrolling rules, the thumbnail chain and leaving.
class TestCatalogueList : public QObject {
    Q_OBJECT

    // Ships a catalogue of the kind ("video", "game", "story") with groups of these sizes
    // (for games, one game per row of all groups) and makes its screen.
    static std::unique_ptr<CatalogueList> make(ListWorld& w, const QString& kind, const QList<int>& sizes)
    {
        // The group number goes into the row prefix, so sizes {2, 3} ask for two rows under "g0_"
        // and three under "g1_", and no two groups share a prefix.
        QList<Group> groups;
        for (int i = 0; i < sizes.size(); ++i)
            groups << Group{"group " + QString::number(i), ListWorld::rows(sizes.at(i), "g" + QString::number(i) + "_")};
        if (kind == "video") {
            w.ship_videos(groups);
            return w.video();
        }
        if (kind == "story") {
            w.ship_stories(groups);
            return w.story();
        }
        // Games have no groups, so the rows are joined into one flat list: {2, 3} would give five
        // games and therefore five holders. Any kind other than "video" and "story" ends up here.
        QList<Row> games;
        for (const Group& g : groups)
            games << g.rows;
        w.ship_games(games);
        return w.game();
    }

    // Entry positions count from the top of their own holder, which is why the first entry of
    // every video holder is expected at 100, however far down the list the holder lies.
    static QList<qreal> tops(const ListHolder* h)
    {
        QList<qreal> out;
        for (const ListEntry* e : h->entries())
            out << e->y();
        return out;
    }
    // The result is a copy of the positions at the time of the call. A list taken before a tap
    // therefore still holds the old stack and can be compared with a new call afterwards.
    static QList<qreal> ys(const CatalogueList& list)
    {
        QList<qreal> out;
        for (const ListHolder* h : list.holders())
            out << h->y();
        return out;
    }

private slots:
    // The video row worked through: 2 and 3 entries of 230 give heights 460 and 690, the second
    // holder starts at 460 + 130 = 590, and the stack is 590 + 690 + 130 = 1410. PADDING thus
    // follows the last holder too.
    void builds_holders_entries_and_the_stack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QString>("holder_kind");
        QTest::addColumn<QList<QList<qreal>>>("entry_tops");
        QTest::addColumn<QList<qreal>>("real_heights");
        QTest::addColumn<QList<qreal>>("info_heights");
        QTest::addColumn<QList<qreal>>("holder_ys");
        QTest::addColumn<qreal>("stacked");

        // Open heights 230 n, entries at 230 j + 100, PADDING 130.
        QTest::newRow("video") << "video" << QList<int>{2, 3} << "VideoHolder"
                               << QList<QList<qreal>>{{100, 330}, {100, 330, 560}} << QList<qreal>{460, 690}
                               << QList<qreal>{460, 690} << QList<qreal>{0, 590} << qreal(1410);
        // Open heights 290 n + 100, entries at 290 j + 80, PADDING 20.
        QTest::newRow("story") << "story" << QList<int>{1, 4} << "StoryHolder"
                               << QList<QList<qreal>>{{80}, {80, 370, 660, 950}} << QList<qreal>{390, 1260}
                               << QList<qreal>{390, 1260} << QList<qreal>{0, 410} << qreal(1690);
        // One holder per game, its own only entry; its own height; PADDING 0.
        QTest::newRow("game") << "game" << QList<int>{3} << "GameHolder" << QList<QList<qreal>>{{0}, {0}, {0}}
                              << QList<qreal>{300, 300, 300} << QList<qreal>{0, 0, 0} << QList<qreal>{0, 300, 600}
                              << qreal(900);
    }
    void builds_holders_entries_and_the_stack()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, sizes);
        QFETCH(QString, holder_kind);
        QFETCH(QList<QList<qreal>>, entry_tops);
        QFETCH(QList<qreal>, real_heights);
        QFETCH(QList<qreal>, info_heights);
        QFETCH(QList<qreal>, holder_ys);
        QFETCH(qreal, stacked);

        ListWorld w;
        QVERIFY(w.start());
        auto list = make(w, kind, sizes);
        // The scrollbar appears with opening, not with construction, so it is checked on both
        // sides of open().
        QVERIFY(!list->scrollbar_visible());
        w.open(*list);

        QVERIFY(list->scrollbar_visible());
        QCOMPARE(list->holders().size(), entry_tops.size());
        // Runs on across the holders: sizes {2, 3} must give indexes 0 and 1 in the first holder
        // and 2, 3 and 4 in the second. Its final value, 5, must also be the size of the list's
        // flat entries().
        int built = 0;
        for (int i = 0; i < list->holders().size(); ++i) {
            ListHolder* h = list->holders().at(i);
            QCOMPARE(h->kind(), holder_kind);
            QCOMPARE(h->mode(), ListHolder::OPEN_HOLDER);
            QVERIFY(h->title()->arrow_open());
            QVERIFY(!h->title()->arrow_closed());
            QVERIFY(h->title()->hand_cursor());
            QCOMPARE(tops(h), entry_tops.at(i));
            QCOMPARE(h->real_height(), real_heights.at(i));
            QCOMPARE(h->info_height(), info_heights.at(i));
            // Entries in build order: holder by holder.
            for (const ListEntry* e : h->entries())
                QCOMPARE(e->index(), built++);
        }
        QCOMPARE(ys(*list), holder_ys);
        QCOMPARE(list->holder_mc()->height(), stacked);
        QCOMPARE(list->entries().size(), built);
        QCOMPARE(list->back_btn_x(), 640.0);
        QCOMPARE(list->holder_mc()->objectName(), list->params().container_name);
        // The scroll area moves the same object the holders are stacked in, so a position set on
        // the area can be read back as holder_mc()->y().
        QCOMPARE(list->scrollbar_mc()->item(), list->holder_mc());
    }

    // Closing pulls every holder below up by its open height plus PADDING less the title
    // bar's height; opening pushes them down again.
    void closing_and_opening_restack_data()
    {
        // For video {2, 1, 1} the holders start at 0, 590 and 950 and the shift is 518, so closing
        // the first puts the others at 72 and 432. A closed holder is followed directly by the
        // next one: its PADDING goes as well as its entries.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<qreal>("shift");
        QTest::newRow("video") << "video" << QList<int>{2, 1, 1} << qreal(460 + 130 - 72);
        QTest::newRow("story") << "story" << QList<int>{3, 1, 1} << qreal(970 + 20 - 72);
        QTest::newRow("game") << "game" << QList<int>{3} << qreal(300 - 72);
    }
    void closing_and_opening_restack()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, sizes);
        QFETCH(qreal, shift);
        ListWorld w;
        QVERIFY(w.start());
        auto list = make(w, kind, sizes);
        w.open(*list);
        // Positions and height are taken while everything is open, because reopening has to
        // restore these exact values and not merely undo part of the shift.
        const QList<qreal> before = ys(*list);
        const qreal height = list->holder_mc()->height();
        ListHolder* first = list->holders().at(0);
        const qreal open_height = first->real_height();

        first->title()->click();
        QCOMPARE(first->mode(), ListHolder::CLOSED_HOLDER);
        QCOMPARE(first->real_height(), 72.0);
        QVERIFY(first->title()->arrow_closed());
        QVERIFY(!first->title()->arrow_open());
        QCOMPARE(ys(*list), (QList<qreal>{0, before.at(1) - shift, before.at(2) - shift}));
        QCOMPARE(list->holder_mc()->height(), height - shift);

        first->title()->click();
        QCOMPARE(first->mode(), ListHolder::OPEN_HOLDER);
        QCOMPARE(first->real_height(), open_height);
        QVERIFY(first->title()->arrow_open());
        QCOMPARE(ys(*list), before);

        // The last holder moves nothing; the stack only gets shorter.
        ListHolder* last = list->holders().at(2);
        // The open height must be read before the tap, since real_height() drops to 72 with it.
        // For the video row the container then loses 230 + 130 - 72 = 288.
        const qreal last_open = last->real_height();
        last->title()->click();
        QCOMPARE(ys(*list), before);
        QCOMPARE(list->holder_mc()->height(), height - (last_open + list->params().padding - 72));
    }

    // A game holder's own height is what its view measures with the texts filled in: an open
    // holder takes it at once and the stack follows; a closed one keeps its title bar's height
    // until it opens. Heights that are not positive are ignored; after leaving, none count.
    void a_game_holder_takes_its_measured_height()
    {
        ListWorld w;
        QVERIFY(w.start());
        auto list = make(w, "game", {3});
        w.open(*list);
        ListHolder* first = list->holders().at(0);
        ListHolder* second = list->holders().at(1);
        QCOMPARE(first->own_height(), 300.0);

        // The first holder grows by 120, so those at 300 and 600 move to 420 and 720 and the
        // container goes from 900 to 1020.
        first->set_own_height(420);
        QCOMPARE(first->real_height(), 420.0);
        QCOMPARE(ys(*list), (QList<qreal>{0, 420, 720}));
        QCOMPARE(list->holder_mc()->height(), 1020.0);
        // Infinity is positive and still has to be refused, as does NaN; either one would
        // otherwise spread into the y of every holder below and into the container's height.
        for (qreal bad : {0.0, -5.0, qQNaN(), qInf()})
            first->set_own_height(bad);
        QCOMPARE(first->own_height(), 420.0);

        // While closed, the second holder stores 360 but still takes up 72, so the third sits at
        // 420 + 72 = 492. Opening brings the stored height in: 420 + 360 = 780.
        second->title()->click();
        second->set_own_height(360);
        QCOMPARE(second->real_height(), 72.0);
        QCOMPARE(ys(*list), (QList<qreal>{0, 420, 492}));
        second->title()->click();
        QCOMPARE(second->real_height(), 360.0);
        QCOMPARE(ys(*list), (QList<qreal>{0, 420, 780}));

        // A measurement that comes in after leaving must not change the holder, so it stays at 420
        // although 500 would be a valid height.
        list->clean_up();
        first->set_own_height(500);
        QCOMPARE(first->real_height(), 420.0);
    }

    void a_catalogue_without_holders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("file");
        // There are two ways to end up without holders: a catalogue that lists nothing and no
        // catalogue file at all. Both must leave an empty screen whose buttons still work.
        for (const QString& kind : QStringList{"video", "game", "story"}) {
            QTest::newRow(qPrintable(kind + " no rows")) << kind << true;
            QTest::newRow(qPrintable(kind + " no file")) << kind << false;
        }
    }
    void a_catalogue_without_holders()
    {
        QFETCH(QString, kind);
        QFETCH(bool, file);
        ListWorld w;
        QVERIFY(w.start());
        // The explicit conversions give every branch the type make() returns, which the
        // conditional operator needs.
        auto list = file ? make(w, kind, {}) : kind == "video" ? std::unique_ptr<CatalogueList>(w.video())
                                              : kind == "game" ? std::unique_ptr<CatalogueList>(w.game())
                                                               : std::unique_ptr<CatalogueList>(w.story());
        QSignalSpy screens(list.get(), &Screen::new_screen_event);
        w.open(*list);
        QVERIFY(list->holders().isEmpty());
        QCOMPARE(list->holder_mc()->height(), 0.0);
        QVERIFY(!list->scrollbar_mc()->enabled());
        QVERIFY(list->scrollbar_visible());
        // Without entries there is no thumbnail chain to run, so no timer may be waiting.
        QCOMPARE(w.clock.pending(), 0);

        list->back_btn()->click();
        list->pib_logo()->click();
        // Exactly two requests are expected, one for each click, so a button that signalled twice
        // would fail here as well.
        QCOMPARE(asked(screens), (QStringList{SCREEN_INTRO, SCREEN_INTRO}));
        QCOMPARE(list->back_btn()->btn_txt(), QString("Back"));
    }

    // Three shows of one video stack to 3 * (230 + 130) = 1080, well over 810, and still must not
    // scroll, while four videos in two closed shows take just 2 * 72 = 144 and must. For five
    // games, three closed leave 3 * 72 + 2 * 300 = 816, just above the limit, and a fourth brings
    // it to 588.
    void scrolling_rules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<int>>("closed");
        QTest::addColumn<bool>("scrolls");
        // Video: more than 3 videos in all, whatever is open or how tall it is.
        QTest::newRow("video 3 in one show") << "video" << QList<int>{3} << QList<int>{} << false;
        QTest::newRow("video 3 in three shows, taller than the window")
            << "video" << QList<int>{1, 1, 1} << QList<int>{} << false;
        QTest::newRow("video 4") << "video" << QList<int>{4} << QList<int>{} << true;
        QTest::newRow("video 4, every show closed") << "video" << QList<int>{2, 2} << QList<int>{0, 1} << true;
        // Game and story: the stacked height against the area's h (810).
        QTest::newRow("game 5") << "game" << QList<int>{5} << QList<int>{} << true;
        QTest::newRow("game 5, 3 closed: 816") << "game" << QList<int>{5} << QList<int>{0, 1, 2} << true;
        QTest::newRow("game 5, 4 closed: 588") << "game" << QList<int>{5} << QList<int>{0, 1, 2, 3} << false;
        QTest::newRow("story 1: 410") << "story" << QList<int>{1} << QList<int>{} << false;
        QTest::newRow("story 4: 1280") << "story" << QList<int>{4} << QList<int>{} << true;
        QTest::newRow("story 4 closed") << "story" << QList<int>{4} << QList<int>{0} << false;
    }
    void scrolling_rules()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, closed);
        QFETCH(bool, scrolls);
        ListWorld w;
        QVERIFY(w.start());
        auto list = make(w, kind, sizes);
        w.open(*list);
        // Closing goes through real title taps, so the rule has to be worked out anew at each
        // restack and not just when the list opens.
        for (int i : closed)
            list->holders().at(i)->title()->click();
        QCOMPARE(list->scrollbar_mc()->h(), 810.0);
        QCOMPARE(list->scrollbar_mc()->enabled(), scrolls);
    }

    // A list left scrolled away when scrolling turns off comes back to its top.
    void turning_scrolling_off_brings_the_list_back()
    {
        ListWorld w;
        QVERIFY(w.start());
        auto list = make(w, "game", {5});
        w.open(*list);
        IOSScrollArea* area = list->scrollbar_mc();
        // The start limit is 150, so this puts the container at -450. After three taps the stack
        // is 816 high and still scrolls, so the position stays, although the content then ends at
        // -450 + 816 = 366. The fourth tap makes it 588, which turns scrolling off.
        area->set_position(IOSScrollArea::VERTICAL, area->start_limit(IOSScrollArea::VERTICAL) - 600);
        for (int i = 0; i < 3; ++i)
            list->holders().at(i)->title()->click();
        QCOMPARE(list->holder_mc()->y(), 150.0 - 600); // still scrolling: left where it is
        list->holders().at(3)->title()->click();
        QVERIFY(!area->enabled());
        QCOMPARE(list->holder_mc()->y(), 150.0);
    }

    // A drag that starts on a title bar toggles nothing, but the holders are stacked again
    // (which lets the next tap count).
    void a_drag_on_a_title_bar_does_not_toggle()
    {
        ListWorld w;
        QVERIFY(w.start());
        // Six videos satisfy the more-than-3 rule, so the area is enabled and takes the drag.
        auto list = make(w, "video", {4, 2});
        w.open(*list);
        IOSScrollArea* area = list->scrollbar_mc();
        ListHolder* second = list->holders().at(1);
        const qreal y = second->y();
        drag(w.clock, *area, 320, 200, -40);
        QVERIFY(!area->valid_click());
        // This tap is swallowed, but it restacks the holders and so makes valid_click() true
        // again. The next tap then toggles; without the restack the title bars would stay dead
        // after a drag.
        second->title()->click();
        QCOMPARE(second->mode(), ListHolder::OPEN_HOLDER);
        QVERIFY(area->valid_click());
        QVERIFY(area->enabled());
        QCOMPARE(second->y(), y);

        second->title()->click();
        QCOMPARE(second->mode(), ListHolder::CLOSED_HOLDER);
    }

    // Stored pictures come at once: one per 0.1 s, from the top, each spinner stopping as its
    // picture goes in.
    void thumbnails_fill_in_one_at_a_time()
    {
        ListWorld w;
        QVERIFY(w.start());
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
        QList<Row> rows = ListWorld::rows(3);
        for (int i = 0; i < 3; ++i) {
            rows[i].picture = QString("p%1.png").arg(i);
            w.store_picture(rows[i].picture, ListWorld::plain(colours.at(i)));
        }
        w.ship_stories({Group{"c", rows}});
        auto list = w.story();
        w.open(*list);
        const QList<ListEntry*>& e = list->entries();

        QVERIFY(e[0]->has_picture());
        QCOMPARE(e[0]->picture().pixelColor(5, 5), colours.at(0));
        QVERIFY(!e[0]->loader_visible());
        QVERIFY(!e[0]->loader_mc()->turning());
        QVERIFY(!e[1]->has_picture());
        QVERIFY(e[1]->loader_visible());
        QVERIFY(!e[1]->loader_mc()->turning()); // no view shows it (TestListViews: turning while seen)

        w.clock.advance(99);
        QVERIFY(!e[1]->has_picture());
        w.clock.advance(1);
        QVERIFY(e[1]->has_picture());
        QVERIFY(!e[2]->has_picture());
        w.clock.advance(100);
        QCOMPARE(e[2]->picture().pixelColor(5, 5), colours.at(2));
        QCOMPARE(list->thumbnail_index(), 3);
        QCOMPARE(w.clock.pending(), 0); // the chain has ended and every spinner has stopped
    }

    // Downloads: the next picture is asked for only after the last one is in.
    void downloads_one_at_a_time()
    {
        ListWorld w;
        QVERIFY(w.start());
        QList<Row> games = ListWorld::rows(3);
        for (int i = 0; i < 3; ++i) {
            games[i].picture = QString("g%1.png").arg(i);
            w.serve_picture(games[i].picture, ListWorld::plain(QColor(40 * i, 90, 200)));
        }
        w.ship_games(games);
        auto list = w.game();
        w.open(*list);
        for (int i = 0; i < 3; ++i) {
            ListEntry* entry = list->entries().at(i);
            // The answer comes through real network events, hence the wait with a timeout. The
            // pause before the next request hangs on the manual clock instead.
            QTRY_VERIFY_WITH_TIMEOUT(entry->has_picture(), 10000);
            QCOMPARE(entry->picture().pixelColor(1, 1), QColor(40 * i, 90, 200));
            QCOMPARE(w.gets("img/"), i + 1);
            // Real time on its own must not start the next download: the number of requests stays
            // at i + 1 until the clock is advanced by 100 below.
            QTest::qWait(20);
            QCOMPARE(w.gets("img/"), i + 1);
            if (i + 1 < 3)
                QVERIFY(!list->entries().at(i + 1)->has_picture());
            w.clock.advance(100);
        }
    }

    // A picture that cannot be had shows the screen's default thumbnail; the chain goes on.
    void missing_pictures_show_the_default_thumbnail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("fallback");
        QTest::newRow("video") << "video" << QColor(Qt::blue);
        QTest::newRow("game") << "game" << QColor(Qt::darkGreen);
        QTest::newRow("story") << "story" << QColor(Qt::darkGreen);
    }
    void missing_pictures_show_the_default_thumbnail()
    {
        QFETCH(QString, kind);
        QFETCH(QColor, fallback);
        ListWorld w;
        QVERIFY(w.start());
        // Two different colours tell the two default pictures apart: videos use the first, games
        // and stories the second.
        w.ship_fallbacks(Qt::blue, Qt::darkGreen);
        auto list = make(w, kind, {2});
        w.open(*list);
        // One pause is enough for two entries, since the first is handled on opening. A picture
        // that cannot be had keeps the same rhythm as a stored one.
        w.clock.advance(100);
        for (ListEntry* e : list->entries())
            QCOMPARE(e->picture().pixelColor(10, 10), fallback);
    }

    // Leaving stops the chain: during the pause, and with a download on its way.
    void leaving_stops_the_thumbnails()
    {
        ListWorld w;
        QVERIFY(w.start());
        QList<Row> rows = ListWorld::rows(3);
        // The third row reuses the stored picture on purpose: it would go in at once if the chain
        // were still alive, so its absence later shows that the chain has stopped and is not just
        // waiting for the server.
        rows[0].picture = "stored.png";
        rows[1].picture = "served.png";
        rows[2].picture = "stored.png";
        w.store_picture("stored.png", ListWorld::plain(Qt::red));
        w.serve_picture("served.png", ListWorld::plain(Qt::green));
        w.ship_videos({Group{"s", rows}});

        auto paused = w.video();
        w.open(*paused);
        QVERIFY(paused->entries().at(0)->has_picture());
        // Left during the pause after the first picture. The 1000 ms that follow would cover all
        // the remaining steps, and not even a request may have gone out.
        paused->clean_up();
        w.clock.advance(1000);
        QVERIFY(!paused->entries().at(1)->has_picture());
        QCOMPARE(w.clock.pending(), 0);
        QCOMPARE(w.gets("img/"), 0);

        auto loading = w.video();
        w.open(*loading);
        w.clock.advance(100); // the served picture is asked for
        // Left with the request under way. The real wait gives the answer time to arrive, and the
        // clock step after it gives a chain that wrongly went on the time to show itself.
        loading->clean_up();
        QTest::qWait(300);
        w.clock.advance(1000);
        QVERIFY(!loading->entries().at(1)->has_picture());
        QVERIFY(!loading->entries().at(2)->has_picture());
        QCOMPARE(w.clock.pending(), 0);

        // Nothing in a left list reacts.
        QSignalSpy screens(loading.get(), &Screen::new_screen_event);
        // The objects still exist after clean_up() and can be clicked, but they must neither ask
        // for a screen nor toggle a holder.
        loading->back_btn()->click();
        loading->holders().at(0)->title()->click();
        loading->entries().at(0)->tap();
        QVERIFY(screens.isEmpty());
        QCOMPARE(loading->holders().at(0)->mode(), ListHolder::OPEN_HOLDER);
        QVERIFY(!loading->back_btn()->enabled());
    }
};

// Runs on a QCoreApplication without a GUI, which is enough because the cases work on list objects
// and images and open no window.
QTEST_GUILESS_MAIN(TestCatalogueList)
#include "test_catalogue_list.moc"
