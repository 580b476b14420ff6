/*
 * Runs a photo screen on a clock that moves only when a test advances it, and checks its state
 * after taps, captures, retakes and cleaning up. Booth builds the screen, gives it texts, starts
 * it and later cleans it up; the tests then act through button clicks, photo_area_tapped and taps
 * on the sticker strip. Results are read from the screen's accessors, the recorded sounds and a
 * spy on new_screen_event. A test that places stickers calls capture() first, because the strip
 * appears only once there is a photo. Expected times are mostly checked one millisecond before and
 * at the limit.
 */
#include "booth_world.h"
#include "core/screen_constants.h"

#include <QImageReader>

using namespace ScreenConstants;

// The booth set up and started, on the manual clock.
struct Booth : BoothWorld {
    // Members of Booth are destroyed before the BoothWorld base, and in reverse order, so the spy
    // goes first, then the screen, and last the world it runs in.
    std::unique_ptr<ScreenPhoto> screen;
    std::unique_ptr<QSignalSpy> requests;

    // The defaults give two cameras, the Apple behaviour and the shipped pictures; a test passes
    // other values only for what it is about.
    explicit Booth(int camera_count = 2, const QString& manufacturer = "Apple",
                   const QString& bundle_dir = QStringLiteral(PIB_DATA_DIR))
        : BoothWorld(camera_count, manufacturer, bundle_dir)
    {
        screen = make_screen();
        // The spy is connected before init(), so a request sent while the screen starts would be
        // counted too.
        requests = std::make_unique<QSignalSpy>(screen.get(), &Screen::new_screen_event);
        screen->setup_text(texts("en"), "en");
        screen->init();
        clock.advance(100); // a few camera frames
    }
    ~Booth()
    {
        // The screen is null here when a test has already reset it, as clean_up_stops_everything
        // does after its own clean_up().
        if (screen)
            screen->clean_up();
    }

    void capture()
    {
        // This button takes a photo only in camera mode. In sticker mode the same click opens the
        // retake question, so capture() must not be called twice without a retake between.
        screen->photo_btn()->click();
        // Leaves the clock exactly where the flash ends. Tests that measure from the moment of
        // capture have to subtract SHUTTER_MS, as hint() does.
        clock.advance(ScreenPhoto::SHUTTER_MS);
    }
    // A tap on a strip sticker: the scroll area sees the touch, then the sticker its click.
    void tap_sticker(int num)
    {
        // Press and release are at the same point with no move between, so the scroll area sees a
        // tap and not a drag. The point is the same for every sticker; num alone says which one is
        // tapped.
        IOSScrollArea* area = screen->scrollbar_mc();
        const QPointF at(area->x() + 60, area->y() + 60);
        area->press(at.x(), at.y());
        area->release(at.x(), at.y());
        screen->sticker_list_clicked(num);
    }
    // Places a sticker by a double tap and returns the newest one. The 100 ms between the taps is
    // under the 300 ms limit, and the 1000 ms afterwards keeps the next place() from pairing its
    // first tap with this one. With no sticker placed at all, value(-1) gives a null pointer; if
    // only this one failed, the result is the sticker placed before it.
    TransformSprite* place(int num)
    {
        tap_sticker(num);
        clock.advance(100);
        tap_sticker(num);
        clock.advance(1000);
        return screen->placed_stickers().value(screen->placed_stickers().size() - 1);
    }
    // Demands exactly one request, so going home twice fails as surely as not going at all.
    bool went_home() const { return requests->count() == 1 && requests->first().first() == SCREEN_INTRO; }

