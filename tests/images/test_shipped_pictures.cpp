/*
 * Checks the picture files on disk in two ways. The data-driven test decodes a fixed list of files
 * from the data and content directories and compares each one's pixel size with the expected one.
 * The other test starts from the catalogues: it parses every XML file in the data directory, turns
 * the picture references into cache paths, sorts them into bundled and served sets, and then looks
 * for each path in the directory where it belongs.
 */
#include "core/catalogue/catalogue.h"
#include "core/images/image_cache.h"
#include "core/video_link.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>

// The pictures made by tools/art (pib-make-art): where the catalogues expect them, at their
// sizes, and whole files that the cache accepts.
class TestShippedPictures : public QObject {
    Q_OBJECT

    static QByteArray read(const QString& path)
    {
        // A file that cannot be opened reads as empty, so pictures() reports a missing file and an
        // empty one through the same check, with the path as message.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const QString data = QStringLiteral(PIB_DATA_DIR "/");
        const QString content = QStringLiteral(PIB_CONTENT_DIR "/");
        const QSize thumb(240, 180);
        for (const char* name : {"img_default.jpg", "vid_default.jpg", "game_pond.png", "band_composer.png",
                                 "game_wack_weed.png", "game_ball.png", "game_drumkit.png", "vid_rainbow.jpg",
                                 "vid_rain.jpg", "vid_animals.jpg", "story_seaside.jpg", "story_moon.jpg",
                                 "story_snow.jpg", "story_birthday.jpg"})
            QTest::newRow(name) << data + "img/" + name << thumb;
        for (const char* name : {"promo_sea.jpg", "promo_moon.jpg"})
            QTest::newRow(name) << data + "img/" + name << QSize(640, 300);
        for (const char* name : {"vid_sea.jpg", "vid_counting.jpg", "vid_train.jpg", "vid_bedtime.jpg"})
            QTest::newRow(name) << content + "img/" + name << thumb;
    }
    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QByteArray bytes = read(path);
        QVERIFY2(!bytes.isEmpty(), qPrintable(path));
        // The limit is exclusive: 200 * 1024 is 204800, so a file of exactly that many bytes
        // fails.
        QVERIFY2(bytes.size() < 200 * 1024, "pictures stay small");
        QString why;
        const QImage image = decode_picture(bytes, &why);
        QVERIFY2(!image.isNull(), qPrintable(why));
        QCOMPARE(image.size(), size);
    }

    // A first start without a network looks complete: the bundle holds, under its cache path,
    // every picture a shipped catalogue names for shipped content (promo banners, book covers,
    // game pictures, the thumbnails of songs that play from the bundle). The streamed songs'
    // pictures stay on the content server only.
    void shipped_content_has_its_pictures_in_the_bundle()
    {
        const QDir xml(QStringLiteral(PIB_DATA_DIR "/xml"));
        const QStringList catalogues = xml.entryList({"*.xml"}, QDir::Files);
        // entryList() gives an empty list for a missing directory, and the loop below would then
        // check nothing.
        QVERIFY(catalogues.contains("promo_en.xml") && catalogues.contains("en-vod.xml"));
        QSet<QString> bundled;
        QSet<QString> served;
        for (const QString& name : catalogues) {
            const QDomDocument doc = Catalogue::parse(read(xml.filePath(name)));
            QVERIFY2(!doc.isNull(), qPrintable(name));
            for (const char* field : {"promo_img", "story_img", "game_img"})
                for (const QDomElement& e : Catalogue::rows(doc, field))
                    bundled << cache_path_for(e.text().trimmed());
            for (const QDomElement& video : Catalogue::rows(doc, "video")) {
                const QString path = cache_path_for(Catalogue::field(video, "video_img").trimmed());
                // One link that is not a stream is enough: a video with a streamed video_link but
                // a local video_link_android counts as shipped.
                const bool shipped = !is_stream_link(Catalogue::field(video, "video_link")) ||
                                     !is_stream_link(Catalogue::field(video, "video_link_android"));
                (shipped ? bundled : served) << path;
            }
        }
        // A picture used by both a shipped and a streamed video lands in both sets. It has to
        // count as bundled only, or the last check below would reject it.
        served -= bundled;
        QVERIFY(!bundled.isEmpty() && !served.isEmpty());
        // An empty path would leave just the directory name, which exists, so the checks below
        // could pass without a picture.
        QVERIFY(!bundled.contains(QString()) && !served.contains(QString()));
        for (const QString& path : std::as_const(bundled))
            QVERIFY2(QFile::exists(QStringLiteral(PIB_DATA_DIR "/") + path), qPrintable("not in the bundle: " + path));
        for (const QString& path : std::as_const(served)) {
            QVERIFY2(QFile::exists(QStringLiteral(PIB_CONTENT_DIR "/") + path), qPrintable("not on the server: " + path));
            QVERIFY2(!QFile::exists(QStringLiteral(PIB_DATA_DIR "/") + path), qPrintable("streamed, yet shipped: " + path));
        }
    }
};

// Decoding into QImage needs no window system, so the test runs without a display.
QTEST_GUILESS_MAIN(TestShippedPictures)
#include "test_shipped_pictures.moc"
