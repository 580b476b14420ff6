#include "platform/gallery/gallery.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The desktop gallery, a folder of real files: it does not accept images where the folder
// cannot be written, adds each image as a new file (never over an earlier one), and reports
// an error when the folder goes away under it.
class TestGallery : public QObject {
    Q_OBJECT

    static QImage picture(QRgb colour)
    {
        QImage image(64, 96, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }
    static QDateTime noon() { return QDateTime(QDate(2025, 1, 31), QTime(12, 0, 5)); }
    // Adds one image and waits for the outcome: "" when added, else the reason.
    static QString add(Gallery& gallery, const QImage& image)
    {
        std::unique_ptr<GalleryWriter> writer = gallery.writer();
        QSignalSpy complete(writer.get(), &GalleryWriter::complete);
        QSignalSpy error(writer.get(), &GalleryWriter::error);
        writer->add_image(image);
        if (complete.count() + error.count() != 0)
            return QStringLiteral("reported during the call");
        if (!QTest::qWaitFor([&] { return complete.count() + error.count() > 0; }, 10000))
            return QStringLiteral("no outcome");
        return error.isEmpty() ? QString() : error.first().first().toString();
    }
    static QStringList files(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void each_image_is_a_new_file()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("Pictures/Pib");
        FolderGallery gallery(folder, [] { return noon(); });
        QVERIFY(gallery.accepts_images());
        // One already there under the first name stays as it was.
        QVERIFY(write_file(folder, "Pib-20250131-120005.jpg", "an earlier picture"));

        QCOMPARE(add(gallery, picture(qRgb(255, 0, 0))), QString());
        QCOMPARE(add(gallery, picture(qRgb(0, 0, 255))), QString());
        QCOMPARE(files(folder),
                 (QStringList{"Pib-20250131-120005-2.jpg", "Pib-20250131-120005-3.jpg", "Pib-20250131-120005.jpg"}));
        QFile earlier(QDir(folder).filePath("Pib-20250131-120005.jpg"));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("an earlier picture"));

        const QImage second(QDir(folder).filePath("Pib-20250131-120005-3.jpg"));
        QCOMPARE(second.size(), QSize(64, 96));
        QVERIFY(qBlue(second.pixel(30, 40)) > 240 && qRed(second.pixel(30, 40)) < 15);
    }

    void unwritable_folder_does_not_accept()
    {
        QTemporaryDir dir;
        // Where the folder should go lies a file: it can never be made.
        QVERIFY(write_file(dir.path(), "Pictures", "a file"));
        FolderGallery gallery(dir.filePath("Pictures/Pib"));
        QVERIFY(!gallery.accepts_images());
        QVERIFY(!NoGallery().accepts_images());
    }

    void folder_gone_after_the_check_is_an_error()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("Pib");
        FolderGallery gallery(folder);
        QVERIFY(gallery.accepts_images());
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(write_file(dir.path(), "Pib", "a file now"));
        QVERIFY(!add(gallery, picture(qRgb(0, 255, 0))).isEmpty());

        NoGallery none;
        QVERIFY(!add(none, picture(qRgb(0, 255, 0))).isEmpty());
    }

    void unfinished_images_of_an_earlier_run_are_swept()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("Pib");
        const QStringList kept{".Pib-abc.part", ".other-Ab12Cd.part", "Pib-20250131-120005.jpg", "notes.part"};
        for (const QString& name : kept + QStringList{".Pib-Ab12Cd.part", ".Pib-zzzzzz.part"})
            QVERIFY(write_file(folder, name, "bytes"));
        FolderGallery gallery(folder);
        QCOMPARE(gallery.remove_unfinished(), 2);
        QStringList sorted = kept;
        sorted.sort();
        QCOMPARE(files(folder), sorted);
        QCOMPARE(FolderGallery(dir.filePath("none")).remove_unfinished(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGallery)
#include "test_gallery.moc"
