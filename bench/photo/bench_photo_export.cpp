// The photo booth's export of a decorated photo at a phone's screen pixels, 1080 x 1920 unless
// told (the test camera's photo, stickers and the logo): the render and the JPEG encoding at
// quality 100, against libjpeg-turbo's own
// `cjpeg -quality 100` on the same pixels in the same run (its process start, timed on an 8 x 8
// picture, taken off). Goal: at most 1.3 times cjpeg's time. Then the e-mail path of the real
// screen on the real clock, from the tap on the e-mail button to the open form, with a heartbeat
// on the UI thread: its longest gap is the longest UI-thread step. Once without a view (the
// export's own steps), once drawn in a window offscreen with the software renderer (the
// spinner's frames too). Goal: at most 8 ms.
//   bench_photo_export [--runs N] [--screen WxH]

#include "../frame_timing.h"
#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/photo/photo_render.h"
#include "platform/camera/test_cameras.h"
#include "platform/clock.h"
#include "platform/gallery/gallery.h"
#include "platform/http.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "platform/stage.h"
#include "screens/photo/screen_photo.h"
#include "support/scripted_monitor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include "support/shell_window.h"
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <cstdio>
#include <vector>

namespace {

// The picture as a binary PPM, laid on white as the encoder does.
QByteArray ppm(const QImage& image)
{
    QImage rgb(image.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    {
        QPainter p(&rgb);
        p.drawImage(0, 0, image);
    }
    QByteArray out = "P6\n" + QByteArray::number(rgb.width()) + ' ' + QByteArray::number(rgb.height()) + "\n255\n";
    for (int y = 0; y < rgb.height(); ++y)
        out.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return out;
}

// Wall time of one cjpeg run in ms; -1 when it did not run.
double cjpeg_ms(const QString& in, const QString& out)
{
    QProcess cjpeg;
    QElapsedTimer t;
    t.start();
    cjpeg.start(QStringLiteral("cjpeg"), {"-quality", "100", "-outfile", out, in});
    if (!cjpeg.waitForFinished(30000) || cjpeg.exitStatus() != QProcess::NormalExit || cjpeg.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

// The longest gap between beats of a 0 ms timer on the UI thread while `until` is false.
double longest_step(const std::function<bool()>& until, int limit_ms = 20000)
{
    QElapsedTimer t;
    t.start();
    qint64 last = t.nsecsElapsed();
    double longest = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = t.nsecsElapsed();
        longest = std::max(longest, double(now - last) / 1e6);
        last = now;
    });
    beat.start();
    while (!until() && t.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return until() ? longest : -1;
}

} // namespace

int main(int argc, char** argv)
{
    use_headless_software_renderer();
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
    const QStringList args = app.arguments();
    const int runs = args.contains("--runs") ? std::max(3, args.value(args.indexOf("--runs") + 1).toInt()) : 25;
    QSize pixels(1080, 1920);
    if (args.contains("--screen")) {
        const QStringList wh = args.value(args.indexOf("--screen") + 1).split(u'x');
        pixels = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        if (pixels.isEmpty()) {
            std::fputs("bench_photo_export: --screen WxH, e.g. 1080x1920\n", stderr);
            return 2;
        }
    }
    // The phone's screen, as the stage reports it to the booth.
    QWindow device;
    device.resize(pixels);
    Stage stage;
    stage.attach_window(&device);

    QTemporaryDir storage;
    ScriptedMonitors monitors;
    GlobalObject global(monitors.factory());
    global.init({storage.path(), QStringLiteral("Apple"), QUrl(QStringLiteral("http://127.0.0.1:1/")), {}});
    monitors.made.first()->report(true);
    QtClock clock;
    TestCameras cameras(clock);
    Http http(5000);
    NoGallery gallery;
    const FileArea bundle(QStringLiteral(PIB_DATA_DIR), false);
    QFile texts(QStringLiteral(PIB_DATA_DIR "/xml/language_en.xml"));
    texts.open(QIODevice::ReadOnly);
    const QDomDocument language = Catalogue::parse(texts.readAll());

    ScreenPhoto::Services services{global, clock, cameras, bundle};
    services.http = &http;
    services.gallery = &gallery;
    services.stage = &stage;
    auto make_booth = [&] {
        auto screen = std::make_unique<ScreenPhoto>(services);
        screen->setup_text(language, QStringLiteral("en"));
        return screen;
    };
    auto decorate = [&](ScreenPhoto& screen) {
        QTest::qWait(300); // a few camera frames
        screen.tour_stickers();
        QTest::qWait(ScreenPhoto::SHUTTER_MS + 50);
        return screen.current_mode() == ScreenPhoto::STICKER_MODE && screen.placed_stickers().size() == 3;
    };

    // 1. Render and encode, against cjpeg.
    std::unique_ptr<ScreenPhoto> screen = make_booth();
    screen->init();
    if (!decorate(*screen)) {
        std::fputs("bench_photo_export: no decorated photo\n", stderr);
        return 1;
    }
    const QImage logo(bundle.path(QStringLiteral("stickers/PibLogo.png")));
    std::vector<double> render_ms, encode_ms, export_ms;
    QImage exported;
    QByteArray jpeg;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QImage image = export_photo(screen->scene(), screen->export_turn(), logo);
        const qint64 rendered = t.nsecsElapsed();
        const JpegResult encoded = encode_jpeg(image, JpegEncoder::QUALITY);
        const qint64 done = t.nsecsElapsed();
        render_ms.push_back(double(rendered) / 1e6);
        encode_ms.push_back(double(done - rendered) / 1e6);
        export_ms.push_back(double(done) / 1e6);
        exported = image;
        jpeg = encoded.bytes;
    }
    QTemporaryDir work;
    const QString big = work.filePath("photo.ppm");
    const QString tiny = work.filePath("tiny.ppm");
    QImage dot(8, 8, QImage::Format_RGB32);
    dot.fill(Qt::red);
    for (const auto& [path, image] : {std::pair{big, exported}, std::pair{tiny, dot}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(ppm(image)) < 0)
            return 1;
    }
    std::vector<double> cjpeg_full, cjpeg_start;
    for (int i = 0; i < runs; ++i) {
        const double full = cjpeg_ms(big, work.filePath("cjpeg.jpg"));
        const double start = cjpeg_ms(tiny, work.filePath("tiny.jpg"));
        if (full < 0 || start < 0) {
            std::fputs("bench_photo_export: cjpeg did not run (Debian: libjpeg-turbo-progs)\n", stderr);
            return 1;
        }
        cjpeg_full.push_back(full);
        cjpeg_start.push_back(start);
    }
    const double ours = percentile(export_ms, 0.5);
    const double theirs = percentile(cjpeg_full, 0.5) - percentile(cjpeg_start, 0.5);
    const qint64 cjpeg_bytes = QFileInfo(work.filePath("cjpeg.jpg")).size();
    screen->clean_up();
    screen.reset();

    // 2. The e-mail path on the UI thread: the tap to the open form.
    auto email_once = [&](ScreenPhoto& s) {
        s.email_btn()->click();
        s.option_box()->email_btn()->click();
        const double longest = longest_step([&] { return s.email_box()->shown(); });
        s.email_box()->cancel_btn()->click();
        return longest;
    };
    std::vector<double> bare_steps, drawn_steps;
    screen = make_booth();
    screen->init();
    if (!decorate(*screen))
        return 1;
    for (int i = 0; i < std::min(runs, 10); ++i)
        bare_steps.push_back(email_once(*screen));
    screen->clean_up();
    screen.reset();

    screen = make_booth();
    QQuickWindow window;
    window.resize(640, 960);
    QQmlEngine engine;
    use_app_engine_setup(engine); // textFit, as the app's views have it
    QQmlComponent component(&engine, screen->view());
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{QStringLiteral("screen"), QVariant::fromValue<QObject*>(screen.get())}}));
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (!item) {
        std::fprintf(stderr, "bench_photo_export: the view did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(640, 960));
    screen->init();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !decorate(*screen))
        return 1;
    QTest::qWait(3600); // the hint has faded
    for (int i = 0; i < std::min(runs, 10); ++i) {
        drawn_steps.push_back(email_once(*screen));
        QTest::qWait(100);
    }
    screen->clean_up();
    root.reset();

    const auto worst = [](const std::vector<double>& v) { return percentile(v, 1.0); };
    std::printf("bench_photo_export: %d x %d photo, 3 stickers and the logo, quality 100, %d runs (medians)\n",
                exported.width(), exported.height(), runs);
    std::printf("  export (render and encode): %.2f ms (render %.2f ms, encode %.2f ms), %lld bytes\n", ours,
                percentile(render_ms, 0.5), percentile(encode_ms, 0.5), static_cast<long long>(jpeg.size()));
    std::printf("  cjpeg -quality 100: %.2f ms (%.2f ms a run, %.2f ms of it the process start), %lld bytes\n", theirs,
                percentile(cjpeg_full, 0.5), percentile(cjpeg_start, 0.5), static_cast<long long>(cjpeg_bytes));
    std::printf("  ratio %.2f; goal <= 1.3: %s\n", ours / theirs, ours <= 1.3 * theirs ? "met" : "NOT met");
    std::printf("  longest UI-thread step, tap to form (worst of %zu): %.2f ms without a view, %.2f ms drawn "
                "(median %.2f ms); goal <= 8 ms: %s\n",
                drawn_steps.size(), worst(bare_steps), worst(drawn_steps), percentile(drawn_steps, 0.5),
                worst(bare_steps) >= 0 && worst(drawn_steps) >= 0 && worst(drawn_steps) <= 8.0 ? "met" : "NOT met");
    return 0;
}
