/*
 * Puts catalogues in place, starts the shell on one list screen in an offscreen window, and then
 * acts as a user would: mouse presses at item centres, scroll positions set on the list's area,
 * and a clock moved by hand. Results are read back from three sides: the visible items and their
 * pixels, the screen's own holders and entries, and what a tap left in the global object or the
 * recording browser. Most tests take their surroundings from a ListWorld, while the test of the
 * shipped catalogues builds its own. Catalogues and pictures must be in place before Window::open,
 * and the Window is declared last so that it goes before what it refers to.
 */
#include "support/open_gate.h"
#include "support/shell_window.h"
#include "list_world.h"
#include "platform/lifecycle.h"
#include "platform/stage.h"
#include "screens/standin/stand_in_screen.h"
#include "shell/main_shell.h"

#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

using namespace ScreenConstants;

// The three lists in the real window, offscreen: taps and drags through the views, thumbnails
// drawn, labels that fit in both languages. With PIB_SHOT_DIR set, renders are written there.
class TestListViews : public QObject {
    Q_OBJECT

    // What the lists need, with the screens built by the shell through a factory of their own.
    struct Window {
        // Both references are borrowed: the test declares their owners before the Window, so they
        // outlive it.
        GlobalObject& global;
        ScriptedMonitors& monitors;
        ManualLifecycle lifecycle;
        Stage stage;
        std::unique_ptr<Main> shell;
        // Declared after the stage and the shell, so it is destroyed before them: the QML it
        // loaded goes while the objects handed to it still exist.
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        // The app-wide monitor the shell's start made.
        ScriptedMonitor* app_monitor = nullptr;

        Window(GlobalObject& g, ScriptedMonitors& m) : global(g), monitors(m) {}

