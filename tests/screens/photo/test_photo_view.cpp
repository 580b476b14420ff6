#include "booth_world.h"
#include "core/screen_constants.h"
#include "platform/lifecycle.h"
#include "platform/stage.h"
#include "screens/standin/stand_in_screen.h"
#include "shell/main_shell.h"
#include "support/shell_window.h"
#include "support/test_server.h"
#include "controls/text/text_stage.h"

#include <QDir>
#include <QFont>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QJSValue>
#include <QPointingDevice>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

using namespace ScreenConstants;

// The booth in the app's window, offscreen, driven through the view with the mouse and a touch
// screen. With PIB_SHOT_DIR set, renders are written there.
class TestPhotoView : public QObject {
    Q_OBJECT

    struct Window : BoothWorld {
        ManualLifecycle lifecycle;
        Stage stage;
        std::unique_ptr<Main> shell;
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;

        explicit Window(int camera_count = 2, const QString& language = "en") : BoothWorld(camera_count, "Apple", QStringLiteral(PIB_DATA_DIR), false)
        {
            ScreenFactory stand_ins = stand_in_screens();
            shell = std::make_unique<Main>(Main::Services{
                global, lifecycle, nullptr, "",
                [this, stand_ins](const QString& name) -> std::unique_ptr<Screen> {
                    if (name == SCREEN_PHOTO)
                        return make_screen();
                    return stand_ins(name);
                },
                GlobalObject::Setup{storage.path(), "Apple", QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:1/")}});
            window = open_shell_window(engine, *shell, stage);
            if (!window)
                return;
            shell->init([&](Main& m) {
                m.set_language_texts(texts("en"), texts("cy"));
                global.save_language(language);
                m.update_lang();
                m.change_screen(SCREEN_PHOTO);
            });
            clock.advance(100);
            settle();
        }
        ~Window() { shell->clean_up(); }

        ScreenPhoto* screen() const { return qobject_cast<ScreenPhoto*>(shell->current_screen()); }
        QQuickItem* find(const QString& name, int nth = 0) const { return visible_item(window->contentItem(), name, nth); }
        QList<QQuickItem*> find_all(const QString& name) const { return visible_items(window->contentItem(), name); }
        static QPoint centre(QQuickItem* item)
        {
            return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
        }
        void click(QPoint at) { QTest::mouseClick(window, Qt::LeftButton, {}, at); }
        void click(QQuickItem* item) { click(centre(item)); }
        void drag(QPointF from, QPointF to)
        {
            QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
            for (int i = 1; i <= 4; ++i)
                QTest::mouseMove(window, (from + (to - from) * i / 4).toPoint());
            clock.advance(Clock::FRAME_MS);
            QTest::mouseRelease(window, Qt::LeftButton, {}, to.toPoint());
        }
        void capture()
        {
            click(QPoint(320, 480));
            clock.advance(ScreenPhoto::SHUTTER_MS);
        }
        // Two clicks on a strip tile, 100 ms apart, well after any earlier tap.
        void double_tap(int num)
        {
            clock.advance(1000);
            QQuickItem* tile = find(QString("sticker_%1").arg(num));
            QVERIFY(tile);
            // Scrolled into view first when it lies off the window.
            const qreal x = tile->mapToScene({0, 0}).x();
            if (x < 0 || x + tile->width() > window->width()) {
                IOSScrollArea* area = screen()->scrollbar_mc();
                area->set_position(IOSScrollArea::HORIZONTAL,
                                   std::max(area->end_limit(IOSScrollArea::HORIZONTAL), screen()->sticker_mc()->x() - (x - 200)));
                settle();
            }
            click(tile);
            clock.advance(100);
            click(tile);
            clock.advance(50);
        }
        void settle() { QTest::qWait(30); }
        QImage grab() { return window->grabWindow().convertToFormat(QImage::Format_RGB32); }
    };

    // Per channel, over the rectangle: the mean difference and the share of pixels off by more
    // than 24 in any channel.
    static std::pair<double, double> difference(const QImage& a, const QImage& b, const QRect& r)
    {
        double sum = 0;
        int off = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                const int dr = std::abs(qRed(p) - qRed(q));
                const int dg = std::abs(qGreen(p) - qGreen(q));
                const int db = std::abs(qBlue(p) - qBlue(q));
                sum += dr + dg + db;
                if (std::max({dr, dg, db}) > 24)
                    ++off;
            }
        const double n = double(r.width()) * r.height();
        return {sum / (3 * n), off / n};
    }

    // Every visible text fits its box at a readable size.
    static void check_labels_fit(QQuickItem* from, const QString& where)
    {
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
                const QString what = where + " " + item->objectName() + ": " + item->property("text").toString().left(40);
                QVERIFY2(!item->property("truncated").toBool(), qPrintable(what));
                QVERIFY2(item->property("contentWidth").toReal() <= item->width() + 0.5, qPrintable(what));
                const int px = item->property("fontInfo").value<QJSValue>().property("pixelSize").toInt();
                QVERIFY2(px >= 16, qPrintable(QString("%1 (%2 px)").arg(what).arg(px)));
            }
            for (QQuickItem* child : item->childItems())
                visit(child);
        };
        visit(from);
    }

private slots:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    // The photo is the preview's pixels on the screen, for both turns of the preview.
    void photo_equals_preview_data()
    {
        QTest::addColumn<bool>("flipped");
        QTest::newRow("+90") << false;
        QTest::newRow("-90") << true;
    }
    void photo_equals_preview()
    {
        QFETCH(bool, flipped);
        Window w;
        QVERIFY(w.window);
        if (flipped) {
            w.click(w.find("flip_btn"));
            w.clock.advance(40);
        }
        w.settle();
        const QImage shown = w.grab();
        QCOMPARE(shown.size(), QSize(640, 960));
        w.click(QPoint(320, 480));
        const QImage photo = w.screen()->photo().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(photo.size(), QSize(640, 960));
        // Between the top band and the bottom buttons nothing covers the preview.
        const auto [mean, off] = difference(shown, photo, QRect(0, 160, 640, 620));
        QVERIFY2(mean < 1.5 && off < 0.005, qPrintable(QString("mean %1, off %2").arg(mean).arg(off)));
        // The flash covers it all for 0.3 s.
        w.settle();
        QCOMPARE(w.grab().pixelColor(320, 480), QColor(Qt::white));
        w.clock.advance(ScreenPhoto::SHUTTER_MS);
        w.settle();
        const auto [mean_after, off_after] = difference(w.grab(), photo, QRect(0, 160, 640, 400));
        QVERIFY2(mean_after < 1.5, qPrintable(QString::number(mean_after)));
        Q_UNUSED(off_after);
    }