    // What the tap tests look at.
    QString summary() const
    {
        // Puts the state into one string, so a single comparison also catches a tap that changes
        // something it should leave alone. Booleans appear as 0 or 1, and the expected strings in
        // tap_table_data() must keep this field order.
        ScreenPhoto& s = *screen;
        return QStringLiteral("mode=%1 rot=%2 num=%3 strip=%4 retake=%5 options=%6 home=%7 sounds=%8 handles=%9")
            .arg(s.current_mode().isEmpty() ? QStringLiteral("none") : s.current_mode())
            .arg(s.camera_rotation())
            .arg(s.camera_num())
            .arg(s.strip_shown()->visible())
            .arg(s.msg_box()->shown())
            .arg(s.option_box()->shown())
            .arg(requests->count())
            .arg(sounds.plays.size())
            .arg(s.fts()->handles_visible());
    }
};

// Test functions build their own Booth, so no photo, sticker or clock time carries over from one
// test or data row to the next.
class TestScreenPhoto : public QObject {
    Q_OBJECT

    static double mean_difference(const QImage& a, const QImage& b)
    {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        return sum / (3.0 * a.width() * a.height());
    }

private slots:
    // What a tap does in each mode.
    void tap_table_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QString>("after");
        // Without a camera the mode stays empty, printed as none, and the tabs, flip and switch
        // must leave this string as it is.
        const QString none = "mode=none rot=90 num=0 strip=0 retake=0 options=0 home=0 sounds=0 handles=1";
        for (const char* tap : {"photo tab", "photo area", "sticker tab", "share tab", "flip", "switch"})
            QTest::newRow(qPrintable(QString("no camera: ") + tap)) << "none" << tap << none;
        // QString::replace changes the string in place, so each row edits a copy of the base
        // string and shows only the fields its tap changes.
        QTest::newRow("no camera: back") << "none" << "back" << QString(none).replace("home=0", "home=1");

        const QString cam = "mode=camera_mode rot=90 num=0 strip=0 retake=0 options=0 home=0 sounds=0 handles=1";
        // The state just after a capture: strip shown and one sound played. It is also the
        // starting state of the sticker rows below, so their sounds=1 comes from the capture and
        // not from the tap under test.
        const QString shot = "mode=sticker_mode rot=90 num=0 strip=1 retake=0 options=0 home=0 sounds=1 handles=1";
        QTest::newRow("camera: photo tab") << "camera" << "photo tab" << shot;
        QTest::newRow("camera: photo area") << "camera" << "photo area" << shot;
        // Before there is a photo the sticker and share tabs do nothing, so the whole string stays
        // equal to the starting state.
        QTest::newRow("camera: sticker tab") << "camera" << "sticker tab" << cam;
        QTest::newRow("camera: share tab") << "camera" << "share tab" << cam;
        QTest::newRow("camera: flip") << "camera" << "flip" << QString(cam).replace("rot=90", "rot=-90");
        QTest::newRow("camera: switch") << "camera" << "switch" << QString(cam).replace("num=0", "num=1");
        QTest::newRow("camera: back") << "camera" << "back" << QString(cam).replace("home=0", "home=1");

