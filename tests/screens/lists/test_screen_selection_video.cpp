/*
 * Builds video lists from shipped XML and pictures, then checks which link each entry carries,
 * whether its thumbnail is grey, and what taps, drags and keep marks lead to. The link chosen for
 * the platform decides the grey thumbnail and is what a tap writes to the world's global state
 * before the video screen is asked for. Keep marks work on the world's store of kept songs, where
 * removal passes through a message box and then the grown-ups' gate. Tests set up connection,
 * pictures, lists and kept songs before they create the screen. Some results come at once and are
 * compared directly; those that need the event loop are awaited with the QTRY macros.
 */
#include "list_world.h"
#include "screens/lists/list_pictures.h"

#include <cmath>

using namespace ScreenConstants;

// The video list: the link by platform, grey thumbnails for streams while offline, the tap.
class TestScreenSelectionVideo : public QObject {
    Q_OBJECT

    static int grey_of(QColor c)
    {
        // The weights add up to 1, so white stays 255 and the result never leaves 0 to 255. For
        // (200, 60, 20) the sum is 42.53 + 42.91 + 1.44 = 86.88, rounded to 87.
        return int(std::lround(0.212671 * c.red() + 0.71516 * c.green() + 0.072169 * c.blue()));
    }
    // The picture as it reaches the view: decoded back from img_holder's data URL.
    // What the view draws: the file img_holder names, at img_size, grey as the entry says.
    static QImage from_view(const ListEntry* e)
    {
        // Loads the picture separately from e->picture(), so a test can compare the two and notice
        // when only one of them is grey or scaled.
        return ListPictures::load(e->img_holder()->picture_url(), e->img_size(), e->grey());
    }
    ListEntry* entry_of(const ScreenSelectionVideo& s, int i) const { return s.entries().at(i); }
    // Gives null for an entry without a mark, as shipped songs are, so check it before use where
    // that is possible.
    static KeepMark* mark_of(const ScreenSelectionVideo& s, int i) { return ScreenSelectionVideo::keep_mark(s.entries().at(i)); }
    // Expected words are looked up in the English catalogue instead of being repeated here, so a
    // test that uses this needs its world in English.
    static QString words(const QString& key) { return Catalogue::text(ListWorld::texts("en"), key); }
    // A grown-up answers the gate's question.
    static void answer(GrownUpsGate& gate)
    {
        // The digits are asked for once, before the first press, and pressed in order. Call this
        // only while the gate is shown with its question.
        for (int digit : gate.answer())
            gate.press(digit);
    }