    // Stickers through the view: a double tap places one, a drag moves it, the bin takes it, the
    // undo button brings it back, a release on the bare photo hides the frame.
    void stickers_by_hand()
    {
        Window w;
        QVERIFY(w.window);
        w.capture();
        w.settle();
        QVERIFY(w.find("scrollbar_mc") && w.find("double_tap_mc"));
        QVERIFY(!w.find("flip_btn") && !w.find("switch_btn"));
        w.double_tap(1);
        ScreenPhoto* s = w.screen();
        QCOMPARE(s->placed_stickers().size(), 1);
        TransformSprite* sticker = s->placed_stickers().first();
        w.settle();
        QCOMPARE(w.find_all("sticker").size(), 1);

        // Drag it by its middle: it follows, and the frame and the bin show.
        QTest::mousePress(w.window, Qt::LeftButton, {}, QPoint(320, 480));
        QTest::mouseMove(w.window, QPoint(300, 440));
        QTest::mouseMove(w.window, QPoint(260, 400));
        w.settle();
        QVERIFY(w.find("bin_mc"));
        QCOMPARE(w.find_all("fts_handle").size(), 4);
        QTest::mouseRelease(w.window, Qt::LeftButton, {}, QPoint(260, 400));
        QCOMPARE(sticker->centre(), QPointF(260, 400));

        // A release on the bare photo hides the frame; the sticker stays active.
        w.click(QPoint(500, 300));
        w.settle();
        QVERIFY(w.find_all("fts_handle").isEmpty());
        QCOMPARE(s->fts()->getDispObj(), sticker);

        // Into the bin, and back with undo.
        const QPointF bin(s->bin_mc()->x(), s->bin_mc()->y());
        w.drag(QPointF(260, 400), bin);
        QVERIFY(!sticker->in_container());
        w.settle();
        QVERIFY(w.find_all("sticker").isEmpty());
        QVERIFY(!w.find("bin_mc"));
        w.click(w.find("undo_btn"));
        QVERIFY(sticker->in_container());
        QCOMPARE(sticker->centre(), QPointF(260, 400));
        w.settle();
        QCOMPARE(w.find_all("sticker").size(), 1);

        // A drag of a corner handle scales it.
        const QPointF corner = s->fts()->handle(FreeTransformManager::HANDLE_BOTTOM_RIGHT);
        const QPointF c = sticker->centre();
        w.drag(corner, c + (corner - c) * 2);
        QVERIFY(std::abs(sticker->scale_x() - 0.8) < 0.02);
        QCOMPARE(sticker->centre(), c);
    }

