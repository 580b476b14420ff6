#include "booth_world.h"
#include "core/photo/photo_render.h"
#include "platform/http.h"
#include "platform/stage.h"
#include "support/fault_peer.h"
#include "support/test_server.h"

#include <QDir>
#include <QImageReader>
#include <QThreadPool>
#include <QWindow>

// The photo booth's share step on the manual clock, with a real gallery folder, real files in
// storage and the real content server: the options, the gallery's three outcomes, the
// no-connection question, the export for the e-mail and what each answer of the form leads to.

// A gallery that takes the image and then reports an error, as a phone does without permission.
class RefusingGallery : public Gallery {
    class Writer : public GalleryWriter {
    public:
        void add_image(const QImage&) override
        {
            QMetaObject::invokeMethod(this, [this] { emit error("no permission"); }, Qt::QueuedConnection);
        }
    };

public:
    bool accepts_images() const override { return true; }
    std::unique_ptr<GalleryWriter> writer() override { return std::make_unique<Writer>(); }
};

struct ShareBooth : BoothWorld {
    QTemporaryDir pictures;
    FolderGallery folder_gallery{pictures.filePath("Pib")};
    Http http{5000};
    std::unique_ptr<ScreenPhoto> screen;

    explicit ShareBooth(Gallery* gallery = nullptr, DeviceOrientation held = DeviceOrientation::Upright,
                        const Stage* stage = nullptr)
    {
        cameras.set_orientation(held);
        ScreenPhoto::Services services{global, clock, cameras, FileArea(bundle, false)};
        services.http = &http;
        services.gallery = gallery ? gallery : &folder_gallery;
        services.stage = stage;
        services.gate = &open_gate.gate;
        screen = std::make_unique<ScreenPhoto>(services);
        screen->setup_text(texts("en"), "en");
        screen->init();
        clock.advance(100);
        screen->tour_stickers(); // the photo and three stickers
        clock.advance(ScreenPhoto::SHUTTER_MS);
    }
    ~ShareBooth()
    {
        if (screen)
            screen->clean_up();
    }
    void online(bool on) { monitors.made.first()->report(on); }
    void open_options()
    {
        screen->email_btn()->click();
        QVERIFY(screen->option_box()->shown());
    }
    ConfirmMessageBox* notice() { return screen->confirm_box(); }
    bool notice_is(const QString& key) { return notice()->shown() && notice()->msg_title() == text(key); }
    static QString text(const QString& key) { return Catalogue::text(texts("en"), key); }
    QStringList saved() const { return QDir(pictures.filePath("Pib")).entryList({"*.jpg"}, QDir::Files); }
    FileArea storage() const { return FileArea(global.storage_dir(), true); }
    // E-mail chosen while online: the options close, the export runs, the form opens.
    bool to_form()
    {
        online(true);
        open_options();
        screen->option_box()->email_btn()->click();
        clock.advance(ScreenPhoto::STORE_DELAY_MS);
        return QTest::qWaitFor([this] { return screen->email_box()->shown(); }, 10000);
    }
    bool in_sticker_mode()
    {
        return screen->current_mode() == ScreenPhoto::STICKER_MODE &&
               screen->sticker_btn()->frame() == BasicButton::FRAME_SELECTED && screen->strip_shown()->visible() &&
               !screen->loading_box()->visible() && !screen->loading_arrow()->turning() && !screen->option_box()->shown();
    }
};