        // The tab only asks whether to retake: the mode is still sticker_mode and no second sound
        // is played until the question is answered.
        QTest::newRow("stickers: photo tab") << "sticker" << "photo tab" << QString(shot).replace("retake=0", "retake=1");
        QTest::newRow("stickers: photo area") << "sticker" << "photo area" << shot;
        QTest::newRow("stickers: sticker tab") << "sticker" << "sticker tab" << QString(shot).replace("strip=1", "strip=0");
        // Sharing opens the option box and also hides the handles, so two fields change in this
        // row.
        QTest::newRow("stickers: share tab") << "sticker" << "share tab"
                                             << QString(shot).replace("options=0", "options=1").replace("handles=1", "handles=0");
        QTest::newRow("stickers: flip") << "sticker" << "flip" << shot;
        QTest::newRow("stickers: switch") << "sticker" << "switch" << shot;
        QTest::newRow("stickers: back") << "sticker" << "back" << QString(shot).replace("home=0", "home=1");
    }
    void tap_table()
    {
        QFETCH(QString, mode);
        QFETCH(QString, tap);
        QFETCH(QString, after);
        // Zero cameras is what puts the screen in the state without a mode; camera mode needs no
        // further step, since the screen starts in it.
        Booth b(mode == "none" ? 0 : 2);
        if (mode == "sticker") {
            b.capture();
            // A sticker is placed and made active before the tap, so the sticker rows run on a
            // photo that is being edited.
            b.screen->fts()->activateSprite(b.place(1));
        }
        ScreenPhoto& s = *b.screen;
        // A tap name that matches none of the branches ends in the last one and clicks back, so a
        // new row needs its own branch here.
        if (tap == "photo tab")
            s.photo_btn()->click();
        else if (tap == "photo area")
            s.photo_area_tapped();
        else if (tap == "sticker tab")
            s.sticker_btn()->click();
        else if (tap == "share tab")
            s.email_btn()->click();
        else if (tap == "flip")
            s.flip_btn()->click();
        else if (tap == "switch")
            s.switch_btn()->click();
        else
            s.back_btn()->click();
        QCOMPARE(b.summary(), after);
    }

    // The square preview, turned about its top-left corner, has its centre on the screen's.
    void preview_placement_data()
    {
        QTest::addColumn<int>("flips");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QPointF>("position");
        // Turned by +90 about its top-left corner, the square's centre (480, 480) goes to (-480,
        // 480); adding (800, 0) gives (320, 480), the middle of a 640 x 960 screen.
        QTest::newRow("+90") << 0 << 90 << QPointF(800, 0);
        // Turned by -90, the centre goes to (480, -480); adding (-160, 960) gives (320, 480)
        // again.
        QTest::newRow("-90") << 1 << -90 << QPointF(-160, 960);
        QTest::newRow("+90 again") << 2 << 90 << QPointF(800, 0);
    }
    void preview_placement()
    {
        QFETCH(int, flips);
        QFETCH(int, rotation);
        QFETCH(QPointF, position);
        Booth b;
        for (int i = 0; i < flips; ++i)
            b.screen->flip_btn()->click();
        CameraSurface* preview = b.screen->preview();
        // Stops the test when there is no preview, before the pointer is used below.
        QVERIFY(preview && preview->attached());
        QCOMPARE(b.screen->camera_rotation(), rotation);
        QCOMPARE(preview->rotation(), qreal(rotation));
        QCOMPARE(QPointF(preview->x(), preview->y()), position);
        // The square is as high as the screen and 320 wider, so 160 is cut off at each side: at
        // +90 it covers x from -160 to 800.
        QCOMPARE(QSizeF(preview->width(), preview->height()), QSizeF(960, 960));
        QTransform placed;
        // QTransform applies the last added step first, so a point is turned about the corner and
        // then moved. In the other order the offset would be turned as well.
        placed.translate(preview->x(), preview->y());
        placed.rotate(preview->rotation());
        QCOMPARE(placed.map(QPointF(480, 480)), QPointF(320, 480));
        // The parentheses round the braces keep the macro from reading the commas inside them as
        // further arguments.
        QCOMPARE(b.screen->camera()->mode(), (CameraMode{QSize(480, 480), 30}));
    }

    // One camera: no switch. Two: the second press returns to position 0; on android every
    // press also turns the picture; a retake keeps camera_num.
    void flip_and_switch_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<int>("turn");
        // turn is the rotation expected after one switch from the starting 90: unchanged for
        // Apple, the other way round for Android.
        QTest::newRow("ios") << "Apple" << 90;
        QTest::newRow("android") << "Android" << -90;
    }
    void flip_and_switch()
    {
        QFETCH(QString, manufacturer);
        QFETCH(int, turn);
        {
            // The inner block ends this booth, with its clean_up, before the second one starts.
            Booth one(1, manufacturer);
            QVERIFY(one.screen->flip_shown()->visible());
            QVERIFY(!one.screen->switch_shown()->visible());
            // The hidden button is clicked directly: with one camera the press must change
            // nothing, not merely be out of sight.
            one.screen->switch_btn()->click();
            QCOMPARE(one.screen->camera_num(), 0);
        }
        Booth b(2, manufacturer);
        QVERIFY(b.screen->switch_shown()->visible());
        b.screen->switch_btn()->click();
        QCOMPARE(b.screen->camera_num(), 1);
        QCOMPARE(b.screen->camera()->name(), b.cameras.names().at(1));
        QCOMPARE(b.screen->camera_rotation(), turn);
        QCOMPARE(b.screen->preview()->rotation(), qreal(turn));
        QVERIFY(b.screen->preview()->attached());
        QCOMPARE(b.screen->camera()->mode().size, QSize(480, 480));
        b.clock.advance(100);
        b.screen->switch_btn()->click();
        QCOMPARE(b.screen->camera_num(), 0);
        QCOMPARE(b.screen->camera()->name(), b.cameras.names().at(0));
        // The value is 90 for both makers: Apple never turned, and on Android the second press
        // turned -90 back.
        QCOMPARE(b.screen->camera_rotation(), 90);

        // Switch, capture, retake: the default camera again, the rotation as last set, the
        // position kept for the next switch.
        b.screen->switch_btn()->click();
        // Position 1 is in use here, reached by a third switch, so the retake below has a number
        // and a rotation to keep that differ from a fresh start.
        b.capture();
        b.screen->photo_btn()->click();
        b.screen->msg_box()->ok_btn()->click();
        QCOMPARE(b.screen->current_mode(), ScreenPhoto::CAMERA_MODE);
        QCOMPARE(b.screen->camera()->name(), b.cameras.names().at(0));
        QCOMPARE(b.screen->camera_rotation(), turn);
        QCOMPARE(b.screen->camera_num(), 1);
        // The count goes on from the kept 1 and not from the camera that is open, so this press
        // gives 0 although the default camera was already running.
        b.screen->switch_btn()->click();
        QCOMPARE(b.screen->camera_num(), 0);
    }

    // The capture: the sound, the photo drawn as the preview showed it, the orientation, the
    // 0.3 s flash, the camera let go, sticker mode.
    void capture()
    {
        Booth b;
        // Set before the tap, because the photo has to carry the orientation the device had when
        // it was taken.
        b.cameras.set_orientation(DeviceOrientation::RotatedLeft);
        // Drawn before the tap, since the preview is gone afterwards. The clock does not move
        // between the two, so both show the same camera frame and can be compared pixel for pixel.
        const QImage shown = b.screen->preview()->draw_turned(QSize(640, 960));
        // A QPointer turns null when its object is deleted, which lets the check below prove that
        // the camera was destroyed and not just detached.
        QPointer<Camera> camera = b.screen->camera();
        // Taps directly instead of using Booth::capture(), which would move the clock past the
        // flash that is measured here.
        b.screen->photo_area_tapped();
        QCOMPARE(b.sounds.plays, QStringList{SoundControl::CAMERA_SFX});
        QCOMPARE(b.screen->photo().size(), QSize(640, 960));
        QCOMPARE(b.screen->photo(), shown);
        QCOMPARE(b.screen->photo_orientation(), DeviceOrientation::RotatedLeft);
        QVERIFY(!b.screen->preview());
        QVERIFY(!camera); // let go
        QVERIFY(!b.screen->flip_shown()->visible() && !b.screen->switch_shown()->visible());
        QCOMPARE(b.screen->current_mode(), ScreenPhoto::STICKER_MODE);
        QCOMPARE(b.screen->sticker_btn()->frame(), int(BasicButton::FRAME_SELECTED));
        QCOMPARE(b.screen->photo_btn()->frame(), int(BasicButton::FRAME_NORMAL));
        QVERIFY(b.screen->sticker_btn()->enabled() && b.screen->email_btn()->enabled());
        QCOMPARE(b.screen->tabs_opacity(), 1.0);
        QVERIFY(b.screen->shutter()->visible());
        // One millisecond before the end the flash still shows, and the next millisecond removes
        // it, which fixes the limit exactly.
        b.clock.advance(ScreenPhoto::SHUTTER_MS - 1);
        QVERIFY(b.screen->shutter()->visible());
        b.clock.advance(1);
        QVERIFY(!b.screen->shutter()->visible());
        b.screen->photo_area_tapped(); // the photo area no longer shoots
        QCOMPARE(b.sounds.plays.size(), 1);

        // Retake and shoot again: a second camera sound.
        b.screen->photo_btn()->click();
        b.screen->msg_box()->ok_btn()->click();
        // The retake has to undo what the capture did: no photo, dimmed tabs and a disabled
        // sticker tab.
        QVERIFY(b.screen->photo().isNull());
        QCOMPARE(b.screen->tabs_opacity(), ScreenPhoto::DIMMED);
        QVERIFY(!b.screen->sticker_btn()->enabled());
        b.clock.advance(100);
        b.screen->photo_btn()->click();
        QCOMPARE(b.sounds.plays, (QStringList{SoundControl::CAMERA_SFX, SoundControl::CAMERA_SFX}));
    }

    // One 300 ms double-tap time serves the whole strip; a drag of the strip places nothing.
    void double_tap_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<bool>("placed");
        // The limit itself no longer counts: taps 299 ms apart make a double tap, taps 300 ms
        // apart do not.
        QTest::newRow("299 ms") << 299 << false << true;
        QTest::newRow("300 ms") << 300 << false << false;
        QTest::newRow("299 ms with a drag") << 299 << true << false;
    }
    void double_tap()
    {
        QFETCH(int, gap);
        QFETCH(bool, drag);
        QFETCH(bool, placed);
        Booth b;
        b.capture();
        b.clock.advance(5000);
        // The first tap is on sticker 2 and the second on sticker 5, so a placed sticker proves
        // that the time is shared by the strip and not kept per sticker.
        b.tap_sticker(2);
        if (drag) {
            IOSScrollArea* area = b.screen->scrollbar_mc();
            const qreal x = area->x() + 200;
            const qreal y = area->y() + 60;
            area->press(x, y);
            // The drag takes one frame and then the rest of the gap, so the second click still
            // comes 299 ms after the first tap. Only the drag can be the reason that nothing is
            // placed.
            area->move(x - 3, y);
            b.clock.advance(Clock::FRAME_MS);
            area->move(x - 3, y);
            b.clock.advance(gap - Clock::FRAME_MS);
            area->release(x - 3, y);
            // The click is still delivered after the drag; the screen has to ignore it.
            b.screen->sticker_list_clicked(5);
        } else {
            b.clock.advance(gap);
            b.tap_sticker(5);
        }
        const QList<TransformSprite*> stickers = b.screen->placed_stickers();
        QCOMPARE(stickers.size(), placed ? 1 : 0);
        if (!placed)
            return;
        // The second sticker, at 40 %, centred on the screen.
        QImageReader picture(QStringLiteral(PIB_DATA_DIR "/stickers/StickerMC5.png"));
        // QImageReader takes the size from the file, so the expected value follows the shipped
        // picture. The sprite keeps this full size and holds the 40 % apart, in its scale.
        const QSize natural = picture.size();
        TransformSprite* s = stickers.first();
        QCOMPARE(s->natural_size(), QSizeF(natural));
        QCOMPARE(s->scale_x(), 0.4);
        QCOMPARE(s->centre(), QPointF(320, 480));
        QVERIFY(b.screen->fts()->is_registered(s));
    }

    // A new sticker lies above every sticker placed before it, even the active one's frame;
    // a strip child without a library picture places nothing.
    void stickers_stack_and_missing_pictures()
    {
        // Declared before the booth, so the directory is removed only after the screen that reads
        // from it is gone.
        QTemporaryDir bundle;
        // QFile::copy does not create directories, so the target directory has to exist first.
        QDir().mkpath(bundle.filePath("stickers"));
        // The gaps matter: sticker_2 has a strip picture but no library picture, sticker_3 has no
        // strip picture, and sticker_4 has both but lies beyond the strip's three children.
        for (const char* name : {"sticker_1.png", "StickerMC1.png", "sticker_2.png", "sticker_4.png", "StickerMC4.png"})
            QVERIFY(QFile::copy(QStringLiteral(PIB_DATA_DIR "/stickers/") + name, bundle.filePath(QString("stickers/") + name)));
        Booth b(2, "Apple", bundle.path());
        // Three children: sticker_1, sticker_2 and sticker_3 are looked for; sticker_4 is not.
        QCOMPARE(b.screen->sticker_vector().size(), 2);
        QCOMPARE(b.screen->sticker_vector().at(1)->num(), 2);
        b.capture();
        TransformSprite* first = b.place(1);
        // Making the first sticker active brings up its frame before the second is placed, which
        // is the case where a new sticker could land beneath it.
        b.screen->fts()->activateSprite(first);
        TransformSprite* second = b.place(1);
        QVERIFY(second && second != first);
        // The last child is drawn on top. The cast gives both sides of QCOMPARE the same type,
        // which the macro needs.
        QCOMPARE(b.screen->photo_holder()->children().last(), static_cast<DisplayNode*>(second));
        b.place(2); // no StickerMC2
        QCOMPARE(b.screen->placed_stickers().size(), 2);
    }

    // The hint shows at full opacity each time the strip shows, for 3 s, then fades over 0.5 s.
    void hint()
    {
        Booth b;
        b.capture();
        DoubleTapHint* hint = b.screen->double_tap_mc();
        QCOMPARE(hint->mes_lbl(), QString("Double Tap"));
        QVERIFY(hint->visible());
        // capture() has already used SHUTTER_MS of the hint's time, so this step ends exactly at
        // HINT_MS, the last moment at full opacity.
        b.clock.advance(ScreenPhoto::HINT_MS - ScreenPhoto::SHUTTER_MS);
        QCOMPARE(hint->opacity(), 1.0);
        // Half of the 500 ms fade has passed, so the opacity should be near 0.5; the wide range
        // leaves room for the frame steps of the fade.
        b.clock.advance(250);
        QVERIFY(hint->visible() && hint->opacity() > 0.3 && hint->opacity() < 0.7);
        // 250 + 260 is 510 ms, just past the end of the fade.
        b.clock.advance(260);
        QVERIFY(!hint->visible());

        b.screen->sticker_btn()->click(); // hide the strip
        QVERIFY(!b.screen->strip_shown()->visible());
        b.screen->sticker_btn()->click(); // show it again
        QVERIFY(hint->visible());
        QCOMPARE(hint->opacity(), 1.0);
        // One millisecond short of 3 s since the strip came back: the time starts afresh and does
        // not go on from the first showing.
        b.clock.advance(2999);
        QCOMPARE(hint->opacity(), 1.0);
    }

    // Cancel keeps the photo and the stickers, and a later OK of the same box for another
    // question does not discard them; OK discards them.
    void retake_question()
    {
        Booth b;
        b.capture();
        b.place(1);
        const QImage photo = b.screen->photo();
        b.screen->photo_btn()->click();
        SimpleMessageBox* box = b.screen->msg_box();
        QVERIFY(box->shown());
        QCOMPARE(box->msg_title(), QString("Warning"));
        box->cancel_btn()->click();
        QVERIFY(!box->shown());
        // The same box object is used for a question that has nothing to do with the photo. If the
        // cancelled retake were still waiting for an answer, this OK would throw the photo away.
        box->show_message("Another question", "", "Cancel", "OK");
        box->ok_btn()->click();
        QCOMPARE(b.screen->current_mode(), ScreenPhoto::STICKER_MODE);
        QCOMPARE(b.screen->photo(), photo);
        QCOMPARE(b.screen->placed_stickers().size(), 1);

        b.screen->photo_btn()->click();
        box->ok_btn()->click();
        QCOMPARE(b.screen->current_mode(), ScreenPhoto::CAMERA_MODE);
        QVERIFY(b.screen->photo().isNull());
        QVERIFY(b.screen->placed_stickers().isEmpty());
        QVERIFY(b.screen->photo_holder()->children().isEmpty());
        QVERIFY(b.screen->preview() && b.screen->preview()->attached());
        // The undo history has to go with the stickers, or undo could act on one that belonged to
        // the discarded photo.
        QVERIFY(!b.screen->undo()->can_undo());
        QCOMPARE(b.screen->photo_btn()->frame(), int(BasicButton::FRAME_SELECTED));
    }

    // Without a camera: the notice, whose OK goes home; the back button works too.
    void no_camera()
    {
        Booth b(0);
        ConfirmMessageBox* box = b.screen->confirm_box();
        QVERIFY(box->shown());
        QCOMPARE(box->msg_title(), QString("No Camera Found"));
        QCOMPARE(box->msg_txt(), QString("Sorry, there was no camera found."));
        QCOMPARE(box->ok_btn()->btn_txt(), QString("Ok"));
        QVERIFY(!b.screen->preview());
        box->ok_btn()->click();
        QVERIFY(b.went_home());
        // A second click on the same button must not send the screen home again.
        box->ok_btn()->click(); // answered once
        QCOMPARE(b.requests->count(), 1);
    }

    // The undo button takes back the last change and is on only while there is one.
    void undo_button()
    {
        Booth b;
        b.capture();
        // Taking the photo is not a change that can be undone, so the button is still off here.
        QVERIFY(!b.screen->undo_btn()->enabled());
        TransformSprite* s = b.place(3);
        QVERIFY(b.screen->undo_btn()->enabled());
        b.screen->undo_btn()->click();
        // The sprite is read after the undo, so taking it off the photo must not delete it at
        // once.
        QVERIFY(!s->in_container());
        QVERIFY(!b.screen->undo_btn()->enabled());
    }

    // After clean_up nothing acts: tabs, back, the photo area, the strip; the camera is let go.
    void clean_up_stops_everything()
    {
        Booth b;
        QPointer<Camera> camera = b.screen->camera();
        b.screen->clean_up();
        QVERIFY(!camera);
        QVERIFY(!b.screen->preview());
        // The handlers are called directly after clean_up(), which shows that each refuses to act
        // by itself or has been disconnected.
        b.screen->photo_btn()->click();
        b.screen->photo_area_tapped();
        b.screen->back_btn()->click();
        b.screen->flip_btn()->click();
        QCOMPARE(b.screen->camera_rotation(), 90);
        QVERIFY(b.sounds.plays.isEmpty());
        QCOMPARE(b.requests->count(), 0);
        QVERIFY(!b.screen->back_btn()->enabled());
        // No timer may be left, because one that fired later would call into a screen that is
        // gone.
        QCOMPARE(b.clock.pending(), 0);
        // Clears the pointer, so Booth's destructor does not call clean_up() a second time.
        b.screen.reset();
    }

    // The shipped strip: at least twelve stickers, each with its library picture.
    void shipped_stickers()
    {
        Booth b;
        QVERIFY(b.screen->sticker_vector().size() >= 12);
        const StickerLibrary library(FileArea(QStringLiteral(PIB_DATA_DIR), false));
        for (StripSticker* s : b.screen->sticker_vector()) {
            QCOMPARE(s->picture().size(), QSize(120, 120));
            // The number ties a strip sticker to its full picture: strip sticker 5 needs
            // StickerMC5.
            const QImage picture = library.picture(QString("StickerMC%1").arg(s->num()));
            QVERIFY2(!picture.isNull(), qPrintable(s->name()));
            QVERIFY(picture.width() >= 200 && picture.width() <= 600 && picture.hasAlphaChannel());
            QCOMPARE(qAlpha(picture.pixel(0, 0)), 0); // a transparent ground
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included here,
// after the class.
QTEST_MAIN(TestScreenPhoto)
#include "test_screen_photo.moc"