    // Two fingers on a touch screen: spread them and the active sticker grows, by the sum of the
    // changes; a tap of one finger elsewhere still counts as a release.
    void pinch_with_two_fingers()
    {
        Window w;
        QVERIFY(w.window);
        w.capture();
        w.double_tap(7);
        ScreenPhoto* s = w.screen();
        TransformSprite* sticker = s->placed_stickers().first();
        s->fts()->activateSprite(sticker);
        const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
        QTest::touchEvent(w.window, touch.get()).press(0, QPoint(270, 480)).press(1, QPoint(370, 480));
        QTest::touchEvent(w.window, touch.get()).move(0, QPoint(260, 480)).move(1, QPoint(380, 480));
        for (int step = 1; step <= 10; ++step)
            QTest::touchEvent(w.window, touch.get()).move(0, QPoint(260 - step * 6, 480)).move(1, QPoint(380 + step * 6, 480));
        QTest::touchEvent(w.window, touch.get()).release(0, QPoint(200, 480)).release(1, QPoint(440, 480));
        // From 100 to 240 pixels apart: from when the pinch takes hold, each step adds its change.
        QVERIFY2(sticker->scale_x() > 0.7 && sticker->scale_x() < 1.8, qPrintable(QString::number(sticker->scale_x())));
        // Until the pinch takes hold (within its first few moves) the first finger drags the
        // sticker; from then on it stays put, far short of the finger's 70 pixels.
        QVERIFY2(QLineF(sticker->centre(), QPointF(320, 480)).length() < 35,
                 qPrintable(QString("%1, %2").arg(sticker->centre().x()).arg(sticker->centre().y())));
        QVERIFY(!s->bin_mc()->visible()); // the fingers have gone
    }

    // Without a camera: the notice, and its OK goes home.
    void no_camera()
    {
        Window w(0);
        QVERIFY(w.window);
        QQuickItem* box = w.find("confirm_box");
        QVERIFY(box && visible_item(box, "panel"));
        QVERIFY(!w.screen()->preview());
        QVERIFY(QTest::qWaitFor([&] { return w.find("ok_btn") != nullptr; }));
        QVERIFY(save_shot(w.window, "photo-no-camera"));
        w.click(w.find("ok_btn"));
        QCOMPARE(w.shell->current_slug(), SCREEN_INTRO);
    }

