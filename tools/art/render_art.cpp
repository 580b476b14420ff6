// pib-render-art: draws the app's vector art (tools/art/qml/) into the picture masters the app
// shows with ArtPicture (data/img/art/), each at 1× and 2× of its design size: "<name>.png" and
// "<name>@2x.png"; with --icons, the app's icon at the sizes a desktop's icon theme takes:
// "<size>.png" (deploy/icons/, installed as the app's icon in the hicolor theme).
//
//   pib-render-art <repo root> [output folder]           (default: <repo root>/data/img/art)
//   pib-render-art <repo root> --icons [output folder]   (default: <repo root>/deploy/icons)
//
// Drawn by Qt Quick's software renderer, as the app drew the vectors; the same bytes on every run.

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Picture {
    QString name;
    QString source; // under tools/art/qml/
    QSize size;     // design size
    bool opaque;    // saved as a paletted picture without an alpha channel
    QVariantMap properties;
};

QList<Picture> pictures()
{
    QList<Picture> list;
    // The stage behind every screen, one frame per season.
    for (int season = 1; season <= 4; ++season)
        list.append({QStringLiteral("season_%1").arg(season), QStringLiteral("SeasonBackground.qml"), {640, 960}, true,
                     {{QStringLiteral("frame"), season}}});
    list.append({QStringLiteral("pib"), QStringLiteral("Pib.qml"), {200, 200}, false, {}});
    list.append({QStringLiteral("pib_waving"), QStringLiteral("Pib.qml"), {200, 200}, false,
                 {{QStringLiteral("waving"), true}}});
    const struct {
        const char* name;
        const char* source;
    } icons[] = {{"icon_camera", "CameraIcon.qml"}, {"icon_tv", "TvIcon.qml"}, {"icon_game", "GameIcon.qml"},
                 {"icon_book", "BookIcon.qml"}, {"icon_person", "PersonIcon.qml"}};
    // Drawn at 120 px, about the home tiles' size: those decode the 1× picture with next to no
    // scaling, where a 100 px one would have them decode the 2× one and scale it down.
    for (const auto& icon : icons)
        list.append({QString::fromLatin1(icon.name), QString::fromLatin1(icon.source), {120, 120}, false, {}});
    // The promo carousel's step hint (turned by the app for the previous slide) and play mark.
    list.append({QStringLiteral("promo_next"), QStringLiteral("PromoNext.qml"), {64, 64}, false, {}});
    list.append({QStringLiteral("promo_play"), QStringLiteral("PromoPlay.qml"), {56, 56}, false, {}});
    return list;
}

// The app's icon, one picture a size.
QList<Picture> icons()
{
    QList<Picture> list;
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
        list.append({QString::number(size), QStringLiteral("AppIcon.qml"), {size, size}, false, {}});
    return list;
}

// One frame of the item at `size` pixels, drawn into a transparent picture.
QImage draw(QQmlEngine& engine, QQmlComponent& component, const QVariantMap& properties, QSize size)
{
    QQuickRenderControl control;
    QQuickWindow window(&control);
    window.setColor(Qt::transparent);
    window.setGeometry(0, 0, size.width(), size.height());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window.setRenderTarget(QQuickRenderTarget::fromPaintDevice(&image));

    QVariantMap initial = properties;
    initial.insert(QStringLiteral("width"), size.width());
    initial.insert(QStringLiteral("height"), size.height());
    std::unique_ptr<QObject> made(component.createWithInitialProperties(initial, engine.rootContext()));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) {
        std::fprintf(stderr, "pib-render-art: %s\n", qPrintable(component.errorString()));
        return {};
    }
    item->setParentItem(window.contentItem());
    // The software renderer draws into the picture as it is: no graphics device to set up.
    control.polishItems();
    control.beginFrame();
    control.sync();
    control.render();
    control.endFrame();
    made.reset();
    return image;
}

