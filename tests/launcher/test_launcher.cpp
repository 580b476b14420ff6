// The launcher: splash, then the module; the loading notice without a splash; the notice of a
// missing module. The logic on a manual clock, the view offscreen, and the real launcher.
#include "launcher/android_preloader.h"
#include "launcher/preloader.h"
#include "launcher/warm_start.h"
#include "platform/manual_clock.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <elf.h>

#if UINTPTR_MAX > 0xffffffffu
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
#endif

namespace {

QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A module file of `bytes` (at least its headers) whose headers pass the module check: the
// built module's file header for this machine, with one segment of the whole file and no
// section table. Not loadable; the tests' runners stand in for the loading.
QByteArray module_image(qint64 bytes)
{
    const QByteArray real = read_all(PIB_MODULE_FILE);
    Ehdr header{};
    Phdr segment{};
    if (real.size() < qsizetype(sizeof header) || bytes < qint64(sizeof header + sizeof segment))
        return {};
    std::memcpy(&header, real.constData(), sizeof header);
    header.e_phoff = sizeof header;
    header.e_phnum = 1;
    header.e_shoff = 0;
    header.e_shnum = 0;
    header.e_shstrndx = 0;
    segment.p_type = PT_LOAD;
    segment.p_filesz = segment.p_memsz = bytes;
    QByteArray image(bytes, 'x');
    std::memcpy(image.data(), &header, sizeof header);
    std::memcpy(image.data() + sizeof header, &segment, sizeof segment);
    return image;
}

// A bundle with (or without) a splash and a module file of `module_bytes` (none when negative).
struct Bundle {
    // The temporary folder goes away with the Bundle, so a Bundle must outlive the Run or launcher
    // that reads its files.
    QTemporaryDir dir;
    QString module;
    QString splash;

    Bundle(qint64 module_bytes, bool with_splash) : Bundle(module_bytes < 0 ? QByteArray() : module_image(module_bytes), module_bytes >= 0, with_splash) {}
    // A module file of these bytes.
    Bundle(const QByteArray& module_bytes, bool with_module, bool with_splash)
    {
        module = dir.filePath(Preloader::module_file_name("PibApp"));
        QFile m(module);
        if (with_module && m.open(QIODevice::WriteOnly))
            m.write(module_bytes);
        splash = dir.filePath(AndroidPreloader::SPLASH);
        if (with_splash) {
            QDir().mkpath(QFileInfo(splash).absolutePath());
            QImage image(64, 96, QImage::Format_RGB32);
            image.fill(QColor("#40c040"));
            image.save(splash, "PNG");
        }
    }
};

// Drives a Preloader by hand and records what it does: the module paths it ran, each notice and
// the number of init signals. The callbacks capture this, so a Run has to stay where it was built.
struct Run {
    ManualClock clock;
    QStringList ran;
    bool run_ok = true;
    std::unique_ptr<Preloader> preloader;
    QStringList notices;
    int inits = 0;