        // Makes the shell, loads the window on it, then runs init, which leads to the wanted
        // screen. Returns false when no window came up or the shell ended on another screen, so a
        // test checks this before it touches any item.
        bool open(const QString& screen, ScreenFactory lists, const GlobalObject::Setup& setup, bool online)
        {
            ScreenFactory stand_ins = stand_in_screens();
            // The factory captures both functions by value, because the shell calls it again on
            // later screen changes, after open has returned.
            shell = std::make_unique<Main>(Main::Services{
                global, lifecycle, nullptr, "",
                [lists, stand_ins](const QString& name) {
                    std::unique_ptr<Screen> s = lists(name);
                    return s ? std::move(s) : stand_ins(name);
                },
                setup});
            window = open_shell_window(engine, *shell, stage);
            if (!window)
                return false;
            shell->init([&](Main& m) {
                // Taken at this point because last() moves on as soon as a screen makes a monitor
                // of its own, as the game list does.
                app_monitor = monitors.last();
                // Connectivity and texts are set before the change of screen, so the list is
                // opened with both already in place.
                app_monitor->report(online);
                m.set_language_texts(ListWorld::texts("en"), ListWorld::texts("cy"));
                m.update_lang();
                m.change_screen(screen);
            });
            return shell->current_slug() == screen;
        }
        // Gives null when the screen shown is not an S. CatalogueList serves as S where a test
        // treats the three lists alike.
        template <typename S>
        S* current() const
        {
            return qobject_cast<S*>(shell->current_screen());
        }
        // nth counts from 0 among the visible matches, so the same index can mean another item
        // after a scroll or a closed group. Gives null past the last match; a null from searches
        // the whole window.
        QQuickItem* find(const QString& name, int nth = 0, QQuickItem* from = nullptr) const
        {
            const QList<QQuickItem*> all = find_all(name, from);
            return nth < all.size() ? all.at(nth) : nullptr;
        }
        // Visible items of that name, in tree order.
        QList<QQuickItem*> find_all(const QString& name, QQuickItem* from = nullptr) const
        {
            return visible_items(from ? from : window->contentItem(), name);
        }
        // The middle in window coordinates, rounded to a whole pixel for the mouse events. The
        // item must not be null, so a find that may miss is checked first.
        QPoint centre(QQuickItem* item) const { return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint(); }
        void tap(QQuickItem* item) { QTest::mouseClick(window, Qt::LeftButton, {}, centre(item)); }
        // A finger drag from the item's centre by dy, with a frame of the clock in between.
        void drag(QQuickItem* item, int dy, ManualClock& clock)
        {
            // Worked out once, before the press: the item moves along with the content during the
            // drag, while the finger's path has to stay fixed to the window.
            const QPoint from = centre(item);
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            // Two moves make it a drag and not a jump: a dy of -40 passes through -20 and then
            // -40.
            QTest::mouseMove(window, from + QPoint(0, dy / 2));
            QTest::mouseMove(window, from + QPoint(0, dy));
            // This clock moves when it is told to, so the frame has to be run by hand before the
            // finger lifts.
            clock.advance(Clock::FRAME_MS);
            QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, dy));
        }
        // The point is in the item's own coordinates. Each call renders the window afresh, so the
        // colour is that of the present state.
        QColor pixel(QQuickItem* item, QPointF at) const
        {
            return window->grabWindow().pixelColor(item->mapToScene(at).toPoint());
        }
    };

    // A QVERIFY that fails in a helper marks the test as failed but returns from the helper alone;
    // the calling test goes on. The same holds for check_labels_fit.
    static void shoot(QQuickWindow* window, const QString& name) { QVERIFY(save_shot(window, name)); }

    // The factory keeps a reference to the world, which therefore has to outlive the shell that
    // holds the factory.
    static ScreenFactory lists_of(ListWorld& w)
    {
        return [&w](const QString& name) -> std::unique_ptr<Screen> {
            if (name == SCREEN_SELECTION_VIDEO)
                return w.video();
            if (name == SCREEN_SELECTION_GAME)
                return w.game();
            if (name == SCREEN_SELECTION_STORY)
                return w.story();
            return nullptr;
        };
    }
    // The manufacturer decides which link of a row is used: "Apple" takes the third field and
    // "Android" the fourth. A test for Apple passes it both here and to ListWorld::start.
    static GlobalObject::Setup setup_of(ListWorld& w, const QString& manufacturer = "Android")
    {
        return {w.storage_dir.path(), manufacturer, w.server.url(), w.server.url("probe")};
    }

    // Every visible text of the screen fits its box at a readable size.
    static void check_labels_fit(const Window& view, const QString& where)
    {
        // The search starts at the loaded screen, so text elsewhere in the window is not measured.
        QQuickItem* screen = view.find("screen_loader");
        QVERIFY(screen);
        int checked = 0;
        // A std::function and not auto, since the lambda has to call itself. A failed check leaves
        // the call for that one item, and its siblings are still visited.
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            // Visibility in Qt Quick takes in the parents, so a hidden item ends the walk for
            // everything below it.
            if (!item->isVisible())
                return;
            // The class behind Text is private to Qt Quick, so it is recognised by its class name.
            // Empty labels have nothing to fit.
            if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
                const QString text = item->property("text").toString().left(40);
                const QString what = where + " " + item->objectName() + ": " + text;
                // Elided text would pass the width check below, because what is left of it does
                // fit; the truncated flag tells the two apart.
                QVERIFY2(!item->property("truncated").toBool(), qPrintable(what));
                // Half a pixel is allowed for fractional text widths.
                QVERIFY2(item->property("contentWidth").toReal() <= item->width() + 0.5, qPrintable(what));
                // The height is checked for fitted text alone, which is meant to shrink into its
                // box; other text may run on below its item's height.
                if (item->property("fontSizeMode").toInt() == 3) // Text.Fit
                    QVERIFY2(item->property("contentHeight").toReal() <= item->height() + 0.5, qPrintable(what));
                // fontInfo gives the size in use after fitting, where the font property would give
                // the size asked for. It reaches C++ as a script value, hence the conversion.
                const int px = item->property("fontInfo").value<QJSValue>().property("pixelSize").toInt();
                QVERIFY2(px >= 16, qPrintable(QString("%1 (%2 px)").arg(what).arg(px)));
                ++checked;
            }
            for (QQuickItem* child : item->childItems())
                visit(child);
        };
        visit(screen);
        // Guards against a pass on a blank screen: at least four labels must have been measured.
        QVERIFY(checked > 3);
    }