    // Both languages: camera mode, sticker mode with three stickers (one framed) and the retake
    // question; every label fits.
    void looks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("cy") << "cy";
        QTest::newRow("en") << "en";
    }
    void looks()
    {
        QFETCH(QString, language);
        Window w(2, language);
        QVERIFY(w.window);
        w.clock.advance(800);
        w.settle();
        check_labels_fit(w.find("screen_loader"), "camera " + language);
        QVERIFY(save_shot(w.window, "photo-camera-" + language));
        w.capture();
        w.double_tap(1);
        w.drag(QPointF(320, 480), QPointF(330, 300));
        w.double_tap(3);
        w.drag(QPointF(320, 480), QPointF(320, 430));
        w.double_tap(8);
        w.drag(QPointF(320, 480), QPointF(470, 610));
        w.screen()->fts()->activateSprite(w.screen()->placed_stickers().at(0));
        w.settle();
        check_labels_fit(w.find("screen_loader"), "stickers " + language);
        QVERIFY(save_shot(w.window, "photo-stickers-" + language));
        w.click(w.find("photo_btn"));
        w.settle();
        check_labels_fit(w.find("msg_box"), "retake " + language);
        QVERIFY(save_shot(w.window, "photo-retake-" + language));
        w.click(w.find("cancel_btn"));
        w.click(w.find("email_btn"));
        w.settle();
        QVERIFY(w.find("option_box") && visible_item(w.find("option_box"), "panel"));
        QVERIFY(save_shot(w.window, "photo-options-" + language));
        w.click(w.find("cancel_btn"));
        w.settle();
        QVERIFY(!visible_item(w.find("option_box"), "panel"));

        // The share step online: the options' envelope, the busy box, then the e-mail form.
        w.monitors.made.first()->report(true);
        w.click(w.find("email_btn"));
        w.settle();
        w.click(visible_item(w.find("option_box"), "email_btn"));
        w.settle();
        QVERIFY(visible_item(w.find("loading_box"), "loading_arrow"));
        QVERIFY(save_shot(w.window, "photo-busy-" + language));
        w.clock.advance(ScreenPhoto::STORE_DELAY_MS);
        QTRY_VERIFY(w.find("email_box") && visible_item(w.find("email_box"), "panel"));
        w.settle();
        QVERIFY(!w.find("loading_box"));
        check_labels_fit(w.find("email_box"), "email " + language);
        QVERIFY(save_shot(w.window, "photo-email-" + language));
        w.click(visible_item(w.find("email_box"), "cancel_btn"));
        w.settle();
        QVERIFY(!w.find("email_box"));
        QCOMPARE(w.screen()->current_mode(), ScreenPhoto::STICKER_MODE);
    }

    // A parent's round: two photos e-mailed one after the other in one run, through the view
    // (taps and keys) and the real content server, the second to a .cymru address.
    void two_photos_emailed_in_one_run()
    {
        QTemporaryDir state;
        TestServer server(QStringLiteral(PIB_DATA_DIR), {"--state-dir", state.path()});
        QVERIFY(server.start());
        Window w;
        QVERIFY(w.window && w.screen());
        w.global.kelpo_link = server.url();
        w.monitors.made.first()->report(true);
        const auto type = [&](const char* row, const QString& text) {
            w.click(w.find(QString::fromLatin1(row) + "_frame"));
            for (QChar c : text) {
                const Qt::Key key = c == u'@' ? Qt::Key_At : c == u'.' ? Qt::Key_Period : TextStage::key_of(c);
                QTest::sendKeyEvent(QTest::Click, w.window, key, QString(c), Qt::NoModifier);
            }
        };
        const auto outbox = [&] { return QDir(state.filePath("outbox")).entryList({"*.eml"}, QDir::Files); };
        const QStringList friends{"nain@example.com", "taid@ysgol.example.cymru"};
        for (const QString& to : friends) {
            if (w.screen()->current_mode() == ScreenPhoto::CAMERA_MODE)
                w.capture();
            QCOMPARE(w.screen()->current_mode(), ScreenPhoto::STICKER_MODE);
            w.click(w.find("email_btn"));
            w.settle();
            w.click(visible_item(w.find("option_box"), "email_btn"));
            w.clock.advance(ScreenPhoto::STORE_DELAY_MS);
            QTRY_VERIFY_WITH_TIMEOUT(w.screen()->email_box()->shown() && w.find("email_box"), 10000);
            w.settle();
            // The first time the friend's field comes last, so that it has the focus as the form
            // closes; the next time it comes first (the sender is remembered).
            if (to == friends.first()) {
                type("from_row", "mam@example.org");
                type("msg_row", "Helo");
                type("to_row", to);
            } else {
                type("to_row", to);
                type("msg_row", "Helo");
            }
            QCOMPARE(w.screen()->email_box()->to_email_txt()->text(), to);
            w.click(visible_item(w.find("email_box"), "ok_btn"));
            QVERIFY(!w.screen()->email_box()->error_box_from());
            QVERIFY(!w.screen()->email_box()->error_box_to());
            QTRY_VERIFY_WITH_TIMEOUT(w.screen()->confirm_box()->shown(), 15000);
            w.settle();
            w.click(visible_item(w.find("confirm_box"), "ok_btn"));
            QVERIFY(!w.screen()->confirm_box()->shown());
        }
        // Each to the friend and, the studio option on, to the studio.
        QTRY_COMPARE_WITH_TIMEOUT(outbox().size(), 4, 15000);
        QStringList to;
        for (const QString& name : outbox()) {
            QFile eml(QDir(state.filePath("outbox")).filePath(name));
            QVERIFY(eml.open(QIODevice::ReadOnly));
            const QByteArray bytes = eml.readAll();
            to << QString::fromLatin1(bytes.mid(bytes.indexOf("\r\nTo: <") + 7).split('>').first());
        }
        QCOMPARE(to.filter("studio@").size(), 2);
        for (const QString& address : friends)
            QVERIFY2(to.contains(address), qPrintable(to.join(' ')));
    }
};

QTEST_MAIN(TestPhotoView)
#include "test_photo_view.moc"