// The picture with a palette of 256 colours by median cut over its colours (weighted by how
// often each occurs), each pixel the nearest of them: within a few levels of the drawing, and
// the app decodes it in a third of the time of the full colours.
QImage paletted(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[line[x]];
    }
    struct Colour {
        QRgb rgb;
        qint64 count;
    };
    std::vector<Colour> colours;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        colours.push_back({it.key(), it.value()});
    const auto channel = [](QRgb c, int k) { return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c); };
    // Boxes of colours [begin, end) in `colours`; the widest is halved at its weighted median.
    std::vector<std::pair<size_t, size_t>> boxes{{0, colours.size()}};
    while (boxes.size() < 256) {
        int widest = -1;
        int widest_channel = 0;
        int widest_range = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                int lo = 255;
                int hi = 0;
                for (size_t j = boxes[i].first; j < boxes[i].second; ++j) {
                    lo = std::min(lo, channel(colours[j].rgb, k));
                    hi = std::max(hi, channel(colours[j].rgb, k));
                }
                if (hi - lo > widest_range) {
                    widest = int(i);
                    widest_channel = k;
                    widest_range = hi - lo;
                }
            }
        }
        if (widest < 0)
            break;
        const auto [begin, end] = boxes[widest];
        std::sort(colours.begin() + begin, colours.begin() + end, [&](const Colour& a, const Colour& b) {
            const int ka = channel(a.rgb, widest_channel);
            const int kb = channel(b.rgb, widest_channel);
            return ka != kb ? ka < kb : a.rgb < b.rgb;
        });
        qint64 total = 0;
        for (size_t j = begin; j < end; ++j)
            total += colours[j].count;
        size_t cut = begin + 1;
        for (qint64 seen = 0; cut < end - 1; ++cut) {
            seen += colours[cut - 1].count;
            if (2 * seen >= total)
                break;
        }
        boxes[widest] = {begin, cut};
        boxes.push_back({cut, end});
    }
    QList<QRgb> table;
    for (const auto& [begin, end] : boxes) {
        double sum[3] = {0, 0, 0};
        qint64 weight = 0;
        for (size_t j = begin; j < end; ++j) {
            for (int k = 0; k < 3; ++k)
                sum[k] += double(channel(colours[j].rgb, k)) * colours[j].count;
            weight += colours[j].count;
        }
        table.append(qRgb(int(sum[0] / weight + 0.5), int(sum[1] / weight + 0.5), int(sum[2] / weight + 0.5)));
    }
    return rgb.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

bool save(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "png");
    writer.setQuality(0); // the smallest file: zlib's best compression
    if (image.isNull() || !writer.write(image)) {
        std::fprintf(stderr, "pib-render-art: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool app_icons = args.removeAll(QStringLiteral("--icons")) > 0;
    if (args.size() != 1 && args.size() != 2) {
        std::fprintf(stderr, "usage: pib-render-art <repo root> [--icons] [output folder]\n");
        return 2;
    }
    const QDir root(args.at(0));
    const QDir sources(root.filePath(QStringLiteral("tools/art/qml")));
    if (!sources.exists()) {
        std::fprintf(stderr, "pib-render-art: %s has no tools/art/qml/ folder\n", qPrintable(args.at(0)));
        return 2;
    }
    const QString out = args.size() == 2 ? args.at(1)
                        : root.filePath(app_icons ? QStringLiteral("deploy/icons") : QStringLiteral("data/img/art"));
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "pib-render-art: cannot make %s\n", qPrintable(out));
        return 1;
    }

    QQmlEngine engine;
    bool ok = true;
    const QList<Picture> drawn = app_icons ? icons() : pictures();
    const QList<int> scales = app_icons ? QList<int>{1} : QList<int>{1, 2};
    for (const Picture& picture : drawn) {
        QQmlComponent component(&engine, QUrl::fromLocalFile(sources.filePath(picture.source)));
        for (const int scale : scales) {
            QImage image = draw(engine, component, picture.properties, picture.size * scale);
            if (picture.opaque)
                image = paletted(image);
            const QString file = picture.name + (scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale)) +
                                 QStringLiteral(".png");
            ok = save(image, QDir(out).filePath(file)) && ok;
        }
    }
    return ok ? 0 : 1;
}
