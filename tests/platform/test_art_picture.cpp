#include "platform/art/art_picture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

// ArtPicture in real scenes, offscreen, over a bundle of the test's own masters; and the app's
// committed masters against what pib-render-art draws from the vector sources now.

namespace {

// A picture whose every pixel tells where it is, and which master it came from (blue).
QImage pattern(QSize size, int master)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), master == 1 ? 40 : 220));
    return image;
}

// How two pictures of the same size differ: the largest difference of a channel, and how many
// pixels differ by more than 8 in some channel. Sizes that differ count as 256 everywhere.
struct Difference {
    int most = 0;
    qint64 pixels = 0;
};
Difference difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return {256, qint64(a.width()) * a.height()};
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    Difference d;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j);
            const QRgb q = y.pixel(i, j);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.most = std::max(d.most, most);
            d.pixels += most > 8 ? 1 : 0;
        }
    return d;
}

// A window over the test bundle: `holder`, scaled by `scale` from its top-left corner, with one
// ArtPicture `art` in it.
struct ArtScene {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* holder = nullptr;
    ArtPicture* art = nullptr;

    bool open(QSize size = {200, 200})
    {
        window.resize(size);
        window.setColor(Qt::black);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // Adds the picture to the shown window; no event is handled before the caller's next step.
    bool add(const QString& properties, qreal scale = 1)
    {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport PibPictures 1.0\n"
                                         "Item { transformOrigin: Item.TopLeft; scale: %1\n"
                                         "  ArtPicture { objectName: \"art\"; %2 } }\n")
                              .arg(scale)
                              .arg(properties)
                              .toUtf8(),
                          QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext())));
        if (!root) {
            qWarning() << component.errors();
            return false;
        }
        root->setParentItem(window.contentItem());
        component.completeCreate();
        holder = root.get();
        art = root->findChild<ArtPicture*>(QStringLiteral("art"));
        return art;
    }
    // The window's pixels under the picture item.
    QImage grab_art()
    {
        const QRect r = art->mapRectToScene(QRectF(0, 0, art->width(), art->height())).toAlignedRect();
        return window.grabWindow().copy(r);
    }
};

} // namespace

class TestArtPicture : public QObject {
    Q_OBJECT

    QTemporaryDir bundle_dir;
    QImage one;
    QImage two;

    void write(const QString& file, const QImage& image)
    {
        QVERIFY(image.save(QDir(bundle_dir.path()).filePath("img/art/" + file)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QDir(bundle_dir.path()).filePath("img/art")));
        one = pattern({20, 10}, 1);
        two = pattern({40, 20}, 2);
        write("box.png", one);
        write("box@2x.png", two);
        QImage other(QSize(20, 10), QImage::Format_RGB32);
        other.fill(Qt::yellow);
        write("other.png", other);
        QFile broken(QDir(bundle_dir.path()).filePath("img/art/broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray("\x89PNG\r\n\x1a\n not a picture after all", 32));
        broken.close();
        ArtPicture::set_bundle(FileArea(bundle_dir.path(), false));
    }

    // The first frame already has the picture, decoded at the item's device size from the
    // smallest master at least that large, and placed by the fill mode.
    void shows_the_masters_pixels_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<int>("master");
        QTest::addColumn<QRect>("seen"); // of the decoded picture
        const QString box = "name: \"box\"; width: 20; height: 10";
        QTest::newRow("1x at the design size") << box << 1.0 << QSize(20, 10) << 1 << QRect(0, 0, 20, 10);
        QTest::newRow("2x under a parent scaled by 2") << box << 2.0 << QSize(40, 20) << 2 << QRect(0, 0, 40, 20);
        QTest::newRow("1.5: the 2x scaled down") << box << 1.5 << QSize(30, 15) << 2 << QRect(0, 0, 30, 15);
        QTest::newRow("3: the 2x scaled up") << box << 3.0 << QSize(60, 30) << 2 << QRect(0, 0, 60, 30);
        QTest::newRow("half: the 1x scaled down") << box << 0.5 << QSize(10, 5) << 1 << QRect(0, 0, 10, 5);
        QTest::newRow("own size twice the design")
            << "name: \"box\"; width: 40; height: 20" << 1.0 << QSize(40, 20) << 2 << QRect(0, 0, 40, 20);
        QTest::newRow("fit in a square, centred")
            << "name: \"box\"; width: 40; height: 40" << 1.0 << QSize(40, 20) << 2 << QRect(0, 0, 40, 20);
        QTest::newRow("cover a square, bottom-aligned")
            << "name: \"box\"; width: 20; height: 20; fill_mode: ArtPicture.Cover; "
               "alignment: Qt.AlignHCenter | Qt.AlignBottom"
            << 1.0 << QSize(40, 20) << 2 << QRect(10, 0, 20, 20);
        QTest::newRow("stretched") << "name: \"box\"; width: 40; height: 10; fill_mode: ArtPicture.Stretch" << 1.0
                                   << QSize(40, 10) << 2 << QRect(0, 0, 40, 10);
    }
    void shows_the_masters_pixels()
    {
        QFETCH(QString, properties);
        QFETCH(qreal, scale);
        QFETCH(QSize, decoded);
        QFETCH(int, master);
        QFETCH(QRect, seen);
        ArtScene scene;
        QVERIFY(scene.open());
        QVERIFY(scene.add(properties, scale));
        QImage expected = (master == 1 ? one : two).scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        expected = expected.copy(seen);
        QImage shown = scene.grab_art();
        if (shown.size() != expected.size()) // fitted: the picture's rows in the middle of the item
            shown = shown.copy(QRect(QPoint(0, (shown.height() - expected.height()) / 2), expected.size()));
        const int most = difference(shown, expected).most;
        QVERIFY2(most <= 2, qPrintable(QString::number(most)));
        QCOMPARE(scene.art->shown_size(), decoded);
    }

    // The decoded size: the whole picture as drawn, kept to 4096 on its longer side.
    void pixel_sizes_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QSize>("size");
        QTest::newRow("fit") << QSizeF(116, 136) << int(ArtFit::Fit) << QSize(116, 58);
        QTest::newRow("cover") << QSizeF(116, 136) << int(ArtFit::Cover) << QSize(272, 136);
        QTest::newRow("stretch") << QSizeF(116, 136) << int(ArtFit::Stretch) << QSize(116, 136);
        QTest::newRow("huge") << QSizeF(9000, 9000) << int(ArtFit::Fit) << QSize(4096, 2048);
        QTest::newRow("tiny") << QSizeF(0.4, 0.4) << int(ArtFit::Fit) << QSize(1, 1);
    }
    void pixel_sizes()
    {
        QFETCH(QSizeF, box);
        QFETCH(int, fit);
        QFETCH(QSize, size);
        QCOMPARE(art_pixel_size(QSizeF(20, 10), box, ArtFit(fit)), size);
    }