private slots:
    // Runs once, before the first test makes a window: text sizes, and with them the card heights
    // and the fit checks, depend on the font.
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    // The video list offline: grey stream thumbnails, a title tap that closes and restacks,
    // a drag that does not play, a tap that does.
    void video_list()
    {
        ListWorld w;
        QVERIFY(w.start("en", "Android", false));
        w.store_picture("red.png", ListWorld::plain(QColor(220, 40, 40)));
        // Four entries in two shows: 0 is shipped and 1 is streamed, told apart by their links,
        // and 2 and 3 fill the second show. The indexes below rely on this order.
        w.ship_videos({Group{"Songs", {Row{"<b>Shipped</b><br/>one", "red.png", "", "/video/a.mp4"},
                                       Row{"<b>Streamed</b><br/>two", "red.png", "", "http://h/b.mp4"}}},
                       Group{"More", ListWorld::rows(2)}});
        Window view(w.global, w.monitors);
        QVERIFY(view.open(SCREEN_SELECTION_VIDEO, lists_of(w), setup_of(w), false));
        auto* screen = view.current<ScreenSelectionVideo>();
        w.clock.advance(100);
        QVERIFY(!view.find("video_loader"));
        QCOMPARE(view.find_all("VideoHolder").size(), 2);
        // Only what reaches into the window is drawn.
        QCOMPARE(view.find_all("VideoInfo").size(), 3);
        QVERIFY(view.find("video_holder_mc"));
        IOSScrollArea* area = screen->scrollbar_mc();
        area->set_position(IOSScrollArea::VERTICAL, area->end_limit(IOSScrollArea::VERTICAL));
        QCOMPARE(view.find_all("VideoInfo").size(), 3);
        // y is measured inside the item's own holder, so the second video of either show gives
        // 330, wherever the list is scrolled.
        QCOMPARE(view.find_all("VideoInfo").last()->property("y").toReal(), 330.0);
        // The first show's first video is out of sight: the first drawn is its second.
        QCOMPARE(view.find_all("VideoInfo").first()->property("y").toReal(), 330.0);
        // A spinner turns while it is seen, and rests out of sight.
        ListEntry* last = screen->entries().at(3);
        QVERIFY(last->loader_visible());
        QVERIFY(last->loader_mc()->turning());
        area->set_position(IOSScrollArea::VERTICAL, area->start_limit(IOSScrollArea::VERTICAL));
        QVERIFY(!last->loader_mc()->turning());
        // Entry 2 opens the second show and is the third video drawn at the top, so its spinner
        // goes on while that of entry 3 rests.
        QVERIFY(screen->entries().at(2)->loader_mc()->turning());

        QQuickItem* shipped = view.find("img_holder", 0);
        QQuickItem* streamed = view.find("img_holder", 1);
        // Status 1 is Image.Ready. The picture may load in its own time, so the test waits for it
        // before it reads pixels.
        QTRY_COMPARE(streamed->findChild<QQuickItem*>("picture")->property("status").toInt(), 1);
        QCOMPARE(view.pixel(shipped, {120, 90}), QColor(220, 40, 40));
        // The grey is the weighted sum of the channels: 46.79 + 28.61 + 2.89 = 78.28, rounded to
        // 78. The shipped video keeps its red, because it can be played without a connection.
        const int g = int(std::lround(0.212671 * 220 + 0.71516 * 40 + 0.072169 * 40));
        QCOMPARE(view.pixel(streamed, {120, 90}), QColor(g, g, g));
        QVERIFY(!view.find("img_loader_mc", 0, view.find("VideoInfo", 1)));
        QVERIFY(view.find("img_loader_mc", 0, view.find("VideoInfo", 2))); // still loading
        shoot(view.window, "view-video-offline");

        // Kept across the taps so that its y can be followed: 72 under the closed first show, 590
        // under the open one.
        QQuickItem* second = view.find("VideoHolder", 1);
        view.tap(view.find("video_title", 0));
        QCOMPARE(screen->holders().at(0)->mode(), ListHolder::CLOSED_HOLDER);
        QCOMPARE(second->y(), 72.0);
        QVERIFY(view.find("arrow_closed", 0));
        // The two left are the second show's; a closed holder draws none of its videos.
        QCOMPARE(view.find_all("VideoInfo").size(), 2);
        view.tap(view.find("video_title", 0));
        QCOMPARE(second->y(), 590.0);

        view.drag(view.find("img_holder", 1), -40, w.clock);
        QCOMPARE(view.shell->current_slug(), SCREEN_SELECTION_VIDEO);
        // Time for any motion left over from the drag to run out, so that it cannot shift the list
        // after the position is set and before the tap.
        w.clock.advance(3000);
        area->set_position(IOSScrollArea::VERTICAL, area->start_limit(IOSScrollArea::VERTICAL));
        view.tap(view.find("img_holder", 1));
        QCOMPARE(view.shell->current_slug(), SCREEN_VIDEO);
        QCOMPARE(w.global.video_link, QString("http://h/b.mp4"));
    }

    // A description names pictures, files and links: none is fetched or opened, the bold and the
    // line break stay. The list's own thumbnail, from the same server, shows the network works.
    void descriptions_pull_nothing_in_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("holder");
        // The second column names the item that holds the description; for games that is the card
        // itself, as they have no separate entry item.
        QTest::newRow("videos") << SCREEN_SELECTION_VIDEO << "VideoInfo";
        QTest::newRow("games") << SCREEN_SELECTION_GAME << "GameHolder";
        QTest::newRow("stories") << SCREEN_SELECTION_STORY << "StoryInfo";
    }
    void descriptions_pull_nothing_in()
    {
        QFETCH(QString, screen);
        QFETCH(QString, holder);
        ListWorld w;
        QVERIFY(w.start());
        w.serve_picture("thumb.png", ListWorld::plain(QColor(220, 40, 40)));
        // The bait really exists, on the server and on disk, so a request for it would find
        // something and be counted.
        QVERIFY(write_file(w.content_dir.path(), "bait/x.png", ListWorld::png(ListWorld::plain(Qt::black))));
        // One picture for each way of naming a source: the web, a local file, the program's
        // resources and an image provider. The link points at the same bait.
        const QString bait = "<b>Bold</b><br/>line<img src=\"" + w.server.url("bait/x.png").toString() +
                             "\"><img src=\"file://" + w.content_dir.path() + "/bait/x.png\"><img src=\"qrc:/x.png\">"
                             "<img src=\"image://art/x\"><a href=\"" + w.server.url("bait/x.png").toString() + "\">link</a>";
        const Row row{bait, "thumb.png", "/video/a.mp4", "/video/a.mp4"};
        // The same row goes into all three catalogues, and the data row's screen picks the one
        // that is shown.
        w.ship_videos({Group{"Songs", {row}}});
        w.ship_games({row});
        w.ship_stories({Group{"Books", {row}}});
        Window view(w.global, w.monitors);
        QVERIFY(view.open(screen, lists_of(w), setup_of(w), true));
        // Must come before the check for no requests: a count of 0 means something once a wanted
        // picture is known to have arrived.
        QTRY_COMPARE_WITH_TIMEOUT(w.gets("img/thumb.png"), 1, 10000);
        QQuickItem* text = view.find("lbl_1", 0, view.find(holder, 0));
        QVERIFY(text);
        // Rendering makes the text lay itself out, which is when it would ask for its pictures;
        // the wait gives such a request time to reach the server.
        view.window->grabWindow();
        QTest::qWait(300);
        view.window->grabWindow();
        QCOMPARE(w.gets("bait/"), 0);
        // Pictures vanish whole, while the link loses its tag and keeps its word, so "line" and
        // "link" end up joined. Just the end is compared, as the list may put markup of its own in
        // front.
        QVERIFY(text->property("text").toString().endsWith("<b>Bold</b><br/>linelink"));
        QVERIFY(text->property("contentHeight").toReal() > 0);
    }

    // The game list: an external game's no-connection question in the view, then Play.
    void game_list()
    {
        ListWorld w;
        QVERIFY(w.start());
        // The first game is external, marked by "web" in the fifth field, and its button reads
        // Download; the second has no such mark and reads Play.
        w.ship_games({Row{"Far game", "", "https://far.example.com/", "https://far.example.com/", "web"},
                      Row{"Drums", "", "drumkit", "drumkit"}});
        Window view(w.global, w.monitors);
        QVERIFY(view.open(SCREEN_SELECTION_GAME, lists_of(w), setup_of(w), true));
        QCOMPARE(view.find_all("GameHolder").size(), 2);
        QCOMPARE(view.find("btn_txt", 0, view.find("download_btn", 0))->property("text").toString(), QString("Download"));
        QCOMPARE(view.find("btn_txt", 0, view.find("download_btn", 1))->property("text").toString(), QString("Play"));

        view.tap(view.find("download_btn", 0));
        // The tap alone settles nothing: the question comes up once the monitor reports no
        // connection.
        w.monitors.last()->report(false);
        QQuickItem* box = view.find("msg_box");
        QVERIFY(box && view.find("panel", 0, box));
        QCOMPARE(view.find("msg_title", 0, box)->property("text").toString(), QString("Do you have an internet connection?"));
        shoot(view.window, "view-game-no-connection");
        // Counted before OK, since OK asks for the connection anew with exactly one more monitor.
        // The panel is gone at once, and the address opens when that monitor reports true.
        const int made = int(w.monitors.made.size());
        view.tap(view.find("ok_btn", 0, box));
        QCOMPARE(int(w.monitors.made.size()), made + 1);
        QVERIFY(!view.find("panel", 0, view.find("msg_box")));
        w.monitors.last()->report(true);
        QCOMPARE(w.browser.urls, QList<QUrl>{QUrl("https://far.example.com/")});

        view.tap(view.find("download_btn", 1));
        QCOMPARE(view.shell->current_slug(), SCREEN_GAME);
        QCOMPARE(w.global.game_link, QString("drumkit"));
    }

    // A game card grows with its description: the text keeps its size and ends above the
    // button, the backdrop holds both, and the next card starts below it; a short one keeps
    // the card's least height. A card out of sight is measured too.
    void a_long_game_description_grows_its_card()
    {
        ListWorld w;
        QVERIFY(w.start());
        const QString long_text = QString("Tap the frogs, then the lilies, then the fish, and hear the pond sing a "
                                          "song that you made yourself, one note at a time. ")
                                      .repeated(2);
        // The catalogue is written out as XML here, so that each description can be set on its
        // own; esc keeps the text valid inside its element.
        QString xml = "<games><timestamp>0</timestamp>";
        // Long texts stand at 1, where the card is drawn at once and has a neighbour below to push
        // down, and at 4, which starts out of sight.
        const QStringList texts{"Short.", long_text, "Short.", "Short.", long_text};
        for (const QString& text : texts)
            xml += "<game><game_type>internal</game_type><game_name>Pond</game_name><game_desc>" + ListWorld::esc(text) +
                   "</game_desc><game_img></game_img><game_url>musicalPond</game_url>"
                   "<android_url>musicalPond</android_url></game>";
        w.ship("game_en", xml + "</games>");
        Window view(w.global, w.monitors);
        QVERIFY(view.open(SCREEN_SELECTION_GAME, lists_of(w), setup_of(w), true));
        auto* screen = view.current<ScreenSelectionGame>();
        const QList<ListHolder*>& holders = screen->holders();
        QCOMPARE(holders.size(), texts.size());
        QCOMPARE(holders.at(0)->real_height(), qreal(ScreenSelectionGame::HOLDER_HEIGHT));
        QVERIFY(holders.at(1)->real_height() > ScreenSelectionGame::HOLDER_HEIGHT);
        // The last card was never drawn, yet its height is known.
        QVERIFY(holders.at(4)->real_height() > ScreenSelectionGame::HOLDER_HEIGHT);
        // Each card starts exactly where the one above ends, with no gap, and the content ends
        // with the last card.
        for (int i = 1; i < holders.size(); ++i)
            QCOMPARE(holders.at(i)->y(), holders.at(i - 1)->y() + holders.at(i - 1)->real_height());
        QCOMPARE(screen->holder_mc()->height(), holders.last()->y() + holders.last()->real_height());

        // Checks one drawn card against its holder. The order to keep from top to bottom is text,
        // button, backdrop's end, card's end.
        auto check_card = [&](int i) {
            QQuickItem* card = nullptr;
            // Drawn cards are matched to a holder by their y, since just those in view exist and
            // their place in the tree does not tell their index. The 1 is added on both sides
            // because qFuzzyCompare does not work against 0.
            for (QQuickItem* c : view.find_all("GameHolder"))
                if (qFuzzyCompare(c->y() + 1, holders.at(i)->y() + 1))
                    card = c;
            QVERIFY2(card, qPrintable(QString("card %1 drawn").arg(i)));
            QQuickItem* text = view.find("lbl_1", 0, card);
            QQuickItem* button = view.find("download_btn", 0, card);
            QQuickItem* backdrop = view.find("lbl_bg", 0, card);
            QVERIFY(text && button && backdrop);
            const int px = text->property("fontInfo").value<QJSValue>().property("pixelSize").toInt();
            // The exact size shows that a long text made the card grow and was not shrunk to fit.
            QCOMPARE(px, 26);
            QVERIFY(!text->property("truncated").toBool());
            // Uses the height of the laid-out text and not of its box, which could be taller or
            // shorter than what is drawn.
            const qreal text_bottom = text->y() + text->property("contentHeight").toReal();
            QVERIFY2(text_bottom <= button->y(), qPrintable(QString("card %1: text to %2, button from %3")
                                                                 .arg(i).arg(text_bottom).arg(button->y())));
            QVERIFY(text_bottom <= text->y() + text->height());
            QVERIFY(button->y() + button->height() <= backdrop->y() + backdrop->height());
            QVERIFY(backdrop->y() + backdrop->height() <= holders.at(i)->real_height());
            QCOMPARE(card->height(), holders.at(i)->real_height());
        };
        check_card(0);
        check_card(1);
        shoot(view.window, "view-game-long-description");

        // Closed and opened again, the long card takes its grown height back.
        const qreal grown = holders.at(1)->real_height();
        view.tap(view.find("game_title", 1));
        // A closed card is its title bar alone, and the next one moves up to sit right under it.
        QCOMPARE(holders.at(1)->real_height(), ScreenSelectionGame::TITLE_HEIGHT);
        QCOMPARE(holders.at(2)->y(), holders.at(1)->y() + ScreenSelectionGame::TITLE_HEIGHT);
        view.tap(view.find("game_title", 1));
        QCOMPARE(holders.at(1)->real_height(), grown);
        QCOMPARE(holders.at(2)->y(), holders.at(1)->y() + grown);

        IOSScrollArea* area = screen->scrollbar_mc();
        QVERIFY(area->enabled());
        area->set_position(IOSScrollArea::VERTICAL, area->end_limit(IOSScrollArea::VERTICAL));
        // Lets pending events run, so that the card scrolled into view is in place before it is
        // looked up.
        QTest::qWait(20);
        check_card(4);
    }

    // The story list: the leaving question and its OK through the view; back and the logo.
    void story_list()
    {
        ListWorld w;
        // On Apple the third field's address is the one opened, as the apps address below shows.
        QVERIFY(w.start("en", "Apple"));
        w.ship_stories({Group{"Books", {Row{"A book", "", "https://apps.example.com/a", "https://play.example.com/a"}}}});
        Window view(w.global, w.monitors);
        QVERIFY(view.open(SCREEN_SELECTION_STORY, lists_of(w), setup_of(w, "Apple"), true));
        QCOMPARE(view.find_all("StoryInfo").size(), 1);
        view.tap(view.find("download_btn"));
        QQuickItem* box = view.find("msg_box");
        QCOMPARE(view.find("msg_title", 0, box)->property("text").toString(), QString("Available at the iTunes Store."));
        // The tap only raises the question; the browser gets the address after OK.
        QVERIFY(w.browser.urls.isEmpty());
        view.tap(view.find("ok_btn", 0, box));
        QCOMPARE(w.browser.urls, QList<QUrl>{QUrl("https://apps.example.com/a")});

        view.tap(view.find("story_title"));
        // Closing the group takes its button and its description out of view.
        QVERIFY(!view.find("download_btn"));
        QVERIFY(!view.find("lbl_1"));

        view.tap(view.find("pib_logo"));
        QCOMPARE(view.shell->current_slug(), SCREEN_INTRO);
        view.shell->change_screen(SCREEN_SELECTION_STORY);
        // Lets events queued by the change of screen run before the back button is looked for.
        QTest::qWait(0);
        view.tap(view.find("back_btn"));
        QCOMPARE(view.shell->current_slug(), SCREEN_INTRO);
    }

    // 2,000 rows: only the delegates that fit in the window are made, and kept for the rows that
    // come in as the list scrolls down to its end, whatever its length; only the spinners on
    // screen turn. The last row shows its own texts, and a tap on it opens that row.
    void long_lists_make_what_is_seen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::newRow("videos") << SCREEN_SELECTION_VIDEO << "VideoHolder" << "VideoInfo" << "video_title";
        // Holder and entry are the same item for games, and the counts below take care not to
        // count a card twice.
        QTest::newRow("games") << SCREEN_SELECTION_GAME << "GameHolder" << "GameHolder" << "game_title";
        QTest::newRow("stories") << SCREEN_SELECTION_STORY << "StoryHolder" << "StoryInfo" << "story_title";
    }
    void long_lists_make_what_is_seen()
    {
        QFETCH(QString, screen);
        QFETCH(QString, holder);
        QFETCH(QString, entry);
        QFETCH(QString, title);
        constexpr int ROWS = 2000;
        constexpr int PER_GROUP = 20;
        ListWorld w;
        QVERIFY(w.start());
        QList<Group> shows;
        QList<Group> categories;
        QList<Row> games;
        for (int i = 0; i < ROWS; ++i) {
            if (i % PER_GROUP == 0) {
                shows << Group{QString("Group %1").arg(i / PER_GROUP), {}};
                // Copies the group while it is still empty, so both catalogues share the titles
                // and each fills its own rows. With 20 to a group, 2,000 rows make groups 0 to 99.
                categories << shows.last();
            }
            const QString text = QString("Row %1").arg(i);
            // The two links differ by a letter, so the taps at the end also show that the fourth
            // field is the one used on Android.
            shows.last().rows << Row{text, "", QString("/video/a%1.mp4").arg(i), QString("/video/b%1.mp4").arg(i)};
            categories.last().rows << Row{text, "", QString("https://apps.example.com/%1").arg(i),
                                          QString("https://play.example.com/%1").arg(i)};
            games << Row{text, "", QString("game_a%1").arg(i), QString("game_b%1").arg(i)};
        }
        w.ship_videos(shows);
        w.ship_games(games);
        w.ship_stories(categories);
        Window view(w.global, w.monitors);
        QVERIFY(view.open(screen, lists_of(w), setup_of(w), true));
        auto* list = view.current<CatalogueList>();
        QCOMPARE(list->entries().size(), ROWS);

        // Delegates in being, shown or kept, and the measure of the game cards.
        auto delegates_made = [&] {
            // Walks the window's object tree and not its visible items, so delegates that are
            // hidden or kept for reuse are counted as well.
            int made = 0;
            for (const QQuickItem* item : view.window->findChildren<QQuickItem*>())
                made += item->objectName() == holder || item->objectName() == entry;
            return made;
        };
        auto seen = [&] {
            const int holders = int(view.find_all(holder).size());
            return holder == entry ? holders : holders + int(view.find_all(entry).size());
        };
        // Asks the entries and not the delegates: there are 2,000 of them whatever is drawn, so a
        // spinner left turning out of sight is found.
        auto turning = [&] {
            return int(std::count_if(list->entries().begin(), list->entries().end(),
                                     [](ListEntry* e) { return e->loader_mc()->turning(); }));
        };
        IOSScrollArea* area = list->scrollbar_mc();
        QVERIFY(area->enabled());
        const qreal end = area->end_limit(IOSScrollArea::VERTICAL);
        int most_seen = 0;
        // Positions fall as the list scrolls down. The last step is cut to the end itself: from 0
        // to an end of -1000 it goes 0, -400, -800, -1000. That is why the exact comparison with
        // end is sure to stop the loop.
        for (qreal y = area->start_limit(IOSScrollArea::VERTICAL);; y = std::max(end, y - 400)) {
            area->set_position(IOSScrollArea::VERTICAL, y);
            most_seen = std::max(most_seen, seen());
            QVERIFY2(turning() <= int(view.find_all(entry).size()), qPrintable(QString("%1 turning at %2").arg(turning()).arg(y)));
            if (y == end)
                break;
        }
        QVERIFY(most_seen > 1);
        // The bound depends on what was seen at once and not on the number of rows: a delegate
        // made for each row would go far past it.
        QVERIFY2(delegates_made() <= 2 * most_seen,
                 qPrintable(QString("%1 delegates made, at most %2 seen at once").arg(delegates_made()).arg(most_seen)));

        // The end: the last row, with its own texts, in the last group.
        QQuickItem* last = view.find_all(entry).last();
        auto* last_entry = qvariant_cast<ListEntry*>(last->property("entry"));
        QVERIFY(last_entry);
        QCOMPARE(last_entry->index(), ROWS - 1);
        const QString text = view.find("lbl_1", 0, last)->property("text").toString();
        QVERIFY2(text.endsWith(QString("Row %1").arg(ROWS - 1)), qPrintable(text));
        const QString name = view.find("lbl_title", 0, view.find_all(title).last())->property("text").toString();
        // A game's title is its own, Row 1999; the other lists show the title of the last group,
        // 2000 / 20 - 1 = 99.
        QCOMPARE(name, screen == SCREEN_SELECTION_GAME ? QString("Row %1").arg(ROWS - 1)
                                                       : QString("Group %1").arg(ROWS / PER_GROUP - 1));
        shoot(view.window, "view-long-" + holder + "-end");

        // A tap on the last row opens that row.
        if (screen == SCREEN_SELECTION_VIDEO) {
            view.tap(view.find("img_holder", 0, last));
            QCOMPARE(view.shell->current_slug(), SCREEN_VIDEO);
            QCOMPARE(w.global.video_link, QString("/video/b%1.mp4").arg(ROWS - 1));
        } else if (screen == SCREEN_SELECTION_GAME) {
            view.tap(view.find("download_btn", 0, last));
            QCOMPARE(view.shell->current_slug(), SCREEN_GAME);
            QCOMPARE(w.global.game_link, QString("game_b%1").arg(ROWS - 1));
        } else {
            view.tap(view.find("download_btn", 0, last));
            // A story asks before it leaves the app, so its address takes a second tap.
            view.tap(view.find("ok_btn", 0, view.find("msg_box")));
            QCOMPARE(w.browser.urls, QList<QUrl>{QUrl(QString("https://play.example.com/%1").arg(ROWS - 1))});
        }
    }

    // The shipped catalogues and pictures, in both languages: every label fits.
    void shipped_lists_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("language");
        for (const QString& language : QStringList{"cy", "en"})
            for (const QString& screen : {SCREEN_SELECTION_VIDEO, SCREEN_SELECTION_GAME, SCREEN_SELECTION_STORY})
                QTest::newRow(qPrintable(screen + " " + language)) << screen << language;
    }
    void shipped_lists()
    {
        QFETCH(QString, screen);
        QFETCH(QString, language);
        QTemporaryDir storage;
        // Copies the shipped pictures into the storage's img folder, so that each entry finds its
        // thumbnail there and the server is not needed. Subfolders are not searched.
        QDirIterator pictures(QStringLiteral(PIB_CONTENT_IMG_DIR), {"*.jpg", "*.png"});
        while (pictures.hasNext()) {
            QFile f(pictures.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(write_file(storage.path(), "img/" + QFileInfo(f.fileName()).fileName(), f.readAll()));
        }
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        const QUrl kelpo("http://127.0.0.1:8765/"); // the shipped catalogues' server
        const GlobalObject::Setup setup{storage.path(), "Android", kelpo, {}};
        global.init(setup);
        // Done before the shell starts. It is the one place where the row's language reaches the
        // app; elsewhere it serves for names and messages.
        global.save_language(language);
        const Files files{FileArea(PIB_DATA_DIR, false), FileArea(storage.path(), true)};
        Http http(1000);
        ManualClock clock;
        RecordingBrowser browser;
        OpenGate open_gate;
        // Holds references to the locals above, and the factory below captures by reference too.
        // All of them are declared before the Window, which is therefore destroyed first.
        const CatalogueList::Services list{global, files, http, clock, &open_gate.gate};
        ScreenFactory lists = [&](const QString& name) -> std::unique_ptr<Screen> {
            if (name == SCREEN_SELECTION_VIDEO)
                return std::make_unique<ScreenSelectionVideo>(list);
            if (name == SCREEN_SELECTION_GAME)
                return std::make_unique<ScreenSelectionGame>(
                    ScreenSelectionGame::Services{list, browser, monitors.factory(), kelpo});
            if (name == SCREEN_SELECTION_STORY)
                return std::make_unique<ScreenSelectionStory>(ScreenSelectionStory::Services{list, browser});
            return nullptr;
        };
        Window view(global, monitors);
        QVERIFY(view.open(screen, lists, setup, true));
        auto* shown = view.current<CatalogueList>();
        clock.advance(1000);
        QVERIFY(!shown->entries().isEmpty());
        // Checked before the labels, so that they are measured on complete cards with their
        // thumbnails.
        for (ListEntry* e : shown->entries()) {
            QVERIFY(e->has_picture());
            QVERIFY(!e->picture().isNull());
        }
        // Down the whole list, a window at a time.
        IOSScrollArea* area = shown->scrollbar_mc();
        const qreal top = area->start_limit(IOSScrollArea::VERTICAL);
        // For a list that does not overflow, the end must not lie above the top: the loop then
        // stops after its first pass and does not step past the start.
        const qreal end = std::min(top, area->end_limit(IOSScrollArea::VERTICAL));
        for (qreal y = top;; y = std::max(end, y - 400)) {
            area->set_position(IOSScrollArea::VERTICAL, y);
            // Delegates that have just come into view need a turn of the event loop to lay out
            // their text before it is measured.
            QTest::qWait(20);
            check_labels_fit(view, QString("%1 %2 at %3").arg(screen, language).arg(y));
            if (y == end)
                break;
        }
        area->set_position(IOSScrollArea::VERTICAL, top);
        QTest::qWait(50);
        // What follows the common prefix names the shot and picks the branch below.
        const QString name = screen.mid(QString("screen_selection_").size());
        shoot(view.window, "list-" + name + "-" + language);

        if (name == "video") {
            // Scrolled to its end, offline: the streamed songs are grey.
            view.shell->change_screen(SCREEN_INTRO);
            // Reported while the intro is shown, so that the list is opened offline from the start
            // and does not change under way.
            view.app_monitor->report(false);
            view.shell->change_screen(SCREEN_SELECTION_VIDEO);
            clock.advance(1000);
            // Read again from the current screen: the area above was taken before that screen was
            // left and opened anew.
            IOSScrollArea* area = view.current<CatalogueList>()->scrollbar_mc();
            area->set_position(IOSScrollArea::VERTICAL, area->end_limit(IOSScrollArea::VERTICAL));
            QTest::qWait(50);
            shoot(view.window, "list-video-" + language + "-offline-end");
        } else if (name == "game") {
            // Closing the second and third cards leaves the first open, so button 0 below is still
            // the first game's.
            view.tap(view.find("game_title", 1));
            view.tap(view.find("game_title", 2));
            QTest::qWait(50);
            shoot(view.window, "list-game-" + language + "-closed");
            view.tap(view.find("download_btn", 0));
            QCOMPARE(view.shell->current_slug(), SCREEN_GAME);
        } else {
            view.tap(view.find("download_btn", 1));
            QTest::qWait(50);
            check_labels_fit(view, "leaving " + language);
            shoot(view.window, "list-story-" + language + "-leaving");
            // The first question has to go before the same button is tapped again. The second tap,
            // now offline, brings up the other message, so the labels of both are measured.
            view.tap(view.find("cancel_btn"));
            view.app_monitor->report(false);
            view.tap(view.find("download_btn", 1));
            QTest::qWait(50);
            check_labels_fit(view, "no connection " + language);
            shoot(view.window, "list-story-" + language + "-offline");
        }
    }
};

// Makes the application object before the tests run, which the font set in initTestCase needs. The
// moc output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestListViews)
#include "test_list_views.moc"