class TestPhotoShare : public QObject {
    Q_OBJECT

private slots:
    void saving_twice_adds_two_images()
    {
        ShareBooth b;
        const QImage photo = b.screen->photo();
        for (int round = 1; round <= 2; ++round) {
            b.open_options();
            b.screen->option_box()->save_btn()->click();
            QVERIFY(b.screen->loading_box()->visible());
            QVERIFY(b.screen->loading_arrow()->turning());
            QVERIFY(b.screen->option_box()->shown()); // open, but its buttons do nothing now
            QTRY_VERIFY(b.notice_is("saved_success_title"));
            QCOMPARE(b.notice()->ok_btn()->btn_txt(), b.text("saved_success_ok"));
            QVERIFY(b.in_sticker_mode());
            QCOMPARE(b.saved().size(), round);
            b.notice()->ok_btn()->click();
            QVERIFY(!b.notice()->shown());
        }
        QCOMPARE(b.screen->photo(), photo);
        QCOMPARE(b.screen->placed_stickers().size(), 3);
        // Upright with the front camera: unturned, the logo in its corner.
        const QImage first(QDir(b.pictures.filePath("Pib")).filePath(b.saved().first()));
        QCOMPARE(first.size(), QSize(640, 960));
    }

    void photo_has_the_screens_pixels_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<DeviceOrientation>("held");
        QTest::addColumn<QSize>("exported");
        QTest::newRow("phone, upright") << QSize(1080, 1920) << DeviceOrientation::Upright << QSize(1080, 1920);
        QTest::newRow("phone, turned left") << QSize(1080, 1920) << DeviceOrientation::RotatedLeft << QSize(1920, 1080);
        QTest::newRow("tablet held landscape") << QSize(2048, 1536) << DeviceOrientation::Upright << QSize(1536, 2048);
    }
    void photo_has_the_screens_pixels()
    {
        QFETCH(QSize, window);
        QFETCH(DeviceOrientation, held);
        QFETCH(QSize, exported);
        QWindow device;
        device.resize(window);
        Stage stage;
        stage.attach_window(&device);
        ShareBooth b(nullptr, held, &stage);
        // Saved to the gallery and e-mailed alike at the screen's pixels.
        b.open_options();
        b.screen->option_box()->save_btn()->click();
        QTRY_VERIFY(b.notice_is("saved_success_title"));
        QCOMPARE(QImageReader(QDir(b.pictures.filePath("Pib")).filePath(b.saved().first())).size(), exported);
        b.notice()->ok_btn()->click();
        QVERIFY(b.to_form());
        QImageReader reader(b.storage().path(b.screen->img_path()));
        QCOMPARE(QByteArray(reader.format()), QByteArray("jpeg"));
        QCOMPARE(reader.size(), exported);
    }

    void gallery_that_refuses_says_so()
    {
        // One that does not accept images: the notice at once, nothing drawn.
        NoGallery none;
        ShareBooth b(&none);
        b.open_options();
        b.screen->option_box()->save_btn()->click();
        QVERIFY(b.notice_is("saved_failed_title"));
        QCOMPARE(b.notice()->msg_txt(), b.text("saved_failed_txt"));
        QVERIFY(b.in_sticker_mode());

        // One that reports an error once it tried.
        RefusingGallery refusing;
        ShareBooth c(&refusing);
        c.open_options();
        c.screen->option_box()->save_btn()->click();
        QVERIFY(!c.notice()->shown());
        QTRY_VERIFY(c.notice_is("saved_failed_title"));
        QVERIFY(c.in_sticker_mode());
    }

    void without_network_the_question_belongs_to_its_answer()
    {
        ShareBooth b;
        b.online(false);
        b.open_options();
        SimpleMessageBox* box = b.screen->msg_box();
        b.screen->option_box()->email_btn()->click();
        QVERIFY(box->shown());
        QCOMPARE(box->msg_title(), b.text("no_connection_title"));
        QCOMPARE(box->ok_btn()->btn_txt(), b.text("no_connection_again"));
        QVERIFY(b.screen->option_box()->shown());
        // Cancel only closes it; the options still answer.
        box->cancel_btn()->click();
        QVERIFY(!box->shown());
        QVERIFY(b.screen->option_box()->shown());
        // A later OK of the same box for another question does nothing here.
        box->show_message("Another", "", "Cancel", "OK");
        box->ok_btn()->click();
        QVERIFY(b.screen->option_box()->shown());
        QVERIFY(!b.screen->email_box()->shown());

        // OK: the options again, the handles hidden; still offline, the question again.
        b.screen->option_box()->email_btn()->click();
        b.screen->fts()->showHandlers();
        box->ok_btn()->click();
        QVERIFY(!box->shown());
        QVERIFY(b.screen->option_box()->shown());
        QVERIFY(!b.screen->fts()->handles_visible());
        b.screen->option_box()->cancel_btn()->click();
        QVERIFY(!b.screen->option_box()->shown());
        QCOMPARE(b.screen->current_mode(), ScreenPhoto::STICKER_MODE);
    }

    void email_export_waits_then_opens_the_form()
    {
        ShareBooth b(nullptr, DeviceOrientation::RotatedLeft);
        b.clock.advance(12042 - b.clock.now_ms()); // the clock reads ...042
        b.online(true);
        b.open_options();
        b.screen->option_box()->email_btn()->click();
        QCOMPARE(b.screen->img_path(), QString("img/kelpo_042.jpg"));
        QVERIFY(!b.screen->option_box()->shown());
        QVERIFY(b.screen->loading_box()->visible());
        QCOMPARE(b.screen->email_btn()->frame(), int(BasicButton::FRAME_SELECTED));
        QVERIFY(!b.screen->strip_shown()->visible());
        b.clock.advance(ScreenPhoto::STORE_DELAY_MS - 1);
        QCoreApplication::processEvents();
        QVERIFY(!b.storage().exists("img/kelpo_042.jpg"));
        b.clock.advance(1);
        QTRY_VERIFY(b.screen->email_box()->shown());
        QVERIFY(b.screen->email_box()->ready());
        QCOMPARE(b.screen->email_box()->img_path(), QString("img/kelpo_042.jpg"));
        QVERIFY(!b.screen->loading_box()->visible());
        QVERIFY(!b.screen->loading_arrow()->turning());
        // Held turned left with the front camera: turned by 270, H × W.
        QCOMPARE(b.screen->export_turn(), 270);
        QImageReader reader(b.storage().path("img/kelpo_042.jpg"));
        QCOMPARE(QByteArray(reader.format()), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(960, 640));

        // Cancel: back to the stickers, no notice, the file kept.
        b.screen->email_box()->cancel_btn()->click();
        QVERIFY(b.in_sticker_mode());
        QVERIFY(!b.notice()->shown());
        QVERIFY(b.storage().exists("img/kelpo_042.jpg"));

        // A second export whose clock ends alike uses the same name and replaces the file.
        const qint64 size = b.storage().size("img/kelpo_042.jpg");
        b.screen->fts()->activateSprite(b.screen->placed_stickers().first());
        b.screen->placed_stickers().first()->set_transform(QTransform::fromTranslate(10, 10));
        b.clock.advance(1000 - ScreenPhoto::STORE_DELAY_MS);
        QVERIFY(b.to_form());
        QCOMPARE(b.screen->img_path(), QString("img/kelpo_042.jpg"));
        QVERIFY(b.storage().size("img/kelpo_042.jpg") != size);
        QCOMPARE(QDir(b.storage().path("img")).entryList(QDir::Files), QStringList{"kelpo_042.jpg"});
    }

    void photo_files_go_with_the_screen()
    {
        ShareBooth b;
        QVERIFY(b.to_form());
        const QString file = b.screen->img_path();
        b.screen->email_box()->cancel_btn()->click();
        QVERIFY(b.storage().exists(file)); // the screen may still send it
        // An earlier one of ours, and files that only look alike.
        const QStringList ours{"img/kelpo_007.jpg"};
        const QStringList others{"img/kelpo_07.jpg", "img/kelpo_0070.jpg", "img/kelpo_abc.jpg", "img/kelpo_007.jpg.x",
                                 "img/Kelpo_007.jpg", "img/promo/kelpo_007.jpg", "xml/kelpo_007.jpg", "kelpo_007.jpg",
                                 "img/vid_rain.jpg"};
        for (const QString& name : ours + others)
            QVERIFY(write_file(b.global.storage_dir(), name, "x"));
        b.screen->clean_up();
        b.screen.reset();
        QVERIFY(!b.storage().exists(file));
        for (const QString& name : ours)
            QVERIFY2(!b.storage().exists(name), qPrintable(name));
        for (const QString& name : others)
            QVERIFY2(b.storage().exists(name), qPrintable(name));
    }

    void sent_email_shows_its_notice()
    {
        QTemporaryDir state;
        TestServer server(QStringLiteral(PIB_DATA_DIR), {"--state-dir", state.path()});
        QVERIFY(server.start());
        ShareBooth b;
        b.global.kelpo_link = server.url();
        QVERIFY(b.to_form());
        const QString file = b.screen->img_path();
        EmailWindow* form = b.screen->email_box();
        for (auto [field, text] : {std::pair{form->from_email_txt(), QString("mam@example.org")},
                                   std::pair{form->to_email_txt(), QString("nain@example.com")}}) {
            field->set_color(EmailWindow::TEXT_DARK);
            field->set_text(text);
        }
        form->ok_btn()->click();
        QTRY_VERIFY(b.notice_is("email_sent_title"));
        QCOMPARE(b.notice()->ok_btn()->btn_txt(), b.text("email_sent_confirm"));
        QVERIFY(!form->shown());
        QVERIFY(b.in_sticker_mode());
        QVERIFY(!b.storage().exists(file));
        // The friend's message and, the studio option on, the studio's copy.
        QTRY_COMPARE(QDir(state.filePath("outbox")).entryList({"*.eml"}, QDir::Files).size(), 2);
        // The form was restored; the sender is remembered.
        QCOMPARE(form->to_email_txt()->text(), b.text("email_to_txt"));
        QCOMPARE(form->from_email_txt()->text(), QString("mam@example.org"));
        QCOMPARE(b.screen->placed_stickers().size(), 3);
    }

    void unwritable_photo_file_closes_the_wait()
    {
        ShareBooth b;
        QVERIFY(write_file(b.global.storage_dir(), "img", "a file where the folder goes"));
        TraceCapture traces;
        b.online(true);
        b.open_options();
        b.screen->option_box()->email_btn()->click();
        b.clock.advance(ScreenPhoto::STORE_DELAY_MS);
        QTRY_VERIFY(b.notice_is("saved_failed_title"));
        QVERIFY(b.in_sticker_mode());
        QVERIFY(!b.screen->email_box()->shown());
        QVERIFY(std::any_of(traces.lines.begin(), traces.lines.end(),
                            [](const QString& l) { return l.startsWith("[save photo IMG Error]: "); }));
    }

    void leaving_during_the_export_drops_it()
    {
        ShareBooth b;
        b.online(true);
        b.open_options();
        b.screen->option_box()->email_btn()->click();
        const QString file = b.screen->img_path();
        b.clock.advance(ScreenPhoto::STORE_DELAY_MS); // the encoding has started
        b.screen->clean_up();
        b.screen.reset();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCoreApplication::processEvents();
        QVERIFY(!b.storage().exists(file));
    }

    // The back key reaches the box on top first: the e-mail form and the options close as
    // their cancel buttons would, back to the stickers.
    void back_key_closes_the_form_then_the_options()
    {
        ShareBooth b;
        QVERIFY(b.to_form());
        QCOMPARE(ModalBox::topmost(), b.screen->email_box());
        ModalBox::topmost()->back_key();
        QVERIFY(b.in_sticker_mode());
        QVERIFY(!b.screen->email_box()->shown());
        QVERIFY(!ModalBox::topmost());

        b.open_options();
        QCOMPARE(ModalBox::topmost(), b.screen->option_box());
        ModalBox::topmost()->back_key();
        QVERIFY(b.in_sticker_mode());
        QVERIFY(!ModalBox::topmost());
    }
};

QTEST_MAIN(TestPhotoShare)
#include "test_photo_share.moc"