    // Later changes are decoded on the worker: a new size or a new scale of an ancestor swaps in
    // when ready, a new name shows in the next frame, a missing one shows nothing.
    void later_changes_swap_in()
    {
        ArtScene scene;
        QVERIFY(scene.open({640, 960}));
        QVERIFY(scene.add("name: \"box\"; width: 20; height: 10"));
        QTRY_COMPARE(scene.art->shown_size(), QSize(20, 10));

        scene.art->setSize(QSizeF(40, 20));
        QTRY_COMPARE(scene.art->shown_size(), QSize(40, 20));
        QCOMPARE(difference(scene.grab_art(), two).most, 0);

        scene.holder->setProperty("scale", 0.5);
        QTRY_COMPARE(scene.art->shown_size(), QSize(20, 10));
        QVERIFY(difference(scene.grab_art(), one).most <= 2);

        // Another name: the next frame waits for it rather than show the one named before.
        scene.art->setProperty("name", "other");
        QCOMPARE(scene.grab_art().pixel(5, 5), QColor(Qt::yellow).rgb());
        scene.art->setProperty("name", "gone");
        QCOMPARE(scene.grab_art().pixel(5, 5), qRgb(0, 0, 0));
        QTRY_VERIFY(scene.art->shown_size().isEmpty());
    }

    // Hidden (the stage behind a landscape screen), nothing is decoded; shown, the next frame has it.
    void hidden_waits_until_shown()
    {
        ArtScene scene;
        QVERIFY(scene.open());
        QVERIFY(scene.add("name: \"box\"; width: 21; height: 10.5", 1));
        QTRY_COMPARE(scene.art->shown_size(), QSize(21, 11));
        scene.holder->setVisible(false);
        scene.art->setSize(QSizeF(22, 11));
        QTest::qWait(20); // time for a decode that should not happen
        QCOMPARE(scene.art->shown_size(), QSize(21, 11));
        scene.holder->setVisible(true);
        scene.window.grabWindow();
        QCOMPARE(scene.art->shown_size(), QSize(21, 11)); // until the new size is decoded
        QTRY_COMPARE(scene.art->shown_size(), QSize(22, 11));
    }