    // One show of streamed songs, each by its title, playlist and MP4, then three shipped ones
    // (so that the list scrolls).
    static void ship_songs(ListWorld& w, const QList<QPair<QString, QString>>& songs)
    {
        QString xml = "<videos><timestamp>1</timestamp><show name=\"songs\">";
        // The MP4 address is escaped because a bare & would break the XML. The title is not, and
        // it also becomes part of the playlist address, so it must be a plain word.
        for (const auto& [title, mp4] : songs)
            xml += "<video><video_title>" + title + "</video_title><video_desc>" + title + "</video_desc><video_img/>"
                   "<video_link>http://127.0.0.1:1/" + title + "/index.m3u8</video_link><video_link_android>" +
                   mp4.toHtmlEscaped() + "</video_link_android></video>";
        // These follow the songs, so song i is entry i. With one song, entry 1 is the first
        // shipped one.
        for (int i = 0; i < 3; ++i)
            xml += "<video><video_title>shipped</video_title><video_desc>s</video_desc><video_img/>"
                   "<video_link>/video/s.mp4</video_link><video_link_android>/video/s.mp4</video_link_android></video>";
        w.ship("en-vod", xml + "</show></videos>");
    }

private slots:
    void grey_by_platform_link_and_connection_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("ios_link");
        QTest::addColumn<QString>("android_link");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("grey");
        const QString stream = "http://127.0.0.1:1/video/a/index.m3u8";
        const QString mp4 = "http://127.0.0.1:1/video/android/a.mp4";
        QTest::newRow("ios stream offline") << "Apple" << stream << "/video/a.mp4" << false << true;
        QTest::newRow("ios stream online") << "Apple" << stream << "/video/a.mp4" << true << false;
        // Here the link for the other platform is the stream. It must not count, or a shipped
        // video would turn grey.
        QTest::newRow("ios shipped offline") << "Apple" << "/video/a.mp4" << mp4 << false << false;
        // An https address is not taken for a stream, so it keeps its colour even offline.
        QTest::newRow("ios https offline") << "Apple" << "https://h/a.m3u8" << mp4 << false << false;
        QTest::newRow("android stream offline") << "Android" << "/video/a.mp4" << mp4 << false << true;
        QTest::newRow("android stream online") << "Android" << "/video/a.mp4" << mp4 << true << false;
        QTest::newRow("android shipped offline, ios row streamed") << "Android" << stream << "/video/a.mp4" << false
                                                                   << false;
        QTest::newRow("android https offline") << "Android" << stream << "https://h/a.mp4" << false << false;
        // The match is on the exact first characters: capitals, a leading space and an empty link
        // all fail it and leave the picture in colour.
        QTest::newRow("capitals are not http://") << "Android" << stream << "HTTP://h/a.mp4" << false << false;
        QTest::newRow("leading space") << "Android" << stream << " http://h/a.mp4" << false << false;
        QTest::newRow("empty link") << "Android" << stream << "" << false << false;
    }
    void grey_by_platform_link_and_connection()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, ios_link);
        QFETCH(QString, android_link);
        QFETCH(bool, online);
        QFETCH(bool, grey);
        ListWorld w;
        QVERIFY(w.start("en", manufacturer, online));
        const QColor colour(200, 60, 20);
        w.store_picture("v.png", ListWorld::plain(colour));
        w.ship_videos({Group{"show", {Row{"<b>A</b>", "v.png", ios_link, android_link}}}});
        auto screen = w.video();
        w.open(*screen);
        QCOMPARE(screen->internet_found(), online);
        const ListEntry* e = entry_of(*screen, 0);
        QCOMPARE(e->link, manufacturer == "Apple" ? ios_link : android_link);
        // The view's holder carries the link as well, and it must agree with the entry's own.
        QCOMPARE(e->img_holder()->property("video_url").toString(), e->link);
        QCOMPARE(e->grey(), grey);
        const int g = grey_of(colour);
        // For this colour the grey is (87, 87, 87). The picture is one flat colour, so scaling
        // cannot change the sampled pixel and an exact comparison holds.
        const QColor expected = grey ? QColor(g, g, g) : colour;
        QCOMPARE(e->picture().pixelColor(100, 100), expected);
        QCOMPARE(from_view(e).pixelColor(100, 100), expected);
    }

    // Each pixel's red, green and blue become the weighted sum; alpha stays.
    void the_grey_copy_keeps_alpha_and_uses_the_weights()
    {
        ListWorld w;
        QVERIFY(w.start("en", "Apple", false));
        const QList<QColor> colours{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 255),
                                    QColor(10, 20, 30, 128), QColor(250, 128, 3, 0), QColor(77, 200, 140, 200)};
        // Already the holder's size, so no scaling blends neighbouring colours and every pixel can
        // be compared exactly.
        QImage picture(240, 180, QImage::Format_ARGB32);
        // Blocks of 40 by 30 pixels give six columns and six rows, whose sums run from 0 to 10, so
        // all seven colours occur. Pixel (80, 60) gives 2 + 2 = 4, the half-clear (10, 20, 30),
        // which becomes grey 19 with alpha 128.
        for (int x = 0; x < 240; ++x)
            for (int y = 0; y < 180; ++y)
                picture.setPixelColor(x, y, colours.at((x / 40 + y / 30) % colours.size()));
        w.store_picture("v.png", picture);
        w.ship_videos({Group{"show", {Row{"a", "v.png", "http://h/a.m3u8", ""}}}});
        auto screen = w.video();
        w.open(*screen);
        const ListEntry* e = entry_of(*screen, 0);
        QVERIFY(e->grey());
        const QImage shown = e->picture();
        const QImage viewed = from_view(e);
        QCOMPARE(shown.size(), QSize(240, 180));
        // A step of 7 is smaller than a block in both directions, so each block is sampled without
        // visiting all 43,200 pixels.
        for (int x = 0; x < 240; x += 7) {
            for (int y = 0; y < 180; y += 7) {
                const QColor in = picture.pixelColor(x, y);
                const int g = grey_of(in);
                const QColor expected(g, g, g, in.alpha());
                QCOMPARE(shown.pixelColor(x, y), expected);
                if (in.alpha() > 0) // PNG need not keep the colour of a clear pixel
                    QCOMPARE(viewed.pixelColor(x, y), expected);
                else
                    QCOMPARE(viewed.pixelColor(x, y).alpha(), 0);
            }
        }
        // Fixed numbers check the helper itself, which the loop above relies on: 0.212671 * 255 =
        // 54.23 gives 54, 182.37 gives 182, and 18.59 gives 19.
        QCOMPARE(grey_of(Qt::red), 54);
        QCOMPARE(grey_of(Qt::green), 182);
        QCOMPARE(grey_of(QColor(10, 20, 30)), 19);
    }

    // Pictures are scaled to img_holder's size before they are greyed.
    void pictures_are_scaled_to_the_holder()
    {
        ListWorld w;
        QVERIFY(w.start("en", "Android", false));
        // One picture is smaller than the holder, the other wider and of another shape; both must
        // end at 240 by 180.
        w.store_picture("small.png", ListWorld::plain(QColor(0, 0, 255), QSize(60, 45)));
        w.store_picture("wide.png", ListWorld::plain(QColor(0, 200, 0), QSize(480, 100)));
        w.ship_videos({Group{"show", {Row{"a", "small.png", "", "http://h/a.mp4"}, Row{"b", "wide.png", "", "/video/b.mp4"}}}});
        auto screen = w.video();
        w.open(*screen);
        w.clock.advance(100);
        QCOMPARE(entry_of(*screen, 0)->picture().size(), QSize(240, 180));
        // Blue alone gives 0.072169 * 255 = 18.40, so 18. The second entry is a shipped video and
        // keeps its green.
        QCOMPARE(entry_of(*screen, 0)->picture().pixelColor(120, 90), QColor(18, 18, 18));
        QCOMPARE(entry_of(*screen, 1)->picture().size(), QSize(240, 180));
        QCOMPARE(entry_of(*screen, 1)->picture().pixelColor(120, 90), QColor(0, 200, 0));
    }

    // internet_found is read when the list is built; later reports change nothing.
    void the_connection_is_read_once()
    {
        // Both directions are tried, each in a new world: going online must not bring colour back,
        // and going offline must not take it away.
        for (const bool online : {false, true}) {
            ListWorld w;
            QVERIFY(w.start("en", "Android", online));
            w.store_picture("v.png", ListWorld::plain(Qt::red));
            w.ship_fallbacks(Qt::blue);
            w.ship_videos({Group{"show", {Row{"a", "v.png", "", "http://h/a.mp4"}, Row{"b", "v.png", "", "http://h/b.mp4"},
                                          Row{"c", "", "", "http://h/c.mp4"}}}});
            auto screen = w.video();
            w.open(*screen);
            w.set_online(!online);
            // Makes sure the change really reached the world; without it, the checks below could
            // pass because nothing had happened.
            QCOMPARE(w.global.connection()->available(), !online);
            w.clock.advance(200);
            QCOMPARE(screen->internet_found(), online);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(entry_of(*screen, i)->grey(), !online);
            // The missing picture shows vid_default.jpg, grey as well while offline.
            QCOMPARE(entry_of(*screen, 2)->picture().pixelColor(1, 1), online ? QColor(Qt::blue) : QColor(18, 18, 18));
        }
    }

    void a_tap_plays_the_platform_link_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("link");
        QTest::newRow("ios: video_link") << "Apple" << "http://h/b/index.m3u8";
        QTest::newRow("android: video_link_android") << "Android" << "http://h/android/b.mp4";
    }
    void a_tap_plays_the_platform_link()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, link);
        ListWorld w;
        QVERIFY(w.start("en", manufacturer, false)); // a grey entry can still be chosen
        w.ship_videos({Group{"one", ListWorld::rows(1)},
                       Group{"two", {Row{"b", "", "http://h/b/index.m3u8", "http://h/android/b.mp4"}}}});
        auto screen = w.video();
        // Both spies are attached before opening, because the loader is shown and hidden again
        // while the list is being built.
        QSignalSpy loader(screen.get(), &ScreenSelectionVideo::video_loader_changed);
        QSignalSpy screens(screen.get(), &Screen::new_screen_event);
        w.open(*screen);
        QCOMPARE(loader.size(), 2); // shown while building, hidden after
        QVERIFY(!screen->video_loader());
        QVERIFY(!screen->loading_arrow()->turning());

        // Entry 1 is the only video of the second show. The tap has to leave the link in the
        // global state as well as ask for the screen, since that is where the chosen video is
        // noted.
        entry_of(*screen, 1)->tap();
        QCOMPARE(w.global.video_link, link);
        QCOMPARE(asked(screens), QStringList{SCREEN_VIDEO});
        // Nothing else in the list reacts while the screen changes.
        entry_of(*screen, 0)->tap();
        screen->holders().at(0)->title()->click();
        // Still one request: the first tap wins. The title click is ignored too, so its show stays
        // open.
        QCOMPARE(screens.size(), 1);
        QCOMPARE(screen->holders().at(0)->mode(), ListHolder::OPEN_HOLDER);
        QVERIFY(!screen->holders().at(0)->title()->hand_cursor());
    }

    void a_closed_show_hides_its_videos_whole()
    {
        ListWorld w;
        QVERIFY(w.start());
        w.ship_videos({Group{"one", ListWorld::rows(2)}});
        auto screen = w.video();
        QSignalSpy screens(screen.get(), &Screen::new_screen_event);
        w.open(*screen);
        ListEntry* e = entry_of(*screen, 1);
        screen->holders().at(0)->title()->click();
        // The entry as a whole is hidden here, and a tap sent to it directly must still be
        // ignored.
        QVERIFY(!e->visible());
        QVERIFY(!e->takes_pointer());
        QVERIFY(!e->loader_visible());
        e->tap();
        QVERIFY(screens.isEmpty());

        screen->holders().at(0)->title()->click();
        QVERIFY(e->visible());
        QVERIFY(e->takes_pointer());
        QVERIFY(e->loader_visible()); // its picture is still to come
        // After reopening, the same entry works again. Rows are numbered from 0, so entry 1
        // carries r1.mp4.
        e->tap();
        QCOMPARE(asked(screens), QStringList{SCREEN_VIDEO});
        QCOMPARE(w.global.video_link, QString("/video/r1.mp4"));
    }

    // A streamed song with an MP4 form has a keep mark, a shipped one none. A tap keeps the song:
    // the mark shows it coming and then kept, named from the catalogue; offline its thumbnail
    // is then in colour (it plays). A drag that starts on the mark keeps nothing.
    void a_keep_mark_keeps_the_song()
    {
        ListWorld w;
        // Only the reported connection is offline; the song served below still arrives, which lets
        // one test cover both the grey thumbnail and the download.
        QVERIFY(w.start("en", "Android", false));
        w.ship_fallbacks();
        const QString mp4 = w.serve_song("a.mp4", 300'000);
        ship_songs(w, {{"Alpha", mp4}});
        w.keep_songs();
        auto screen = w.video();
        w.open(*screen);
        KeepMark* mark = mark_of(*screen, 0);
        QVERIFY(mark);
        // Entry 1 is the first of the shipped songs, which have nothing to download.
        QVERIFY(!mark_of(*screen, 1));
        QCOMPARE(mark->address(), mp4);
        QCOMPARE(mark->state(), QString("keep"));
        QCOMPARE(mark->mark_name(), words("keep_song_name"));
        // The picture arrives through the event loop, so it is awaited before its colour is
        // judged.
        QTRY_VERIFY(entry_of(*screen, 0)->has_picture());
        QVERIFY(entry_of(*screen, 0)->grey());

        drag(w.clock, *screen->scrollbar_mc(), 150, 400, -30);
        // This click comes on the heels of a drag and must be dropped, leaving the state at
        // "keep".
        mark->click();
        QCOMPARE(mark->state(), QString("keep"));
        // The glide has to end, and a still press and release has to replace the drag, before a
        // click counts again.
        w.clock.advance(3000);
        screen->scrollbar_mc()->press(150, 400);
        screen->scrollbar_mc()->release(150, 400);

        mark->click();
        // Compared at once, before the event loop runs: the mark must show the download from the
        // click on, not just its end.
        QCOMPARE(mark->state(), QString("downloading"));
        QTRY_COMPARE(mark->state(), QString("kept"));
        QCOMPARE(mark->progress(), 1.0);
        QCOMPARE(mark->mark_name(), words("kept_song_name"));
        // The same entry turns to colour in the open list, without the screen being built again.
        QVERIFY(!entry_of(*screen, 0)->grey());
        QCOMPARE(w.storage_dir.path() + "/" + KeptSongs::file_for(mp4), w.kept->playable_file(mp4));
        // One request in all: the dropped click fetched nothing and the song was not downloaded
        // twice.
        QCOMPARE(w.gets("video/android/a.mp4"), 1);
    }

    // A kept song goes only when a grown-up says so: its mark asks first, then the grown-ups'
    // gate, and only once that is answered is the song removed.
    void removing_a_kept_song_is_for_grown_ups()
    {
        ListWorld w;
        QVERIFY(w.start());
        GrownUpsGate& gate = w.open_gate.gate;
        // The gate is switched on here because every gate.shown() check below depends on it.
        gate.set_on(true);
        const QString mp4 = w.serve_song("b.mp4", 100'000);
        ship_songs(w, {{"Bravo", mp4}});
        // Kept before the screen exists, so the mark has to read its first state from the store.
        w.keep_songs().keep(mp4);
        QTRY_COMPARE(w.kept->state(mp4), KeptSongs::State::Kept);
        auto screen = w.video();
        w.open(*screen);
        KeepMark* mark = mark_of(*screen, 0);
        QCOMPARE(mark->state(), QString("kept"));

        mark->click();
        SimpleMessageBox* box = screen->msg_box();
        QVERIFY(box->shown());
        QCOMPARE(box->msg_title(), words("keep_remove_title"));
        QCOMPARE(box->msg_txt(), words("keep_remove_txt").replace("%1", "Bravo"));
        QCOMPARE(box->ok_btn()->btn_txt(), words("keep_remove_ok"));
        // First way out: Cancel in the box ends the matter before the gate is reached.
        box->cancel_btn()->click();
        QVERIFY(!gate.shown());

        // The gate closed unanswered: the song stays.
        mark->click();
        box->ok_btn()->click();
        QVERIFY(gate.shown());
        QCOMPARE(w.kept->state(mp4), KeptSongs::State::Kept);
        gate.close();
        QCOMPARE(w.kept->state(mp4), KeptSongs::State::Kept);
        QCOMPARE(mark->state(), QString("kept"));

        mark->click();
        box->ok_btn()->click();
        QVERIFY(gate.shown());
        // Only this step removes the song. The state and the mark are compared directly
        // afterwards, so both must change within the last press.
        answer(gate);
        QCOMPARE(w.kept->state(mp4), KeptSongs::State::None);
        QCOMPARE(mark->state(), QString("keep"));
        // The stored file must be gone too, not just the record of it; its size then reads -1.
        QCOMPARE(w.files.storage.size(KeptSongs::file_for(mp4)), -1);
    }

    // Keeping past the budget asks to remove the oldest kept song, by its title; through the
    // grown-ups' gate it goes and the new song comes. A song larger than the whole budget gets a
    // notice instead.
    void a_full_budget_asks_to_remove_the_oldest()
    {
        ListWorld w;
        QVERIFY(w.start());
        GrownUpsGate& gate = w.open_gate.gate;
        gate.set_on(true);
        // With a budget of 300,000 bytes, Old and New together need 400,000, so one must go. Big
        // needs 400,000 by itself, so removing others could never make room.
        const QString old_song = w.serve_song("old.mp4", 200'000);
        const QString new_song = w.serve_song("new.mp4", 200'000);
        const QString big_song = w.serve_song("big.mp4", 400'000);
        ship_songs(w, {{"Old", old_song}, {"New", new_song}, {"Big", big_song}});
        w.keep_songs(300'000).keep(old_song);
        QTRY_COMPARE(w.kept->state(old_song), KeptSongs::State::Kept);
        auto screen = w.video();
        w.open(*screen);

        mark_of(*screen, 1)->click();
        SimpleMessageBox* box = screen->msg_box();
        // The question need not be up as soon as the click returns, so it is awaited.
        QTRY_VERIFY(box->shown());
        QCOMPARE(box->msg_title(), words("keep_room_title"));
        QCOMPARE(box->msg_txt(), words("keep_room_txt").replace("%1", "Old"));
        // While the question is open nothing is being fetched, and New's mark is back at "keep".
        QCOMPARE(mark_of(*screen, 1)->state(), QString("keep"));
        box->ok_btn()->click();
        QVERIFY(gate.shown());
        QCOMPARE(w.kept->state(old_song), KeptSongs::State::Kept); // not before the gate
        answer(gate);
        // Old goes at once when the gate is answered. New then downloads without a second click on
        // its mark, which is why its state is awaited.
        QCOMPARE(mark_of(*screen, 0)->state(), QString("keep"));
        QTRY_COMPARE(mark_of(*screen, 1)->state(), QString("kept"));

        mark_of(*screen, 2)->click();
        // The notice uses confirm_box, not the box that asks about removal, so that one must stay
        // hidden.
        QTRY_VERIFY(screen->confirm_box()->shown());
        QCOMPARE(screen->confirm_box()->msg_title(), words("keep_too_big_title"));
        QVERIFY(!box->shown());
        QCOMPARE(mark_of(*screen, 2)->state(), QString("keep"));
        // Exactly New's size: Old's bytes were given back and nothing of Big was counted.
        QCOMPARE(w.kept->used_bytes(), qint64(200'000));
    }

    // A drag that starts on a thumbnail does not open the video; a tap after it does.
    void a_drag_on_a_thumbnail_does_nothing()
    {
        ListWorld w;
        QVERIFY(w.start());
        w.ship_videos({Group{"one", ListWorld::rows(4)}});
        auto screen = w.video();
        QSignalSpy screens(screen.get(), &Screen::new_screen_event);
        w.open(*screen);
        IOSScrollArea* area = screen->scrollbar_mc();
        // The list must be long enough to scroll, or the drag would prove nothing.
        QVERIFY(area->enabled());
        drag(w.clock, *area, 150, 400, -30);
        entry_of(*screen, 1)->tap();
        QVERIFY(screens.isEmpty());

        w.clock.advance(3000); // the glide ends
        // A press and release at one point is not a drag, so the tap that follows is taken as a
        // real one.
        area->press(150, 400);
        area->release(150, 400);
        entry_of(*screen, 1)->tap();
        QCOMPARE(asked(screens), QStringList{SCREEN_VIDEO});
    }
};

// No display is needed, since QImage and QColor work without a GUI application.
QTEST_GUILESS_MAIN(TestScreenSelectionVideo)
#include "test_screen_selection_video.moc"
