#include "core/images/image_cache.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// The pictures made by tools/art (pib-make-art): where the catalogues expect them, at their
// sizes, and whole files that the cache accepts.
class TestShippedPictures : public QObject {
    Q_OBJECT

    static QByteArray read(const QString& path)
    {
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
                                 "game_wack_weed.png", "game_ball.png", "game_drumkit.png"})
            QTest::newRow(name) << data + "img/" + name << thumb;
        for (const char* name : {"vid_rainbow.jpg", "vid_rain.jpg", "vid_animals.jpg", "vid_sea.jpg", "vid_counting.jpg",
                                 "vid_train.jpg", "vid_bedtime.jpg", "story_seaside.jpg", "story_moon.jpg",
                                 "story_snow.jpg", "story_birthday.jpg"})
            QTest::newRow(name) << content + "img/" + name << thumb;
        for (const char* name : {"promo_sea.jpg", "promo_moon.jpg"})
            QTest::newRow(name) << content + "img/" + name << QSize(640, 300);
    }
    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QByteArray bytes = read(path);
        QVERIFY2(!bytes.isEmpty(), qPrintable(path));
        QVERIFY2(bytes.size() < 200 * 1024, "pictures stay small");
        QString why;
        const QImage image = decode_picture(bytes, &why);
        QVERIFY2(!image.isNull(), qPrintable(why));
        QCOMPARE(image.size(), size);
    }

    // Every picture address of the shipped catalogues names a picture of the bundle or of the
    // content server's folder.
    void catalogue_pictures_exist()
    {
        static const QRegularExpression address(QStringLiteral("<(\\w+_img)>\\s*([^<\\s]+)\\s*</\\1>"));
        const QDir xml(QStringLiteral(PIB_DATA_DIR "/xml"));
        int seen = 0;
        for (const QString& name : xml.entryList({"*.xml"}, QDir::Files)) {
            const QString text = QString::fromUtf8(read(xml.filePath(name)));
            for (auto it = address.globalMatch(text); it.hasNext();) {
                const QString url = it.next().captured(2);
                const QString relative = cache_path_for(url);
                QVERIFY2(!relative.isEmpty(), qPrintable(name + ": " + url));
                const bool found = QFile::exists(QStringLiteral(PIB_DATA_DIR "/") + relative)
                                   || QFile::exists(QStringLiteral(PIB_CONTENT_DIR "/") + relative);
                QVERIFY2(found, qPrintable(name + ": " + url));
                ++seen;
            }
        }
        QVERIFY(seen > 0);
    }
};

QTEST_GUILESS_MAIN(TestShippedPictures)
#include "test_shipped_pictures.moc"