    Run(const Bundle& bundle, int delay_ms = 0)
    {
        // The callback stands in for loading the module. It reads run_ok when it is called, so a
        // test can set it to false after construction and still get a failed start.
        preloader = std::make_unique<Preloader>(
            Preloader::Setup{bundle.module, bundle.splash, delay_ms}, clock,
            [this](const QString& path, QString* error) {
                ran << path;
                if (!run_ok)
                    *error = "no entry point";
                return run_ok;
            });
        QObject::connect(preloader.get(), &Preloader::notice_changed, [this] { notices << preloader->notice(); });
        QObject::connect(preloader.get(), &Preloader::init, [this] { ++inits; });
    }
    // Runs every read step.
    void settle()
    {
        // Advancing by 0 lets the next read step run without using up any delay. The limit of 1000
        // turns keeps a reader that never finishes from hanging the test.
        for (int i = 0; i < 1000 && preloader->reading(); ++i)
            clock.advance(0);
    }
};

// The last grab_view's engine: its window stays up until the next grab or the end.
QQmlApplicationEngine* view_engine = nullptr;
// Kept at namespace scope so that it outlives each engine whose image provider was built from it.
WarmStart view_warm;

// Loads the launcher's view over the given preloader and returns a picture of its window, or a
// null image if the view has no window or it is not exposed in time. The window handed out through
// window_out belongs to the engine, so it is valid only until the next call or cleanupTestCase.
QImage grab_view(Preloader& preloader, QQuickWindow** window_out = nullptr)
{
    delete view_engine;
    QQmlApplicationEngine* engine = view_engine = new QQmlApplicationEngine;
    // The property and the image provider must be in place before load(), because the view's
    // bindings are first evaluated there. The engine takes ownership of the provider.
    engine->rootContext()->setContextProperty("preloader", &preloader);
    engine->addImageProvider("splash", new SplashImages(view_warm));
    engine->load(QUrl::fromLocalFile(PIB_LAUNCHER_VIEW));
    // When loading fails there is no root object; value(0) is then null and the cast passes that
    // on to the check below.
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
    if (!window || !QTest::qWaitForWindowExposed(window))
        return {};
    if (window_out)
        *window_out = window;
    return window->grabWindow();
}

// Runs the real launcher offline with a storage folder of its own; its exit status (-2 for a
// crash, -1 when it does not end) and its stderr.
int launch(const QString& storage, const QStringList& extra, QString* err)
{
    QProcess p;
    p.start(PIBAPP_BIN, QStringList{"--storage-dir", storage, "--content-url", "http://127.0.0.1:1/", "--analytics-url", ""} +
                            extra);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

// A pixel of the notice: red, or red blended into the background at a glyph's edge.
bool reddish(QColor c)
{
    return c.red() - qMax(c.green(), c.blue()) > 40;
}

// The shot's notice pixels (every fourth row and column), and whether any lies in the
// outermost `border` pixels, where a notice that runs off the window shows.
struct NoticePixels {
    int count = 0;
    bool at_edges = false;
};
NoticePixels notice_pixels(const QImage& shot, int border = 4)
{
    NoticePixels n;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const bool edge = x < border || y < border || x >= shot.width() - border || y >= shot.height() - border;
            if (!edge && (x % 4 || y % 4))
                continue;
            if (!reddish(shot.pixelColor(x, y)))
                continue;
            n.at_edges = n.at_edges || edge;
            n.count += !edge;
        }
    return n;
}

} // namespace

class TestLauncher : public QObject {
    Q_OBJECT
private slots:
    // The launcher's font, as it sets it.
    void initTestCase() { QGuiApplication::setFont(QFont("Andika")); }
    void cleanupTestCase()
    {
        delete view_engine;
        view_engine = nullptr;
    }
    void splash_until_the_module_is_read()
    {
        Bundle bundle(3 * Preloader::CHUNK_BYTES + 5, true);
        Run run(bundle, 700);
        run.preloader->placed();
        QCOMPARE(run.preloader->splash(), QUrl::fromLocalFile(bundle.splash));
        // Nothing is read before the splash is on screen, then the delay.
        run.clock.advance(5000);
        QVERIFY(!run.preloader->reading());
        QVERIFY(run.preloader->starting());
        run.preloader->module_shown(); // nothing runs yet: the splash stays
        QCOMPARE(run.preloader->splash(), QUrl::fromLocalFile(bundle.splash));
        run.preloader->splash_shown();
        run.clock.advance(699);
        QVERIFY(run.ran.isEmpty());
        QVERIFY(!run.preloader->starting()); // held by the delay
        run.clock.advance(1);
        run.settle();
        QCOMPARE(run.ran, QStringList{bundle.module});
        QVERIFY(run.preloader->running());
        QCOMPARE(run.inits, 1);
        // The splash stays until the module's root has something to show.
        QCOMPARE(run.preloader->splash(), QUrl::fromLocalFile(bundle.splash));
        run.preloader->module_shown();
        QVERIFY(run.preloader->splash().isEmpty());
        QVERIFY(!run.preloader->starting());
        // No notice at any point.
        for (const QString& n : run.notices)
            QVERIFY2(n.isEmpty(), qPrintable(n));
        // A late second frame changes nothing.
        run.preloader->splash_shown();
        run.settle();
        QCOMPARE(run.ran.size(), 1);
    }

    void loading_with_the_percentage_without_a_splash()
    {
        // Exactly four chunks, so each read step adds a quarter and the percentages come out as
        // whole numbers.
        Bundle bundle(4 * Preloader::CHUNK_BYTES, false);
        Run run(bundle);
        run.preloader->placed();
        QVERIFY(run.preloader->splash().isEmpty());
        QCOMPARE(run.preloader->notice(), QString("LOADING"));
        run.settle();
        // The first entry comes from placed(), before anything is read. The last, empty one is the
        // notice being cleared once the module has been read.
        QCOMPARE(run.notices, (QStringList{"LOADING", "LOADING\n25%", "LOADING\n50%", "LOADING\n75%", "LOADING\n100%", ""}));
        QCOMPARE(run.ran.size(), 1);
        QCOMPARE(run.inits, 1);
    }