    // The stage of the app in a window of another shape: the picture is decoded at the stage's
    // scale, and again when the window changes.
    void follows_the_stage_scale()
    {
        ArtScene scene;
        QVERIFY(scene.open({1200, 800}));
        QVERIFY(scene.add("name: \"box\"; width: 640; height: 320"));
        QQmlComponent stage(&scene.engine);
        stage.setData("import QtQuick\nItem { transformOrigin: Item.TopLeft; width: 640; height: 960;"
                      " scale: Math.min(parent.width / 640, parent.height / 960) }",
                      QUrl());
        std::unique_ptr<QQuickItem> design(qobject_cast<QQuickItem*>(stage.beginCreate(scene.engine.rootContext())));
        QVERIFY(design);
        design->setParentItem(scene.window.contentItem());
        stage.completeCreate();
        scene.window.contentItem()->setSize(QSizeF(1200, 800));
        scene.root->setParentItem(design.get());
        QTRY_COMPARE(scene.art->shown_size(), QSize(533, 267));
        scene.window.resize(640, 960);
        scene.window.contentItem()->setSize(QSizeF(640, 960));
        QTRY_COMPARE(scene.art->shown_size(), QSize(640, 320));
    }

    // Nothing to show: the window still renders, at once, without the picture.
    void missing_or_broken_shows_nothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no such picture") << "nowhere";
        QTest::newRow("not a picture") << "broken";
        QTest::newRow("a path, not a name") << "../art/box";
        QTest::newRow("no name") << "";
    }
    void missing_or_broken_shows_nothing()
    {
        QFETCH(QString, name);
        ArtScene scene;
        QVERIFY(scene.open());
        QVERIFY(scene.add(QString("name: \"%1\"; width: 20; height: 10").arg(name)));
        const QImage frame = scene.window.grabWindow();
        QVERIFY(!frame.isNull());
        QCOMPARE(frame.pixel(5, 5), qRgb(0, 0, 0));
        QTest::qWait(20);
        QVERIFY(scene.art->shown_size().isEmpty());
    }

    // One decode serves every item of the same picture and size; many sizes keep only a handful.
    void cache_is_shared_and_bounded()
    {
        ArtScene scene;
        QVERIFY(scene.open());
        QVERIFY(scene.add("name: \"box\"; width: 23; height: 11.5"));
        QTRY_COMPARE(scene.art->shown_size(), QSize(23, 12));
        // A frame that waited for the decode shows it before the decode's own report, which keeps
        // it in the cache, has been delivered.
        QCoreApplication::sendPostedEvents();
        const int held = ArtPicture::cached_pictures();
        ArtScene again;
        QVERIFY(again.open());
        QVERIFY(again.add("name: \"box\"; width: 23; height: 11.5"));
        QCOMPARE(again.art->shown_size(), QSize(23, 12)); // from the cache, before any event
        QCOMPARE(ArtPicture::cached_pictures(), held);

        for (int w = 24; w < 40; ++w) {
            scene.art->setSize(QSizeF(w, w / 2.0));
            QVERIFY(QTest::qWaitFor([&] { return scene.art->shown_size().width() == w; }));
        }
        QVERIFY(ArtPicture::cached_pictures() <= 12);
    }

    // The committed masters, and the app's icons, are what the vector sources draw now: an edit
    // of a source without running pib-render-art fails here.
    void masters_match_the_vector_sources_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("committed_dir");
        QTest::addColumn<QStringList>("some");
        QTest::newRow("masters") << QStringList{} << "data/img/art"
                                 << QStringList{"season_1.png", "pib_waving@2x.png", "icon_person.png"};
        QTest::newRow("icons") << QStringList{"--icons"} << "deploy/icons" << QStringList{"16.png", "512.png"};
    }
    void masters_match_the_vector_sources()
    {
#ifndef PIB_RENDER_ART
        QSKIP("built without the tools (PIB_BUILD_TOOLS=OFF)");
#else
        QFETCH(QStringList, options);
        QFETCH(QString, committed_dir);
        QFETCH(QStringList, some);
        QTemporaryDir out;
        QProcess tool;
        tool.start(QStringLiteral(PIB_RENDER_ART),
                   QStringList{QStringLiteral(PIB_SOURCE_ROOT)} + options + QStringList{out.path()});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        const QDir fresh(out.path());
        const QDir committed(QStringLiteral(PIB_SOURCE_ROOT "/") + committed_dir);
        const QStringList names = fresh.entryList({"*.png"}, QDir::Files);
        QCOMPARE(committed.entryList({"*.png"}, QDir::Files), names);
        for (const QString& name : some)
            QVERIFY2(names.contains(name), qPrintable(name));
        for (const QString& name : names) {
            const QImage a(fresh.filePath(name));
            const QImage b(committed.filePath(name));
            QVERIFY2(!a.isNull() && a.size() == b.size() && a.hasAlphaChannel() == b.hasAlphaChannel(),
                     qPrintable(name));
            // Small differences only, in a few pixels (antialiasing across machines).
            const qint64 off = difference(a, b).pixels;
            QVERIFY2(off * 1000 <= qint64(a.width()) * a.height(),
                     qPrintable(QString("%1: %2 pixels differ").arg(name).arg(off)));
        }
#endif
    }
};

QTEST_MAIN(TestArtPicture)
#include "test_art_picture.moc"