    void progress_listener_instead_of_the_notice()
    {
        Bundle bundle(3 * Preloader::CHUNK_BYTES, false);
        Run run(bundle);
        QList<double> fractions;
        // Connecting to progress is enough to silence the notice, so it has to happen before
        // placed(), which would otherwise announce the loading.
        QObject::connect(run.preloader.get(), &Preloader::progress, [&](double f) { fractions << f; });
        run.preloader->placed();
        run.settle();
        QVERIFY(run.notices.isEmpty());
        // One signal for each of the three chunks: about 0.33, 0.67 and 1.0. The first is checked
        // as a range because a third has no exact double.
        QCOMPARE(fractions.size(), 3);
        QCOMPARE(fractions.last(), 1.0);
        QVERIFY(fractions.first() > 0.3 && fractions.first() < 0.4);
    }

    // A module file that is missing, or whose headers show it damaged, is never handed on:
    // only its notice shows, with the reason.
    void refused_module_shows_only_its_notice_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        const QByteArray whole = module_image(8192);
        QTest::newRow("missing") << false << QByteArray()
                                 << "The module file libPibApp.so is missing. Please include it in the application package.";
        QTest::newRow("empty") << true << QByteArray() << "The module file libPibApp.so is damaged: it is empty";
        QTest::newRow("cut short") << true << whole.first(4096)
                                   << "The module file libPibApp.so is damaged: it is cut short: 4096 bytes, where its headers call for 8192";
        QTest::newRow("not a module") << true << QByteArray(8192, 'x')
                                      << "The module file libPibApp.so is damaged: it is not an ELF shared library";
    }
    void refused_module_shows_only_its_notice()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        Bundle bundle(bytes, present, true);
        Run run(bundle);
        QVERIFY(run.preloader->refused());
        run.preloader->placed();
        run.settle();
        run.preloader->splash_shown();
        run.clock.advance(1000);
        QVERIFY2(run.preloader->notice().startsWith(notice), qPrintable(run.preloader->notice()));
        QVERIFY(run.preloader->splash().isEmpty());
        QVERIFY(!run.preloader->reading());
        QVERIFY(run.ran.isEmpty());
        QCOMPARE(run.inits, 0);
        QVERIFY(!run.preloader->starting());
    }

    void a_module_that_does_not_start_says_so()
    {
        Bundle bundle(4096, true);
        Run run(bundle);
        run.run_ok = false;
        run.preloader->placed();
        run.preloader->splash_shown();
        run.settle();
        QVERIFY(run.preloader->notice().contains("could not be started: no entry point"));
        QCOMPARE(run.inits, 0);
        QVERIFY(!run.preloader->starting());
    }

    void deactivation_closes_only_on_android()
    {
        Bundle bundle(4096, true);
        ManualClock clock;
        for (bool android : {false, true}) {
            int exits = 0;
            AndroidPreloader launcher({bundle.dir.path(), {}, bundle.dir.path(), 0, android}, clock,
                                      [](const QString&, QString*) { return true; }, [&] { ++exits; });
            QCOMPARE(launcher.preloader().splash(), QUrl());
            launcher.preloader().placed();
            QCOMPARE(launcher.preloader().splash(), QUrl::fromLocalFile(bundle.splash));
            launcher.deactivated();
            QCOMPARE(exits, android ? 1 : 0);
        }
    }

    // The splash decoded ahead is the file's picture in a format drawn without conversion; a
    // request for another file decodes that one.
    void warm_start_splash()
    {
        QTemporaryDir dir;
        const QString opaque = dir.filePath("opaque.png"), clear = dir.filePath("clear.png");
        // An indexed picture cannot pass the format check below unless it was converted, and its
        // two colours show that the palette was applied.
        QImage picture(8, 6, QImage::Format_Indexed8);
        picture.setColorTable({qRgb(10, 200, 30), qRgb(250, 5, 90)});
        picture.fill(0);
        picture.setPixel(3, 2, 1);
        QVERIFY(picture.save(opaque, "PNG"));
        QImage see_through(5, 5, QImage::Format_ARGB32);
        see_through.fill(qRgba(255, 0, 0, 128));
        QVERIFY(see_through.save(clear, "PNG"));

        WarmStart warm;
        warm.read_font_configuration();
        warm.decode_splash(opaque);
        const QImage ahead = warm.splash(opaque);
        QCOMPARE(ahead.format(), QImage::Format_RGB32);
        QCOMPARE(ahead.size(), QSize(8, 6));
        QCOMPARE(ahead.pixel(0, 0), qRgb(10, 200, 30));
        QCOMPARE(ahead.pixel(3, 2), qRgb(250, 5, 90));
        const QImage other = warm.splash(clear);
        // Premultiplying scales the colour channels but leaves alpha as it was, so the 128 can be
        // compared exactly.
        QCOMPARE(other.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(qAlpha(other.pixel(2, 2)), 128);
        // Asked again once taken: decoded again, the same.
        QCOMPARE(warm.splash(opaque), ahead);
        QVERIFY(warm.splash(dir.filePath("none.png")).isNull());
    }

    // Work done during a wait stops with the wait: a step runs only while it lasts, in order.
    void warm_steps_only_while_waiting()
    {
        for (int wait_steps : {0, 1, 2, 5}) {
            QStringList ran;
            // The wait is measured in steps done: each step adds to ran, so the condition turns
            // false after wait_steps of them. With 0 nothing runs; with 5 the work ends first and
            // the result is 3.
            const int done = WarmStart::while_waiting([&] { return ran.size() < wait_steps; },
                                                      {[&] { ran << "fonts"; }, [&] { ran << "module"; },
                                                       [&] { ran << "warm up"; }});
            const QStringList all{"fonts", "module", "warm up"};
            QCOMPARE(done, qMin(wait_steps, 3));
            QCOMPARE(ran, all.mid(0, done));
        }
    }

    // The view: the splash fills the window; the notice is red and centred above everything.
    void view_shows_splash_or_notice()
    {
        {
            Bundle bundle(4096, true);
            Run run(bundle);
            run.preloader->placed();
            const QImage shot = grab_view(*run.preloader);
            QVERIFY(!shot.isNull());
            for (const QPoint p : {QPoint(5, 5), QPoint(320, 480), QPoint(630, 950)})
                QCOMPARE(shot.pixelColor(p), QColor("#40c040"));
        }
        {
            Bundle bundle(-1, false);
            Run run(bundle);
            run.preloader->placed();
            QQuickWindow* window = nullptr;
            const QImage shot = grab_view(*run.preloader, &window);
            QVERIFY(!shot.isNull());
            auto* notice = window->findChild<QQuickItem*>("notice");
            QVERIFY(notice && notice->isVisible());
            QCOMPARE(notice->property("text").toString(), run.preloader->notice());
            QCOMPARE(notice->property("color").value<QColor>(), QColor(Qt::red));
            QVERIFY(notice->property("font").value<QFont>().bold());
            QCOMPARE(notice->property("font").value<QFont>().pointSize(), 60);
            QCOMPARE(notice->width(), 640.0);
            int red = 0;
            for (int y = 0; y < shot.height(); y += 4)
                for (int x = 0; x < shot.width(); x += 4)
                    red += shot.pixelColor(x, y) == QColor(Qt::red);
            QVERIFY2(red > 200, qPrintable(QString::number(red)));
        }
    }

    // A long notice shrinks and breaks to fit the stage, a word longer than a line too.
    void long_notice_fits_the_stage_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QByteArray>("bytes"); // empty: the file is missing
        QTest::addColumn<QString>("notice");
        QTest::newRow("long reason") << "libPibApp.so" << module_image(4 * 1024 * 1024).first(1024 * 1024)
                                     << "is cut short: 1048576 bytes, where its headers call for 4194304";
        const QString long_name = "libPibApp" + QString(60, 'x') + ".so";
        QTest::newRow("long word") << long_name << QByteArray() << long_name + " is missing";
    }
    void long_notice_fits_the_stage()
    {
        QFETCH(QString, file_name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        const QString module = dir.filePath(file_name);
        if (!bytes.isEmpty()) {
            QFile f(module);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        ManualClock clock;
        Preloader preloader({module, dir.filePath("none.png"), 0}, clock, {});
        preloader.placed();
        QVERIFY2(preloader.notice().contains(notice), qPrintable(preloader.notice()));
        QQuickWindow* window = nullptr;
        const QImage shot = grab_view(preloader, &window);
        QVERIFY(!shot.isNull());
        auto* text = window->findChild<QQuickItem*>("notice");
        QVERIFY(text);
        QVERIFY2(text->property("contentWidth").toReal() <= text->width() &&
                     text->property("contentHeight").toReal() <= text->height(),
                 qPrintable(QString("%1 x %2").arg(text->property("contentWidth").toReal()).arg(text->property("contentHeight").toReal())));
        const NoticePixels pixels = notice_pixels(shot);
        QVERIFY(pixels.count > 200);
        QVERIFY(!pixels.at_edges);
    }

    // The real launcher: a missing module shows its notice and nothing of the app; the splash
    // stays while the launcher waits.
    void real_launcher_cases()
    {
        QTemporaryDir storage;
        const auto launch = [&](const QStringList& extra, QString* err) { return ::launch(storage.path(), extra, err); };
        QString err;
        const QString shot = storage.filePath("shot.png");
        QCOMPARE(launch({"--module", storage.filePath("libNope.so"), "--quit-after", "300", "--screenshot", shot}, &err), 0);
        QVERIFY2(err.contains("The module file libNope.so is missing"), qPrintable(err));
        QVERIFY(!err.contains("current_screen:"));
        QImage image(shot);
        QCOMPARE(image.size(), QSize(640, 960));
        QCOMPARE(image.pixelColor(2, 2), QColor("#8fd3ff"));

        QCOMPARE(launch({"--splash-delay", "60000", "--quit-after", "300", "--screenshot", shot}, &err), 0);
        QVERIFY(!err.contains("current_screen:"));
        const QImage splash(QString(PIB_DATA_DIR) + "/" + AndroidPreloader::SPLASH);
        image = QImage(shot).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), splash.size());
        for (const QPoint p : {QPoint(320, 520), QPoint(100, 850), QPoint(510, 150)})
            QCOMPARE(image.pixelColor(p), splash.pixelColor(p));
    }

    // The real launcher with a copy of the built module cut short, or other bytes in its place:
    // no crash, the notice with the reason and nothing of the app, inside the window, and a
    // clean quit.
    void real_launcher_refuses_a_damaged_module_data()
    {
        QTest::addColumn<qint64>("length"); // of the built module's bytes; -1: other bytes
        QTest::addColumn<QString>("reason");
        const qint64 size = QFileInfo(PIB_MODULE_FILE).size();
        QTest::newRow("64 KiB") << qint64(64 * 1024) << "it is cut short: 65536 bytes, where its headers call for " + QString::number(size);
        QTest::newRow("1 MiB") << qint64(1024 * 1024) << "it is cut short: 1048576 bytes";
        QTest::newRow("half") << size / 2 << "it is cut short: " + QString::number(size / 2) + " bytes";
        QTest::newRow("empty") << qint64(0) << "it is empty";
        QTest::newRow("one byte short") << size - 1 << "it is cut short: " + QString::number(size - 1) + " bytes";
        QTest::newRow("garbage") << qint64(-1) << "it is not an ELF shared library";
    }
    void real_launcher_refuses_a_damaged_module()
    {
        QFETCH(qint64, length);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString module = dir.filePath("libPibApp.so");
        QByteArray bytes = read_all(PIB_MODULE_FILE);
        QVERIFY(bytes.size() > 2 * 1024 * 1024);
        if (length >= 0) {
            bytes.truncate(length);
        } else {
            QRandomGenerator random(13);
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        }
        QFile f(module);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();

        QString err;
        const QString shot = dir.filePath("shot.png");
        QCOMPARE(launch(dir.path(), {"--module", module, "--quit-after", "300", "--screenshot", shot}, &err), 0);
        QVERIFY2(err.contains("The module file libPibApp.so is damaged: " + reason), qPrintable(err));
        QVERIFY(!err.contains("current_screen:"));
        const QImage image(shot);
        QCOMPARE(image.size(), QSize(640, 960));
        const NoticePixels pixels = notice_pixels(image);
        QVERIFY2(pixels.count > 200, qPrintable(QString::number(pixels.count)));
        QVERIFY(!pixels.at_edges);
    }
};

QTEST_MAIN(TestLauncher)
#include "test_launcher.moc"
