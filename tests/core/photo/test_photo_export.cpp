/*
 * Follows a photo from the choice of its turn, through drawing and JPEG encoding, to the bytes
 * stored on disk. Small solid-colour images with a few known shapes let single pixels be compared
 * exactly, and turned() maps each probe from the upright photo to the export. The drawing tests
 * call the render functions directly, while the encoder and file tests start work and wait for a
 * signal, so they need the event loop. The last test lowers a limit of the whole process and must
 * put it back before anything else runs.
 */
#include "core/photo/photo_file.h"
#include "core/photo/photo_render.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// The photo's export: the turn it gets, how it is drawn (turned about its centre, stickers cut
// at the edges, the logo's corner fixed), the bytes of the JPEG, and the file written into
// storage.
class TestPhotoExport : public QObject {
    Q_OBJECT

    static constexpr int W = 640;
    // The two sides differ, so a quarter turn that forgot to swap width and height shows up in the
    // size checks.
    static constexpr int H = 960;
    // The three test colours are opaque, so premultiplied storage gives them back unchanged and
    // pixels can be compared with ==.
    static inline const QRgb GROUND = qRgb(200, 200, 200);
    static inline const QRgb MARK = qRgb(255, 0, 0);
    static inline const QRgb STICKER = qRgb(0, 0, 255);

    // A grey photo with a red mark in its top-left corner.
    static QImage photo()
    {
        QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
        image.fill(GROUND);
        // The mark covers x 0 to 29 and y 0 to 19. It is wider than it is high, so a quarter turn
        // changes its outline as well as its corner.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                image.setPixel(x, y, MARK);
        return image;
    }
    static QImage solid(QSize size, QRgb colour)
    {
        // fill() takes the raw pixel value, which in this format is premultiplied. Opaque colours
        // and fully transparent black read the same either way; a half-transparent colour would
        // have to be premultiplied by the caller.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }
    // Where a pixel of the photo lands in the export turned by r degrees clockwise.
    static QPoint turned(QPoint p, int r)
    {
        // The mark's inner corner (29, 19) goes to (940, 29) at 90, to (610, 940) at 180 and to
        // (19, 610) at 270. The -1 is there because the last pixel of a side of 960 is 959.
        switch (r) {
        case 90: return {H - 1 - p.y(), p.x()};
        case 180: return {W - 1 - p.x(), H - 1 - p.y()};
        case 270: return {p.y(), W - 1 - p.x()};
        default: return p;
        }
    }
    // The JPEG markers before the scan, in order, and whether the scan is followed by the end.
    static QList<int> markers(const QByteArray& jpeg, bool* ends)
    {
        // Each segment is a two-byte marker followed by a big-endian length, which lets the walk
        // hop from one to the next without reading their contents.
        QList<int> found;
        const auto at = [&](qsizetype i) { return int(uchar(jpeg[i])); };
        *ends = jpeg.size() > 4 && at(jpeg.size() - 2) == 0xff && at(jpeg.size() - 1) == 0xd9;
        // Without the start-of-image bytes the list stays empty, so a caller must check it before
        // asking for its last element.
        if (jpeg.size() < 4 || at(0) != 0xff || at(1) != 0xd8)
            return found;
        qsizetype pos = 2;
        // Four bytes must remain because both the marker and its length are read in this round.
        while (pos + 4 <= jpeg.size() && at(pos) == 0xff) {
            const int marker = at(pos + 1);
            found << marker;
            // After the start of scan comes compressed data with no segment lengths to follow, so
            // the walk ends here.
            if (marker == 0xda)
                break;
            // The length counts its own two bytes but not the marker's: a length of 0x0043 is 67,
            // and the next marker lies 69 bytes on.
            pos += 2 + (at(pos + 2) << 8 | at(pos + 3));
        }
        return found;
    }

private slots:
    void turn_follows_the_camera_and_the_hold_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<DeviceOrientation>("held");
        QTest::addColumn<int>("turn");
        // In each row the front value is the back value plus 90, modulo 360: upright gives 270 and
        // 0. An unknown hold is expected to behave as upright.
        const struct {
            const char* name;
            DeviceOrientation held;
            int back; // camera turned by -90
            int front; // by +90
        } rows[] = {
            {"upright", DeviceOrientation::Upright, 270, 0},
            {"left", DeviceOrientation::RotatedLeft, 180, 270},
            {"right", DeviceOrientation::RotatedRight, 0, 90},
            {"upside-down", DeviceOrientation::UpsideDown, 90, 180},
            {"unknown", DeviceOrientation::Unknown, 270, 0},
        };
        for (const auto& row : rows) {
            QTest::addRow("-90 %s", row.name) << -90 << row.held << row.back;
            QTest::addRow("+90 %s", row.name) << 90 << row.held << row.front;
        }
    }
    void turn_follows_the_camera_and_the_hold()
    {
        QFETCH(int, camera);
        QFETCH(DeviceOrientation, held);
        QFETCH(int, turn);
        QCOMPARE(export_turn(camera, held), turn);

        // Turned about the centre: W × H, or H × W for a quarter turn, the mark carried round.
        const QImage out = render_scene({QSize(W, H), photo(), {}}, turn);
        QCOMPARE(out.size(), turn % 180 == 0 ? QSize(W, H) : QSize(H, W));
        // Opposite corners of the mark must stay red, and the next loop takes the first pixels to
        // its right and below it, so a shift by a single pixel fails.
        for (QPoint p : {QPoint(0, 0), QPoint(29, 19)})
            QCOMPARE(out.pixel(turned(p, turn)), MARK);
        for (QPoint p : {QPoint(30, 0), QPoint(0, 20), QPoint(W - 1, H - 1)})
            QCOMPARE(out.pixel(turned(p, turn)), GROUND);
    }

    void sticker_off_the_edge_is_cut_and_the_photo_stays_data()
    {
        QTest::addColumn<int>("turn");
        for (int r : {0, 90, 180, 270})
            QTest::addRow("%d", r) << r;
    }
    void sticker_off_the_edge_is_cut_and_the_photo_stays()
    {
        QFETCH(int, turn);
        // A sticker 100 wide on the photo (50 natural, scaled by 2), half of it beyond the right edge.
        PhotoScene scene{QSize(W, H), photo(), {}};
        // The transform scales a point first and then moves it, so the sticker covers x 590 to 689
        // and y 300 to 399. The photo ends at x 639, which leaves 50 of the 100 columns visible.
        scene.stickers << PhotoScene::Sticker{solid({50, 50}, STICKER), QSizeF(50, 50),
                                              QTransform::fromTranslate(W - 50, 300).scale(2, 2)};
        const QImage out = render_scene(scene, turn);
        QCOMPARE(out.size(), turn % 180 == 0 ? QSize(W, H) : QSize(H, W));
        QCOMPARE(out.pixel(turned({W - 1, 325}, turn)), STICKER); // at the very edge
        QCOMPARE(out.pixel(turned({W - 50, 399}, turn)), STICKER);
        // One column left of the sticker and, on the next line, one row below it: both must still
        // show the photo.
        QCOMPARE(out.pixel(turned({W - 51, 325}, turn)), GROUND);
        QCOMPARE(out.pixel(turned({W - 1, 400}, turn)), GROUND);
        QCOMPARE(out.pixel(turned({0, 0}, turn)), MARK);           // the photo is not shifted
        QCOMPARE(out.pixel(turned({W - 1, H - 1}, turn)), GROUND);
    }

    void export_has_the_screens_pixels_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("turn");
        QTest::addColumn<bool>("sides_kept"); // else the photo area's middle, its sides cut
        QTest::addColumn<bool>("top_kept");
        // The flags follow from filling the screen at the larger of the two scales. For 1080 x
        // 1920 that is max(1.6875, 2) = 2, so the photo becomes 1280 wide and loses 50 of its own
        // pixels on each side, more than the 20 of the band. For the tablet it is 2.4, the height
        // becomes 2304, and the top and bottom are cut instead.
        for (int r : {0, 90}) {
            QTest::addRow("the area's own, %d", r) << QSize(W, H) << r << true << true;
            QTest::addRow("1080 x 1920, %d", r) << QSize(1080, 1920) << r << false << true;
            QTest::addRow("1440 x 3120, %d", r) << QSize(1440, 3120) << r << false << true;
            QTest::addRow("tablet 1536 x 2048, %d", r) << QSize(1536, 2048) << r << true << false;
        }
    }
    void export_has_the_screens_pixels()
    {
        QFETCH(QSize, screen);
        QFETCH(int, turn);
        QFETCH(bool, sides_kept);
        QFETCH(bool, top_kept);
        // Bands 20 wide along the photo's left and top edges, a sticker in its middle.
        const QRgb side = qRgb(0, 200, 0), top = qRgb(200, 0, 200);
        QImage picture = solid({W, H}, GROUND);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (x < 20 || y < 20)
                    picture.setPixel(x, y, y < 20 ? top : side);
        PhotoScene scene{QSize(W, H), picture, {}, screen};
        scene.stickers << PhotoScene::Sticker{solid({40, 40}, STICKER), QSizeF(40, 40),
                                              QTransform::fromTranslate(W / 2 - 20, H / 2 - 20)};
        const QImage out = export_photo(scene, turn, solid({10, 10}, MARK));
        QCOMPARE(out.size(), turn == 0 ? screen : screen.transposed());
        // Turning the result back lets the same probe points serve both turns. A quarter turn
        // moves whole pixels, so no colours are blended.
        const QImage upright = out.transformed(QTransform().rotate(-turn));
        QCOMPARE(upright.size(), screen);
        const int w = screen.width(), h = screen.height();
        QCOMPARE(upright.pixel(w / 2, h / 2), STICKER);
        // At 1080 x 1920 this probe is 32 pixels right of the middle. The sticker reaches 40 when
        // scaled by 2 but would reach just 20 if left at its own size.
        QCOMPARE(upright.pixel(w / 2 + 19 * w / W, h / 2), STICKER); // scaled with the photo
        QCOMPARE(upright.pixel(0, h / 2), sides_kept ? side : GROUND);
        // Only the presence of the top band is compared, because what replaces it after a cut is
        // not this check's concern.
        QCOMPARE(upright.pixel(w / 2, 0) == top, top_kept);

        // The JPEG has the screen's pixels too.
        QImageReader reader;
        QByteArray jpeg = encode_jpeg(out, JpegEncoder::QUALITY).bytes;
        QBuffer buffer(&jpeg);
        reader.setDevice(&buffer);
        QCOMPARE(reader.size(), out.size());
    }

    void logo_corner_is_fixed_whatever_the_turn()
    {
        // A logo of 40 x 30 with its corner at (28, 25) ends at (67, 54). Both corners are probed,
        // then one pixel beyond each of the four sides.
        const QImage logo = solid({40, 30}, qRgb(0, 160, 0));
        for (int r : {0, 90, 180, 270}) {
            QImage out = render_scene({QSize(W, H), solid({W, H}, GROUND), {}}, r);
            stamp_logo(out, logo);
            QCOMPARE(out.pixel(28, 25), qRgb(0, 160, 0));
            QCOMPARE(out.pixel(67, 54), qRgb(0, 160, 0));
            for (QPoint outside : {QPoint(27, 25), QPoint(28, 24), QPoint(68, 54), QPoint(67, 55)})
                QCOMPARE(out.pixel(outside), GROUND);
        }
    }

    void export_is_a_baseline_jpeg_without_metadata()
    {
        PhotoScene scene{QSize(W, H), photo(), {}};
        scene.stickers << PhotoScene::Sticker{solid({60, 60}, STICKER), QSizeF(60, 60), QTransform::fromTranslate(300, 400)};
        QImage image = render_scene(scene, 90);
        stamp_logo(image, solid({40, 30}, qRgb(0, 160, 0)));

        JpegEncoder encoder;
        QSignalSpy complete(&encoder, &JpegEncoder::complete);
        encoder.encode(image);
        // The result must arrive through the event loop: straight after the call the encoder is
        // busy and nothing has been signalled, and wait() then runs the loop.
        QVERIFY(encoder.busy());
        QCOMPARE(complete.count(), 0); // never inside the call
        QVERIFY(complete.wait(10000));
        const QByteArray jpeg = encoder.bytes();

        // Only tables, the baseline frame and the scan: no APPn (JFIF, EXIF), no comment.
        bool ends = false;
        const QList<int> found = markers(jpeg, &ends);
        QVERIFY(ends);
        // This check also proves the list is not empty, which last() on the next line relies on.
        QVERIFY2(found.contains(0xc0), "baseline frame (SOF0)");
        QCOMPARE(found.last(), 0xda);
        for (int marker : found)
            QVERIFY2(marker == 0xdb || marker == 0xc4 || marker == 0xc0 || marker == 0xda || marker == 0xdd,
                     qPrintable(QString::number(marker, 16)));
        // Quality 100: every quantisation step is 1.
        const qsizetype dqt = jpeg.indexOf("\xff\xdb");
        // Index 0 holds the start of the image, so a table that was found has a position above 0;
        // -1 would mean none.
        QVERIFY(dqt > 0);
        // Two bytes of marker, two of length and one of precision and table number come first, so
        // the first step sits at offset 5.
        QCOMPARE(int(uchar(jpeg[dqt + 5])), 1);

        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader reader(&buffer, "jpeg");
        const QImage back = reader.read();
        QCOMPARE(back.size(), QSize(H, W));
        // The point (5, 5) lands at (954, 5), well inside the mark, away from edges where
        // compression could mix in grey. The margins allow for rounding in the colour conversion.
        const QColor mark = back.pixelColor(turned({5, 5}, 90));
        QVERIFY2(mark.red() > 240 && mark.green() < 15 && mark.blue() < 15, qPrintable(mark.name()));
        const QColor logo = back.pixelColor(40, 35);
        QVERIFY2(logo.green() > 145 && logo.red() < 15, qPrintable(logo.name()));
    }

    void encoder_reports_a_failure_and_transparency_turns_white()
    {
        JpegEncoder encoder;
        QSignalSpy failed(&encoder, &JpegEncoder::failed);
        encoder.encode(QImage());
        // wait() counts signals that arrive while it runs, so a failure emitted inside encode()
        // would time out here.
        QVERIFY(failed.wait(5000));

        // JPEG has no alpha channel. The input is transparent black, so copying its colour without
        // blending would give lightness 0 instead of 255.
        const JpegResult clear = encode_jpeg(solid({16, 16}, qRgba(0, 0, 0, 0)), 100);
        QVERIFY(clear.error.isEmpty());
        QCOMPARE(QImage::fromData(clear.bytes).pixelColor(8, 8).lightness(), 255);
    }

    void encoder_dropped_before_its_result_reports_nothing()
    {
        // Declared outside the encoder's block, so a late call of the lambda would still write to
        // a living variable.
        bool reported = false;
        {
            JpegEncoder encoder;
            connect(&encoder, &JpegEncoder::complete, this, [&reported] { reported = true; });
            encoder.encode(photo());
        }
        // The pool must finish before posted events are delivered; in the other order a result
        // posted late would escape the check below.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!reported);
    }

    void photo_file_is_written_whole_and_replaced()
    {
        QTemporaryDir dir;
        const FileArea storage(dir.path(), true);
        // The second content differs in length and goes to the same path, so appending to or
        // keeping the old file would show in the comparison.
        for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second, longer")}) {
            PhotoFileWrite write;
            QSignalSpy done(&write, &PhotoFileWrite::file_completed);
            write.write(storage, "img/kelpo_042.jpg", bytes);
            QCOMPARE(done.count(), 0);
            QVERIFY(done.wait(5000));
            QByteArray read;
            QVERIFY(storage.read("img/kelpo_042.jpg", &read));
            QCOMPARE(read, bytes);
        }
        // Hidden files are listed too, so a temporary file left beside the photo would fail the
        // test.
        QCOMPARE(QDir(dir.filePath("img")).entryList(QDir::Files | QDir::Hidden), QStringList{"kelpo_042.jpg"});
    }

    void photo_file_that_cannot_be_written_is_an_error()
    {
        QTemporaryDir dir;
        // The storage's img/ is a file: its folder cannot be made.
        QVERIFY(write_file(dir.path(), "img", "not a folder"));
        for (const FileArea& storage : {FileArea(dir.path(), true), FileArea(dir.path(), false)}) {
            PhotoFileWrite write;
            QSignalSpy error(&write, &PhotoFileWrite::io_error);
            write.write(storage, "img/kelpo_042.jpg", "bytes");
            QVERIFY(error.wait(5000));
            QVERIFY(!error.first().first().toString().isEmpty());
        }
    }

    void photo_file_on_a_full_disk_is_an_error_and_leaves_nothing()
    {
        QTemporaryDir dir;
        const FileArea storage(dir.path(), true);
        // The folder is made before the limit is set, so the failure comes from the file's bytes
        // and not from a missing folder.
        QVERIFY(QDir().mkpath(dir.filePath("img")));
        // No file of this process may grow past 0 bytes now: a short write stays in the
        // buffer until the file is closed, and fails there.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // can be reported.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = before;
        // The hard limit stays as it was, since an ordinary process may raise its soft limit again
        // only up to that.
        none.rlim_cur = 0;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &none), 0);
        const QString error = PhotoFileWrite::write_now(storage, "img/kelpo_042.jpg", "a few bytes");
        ::setrlimit(RLIMIT_FSIZE, &before);
        // The limit is lifted before the handler returns, so the signal cannot end the process in
        // between. Both happen before the checks, because a failing QVERIFY leaves the function at
        // once.
        std::signal(SIGXFSZ, old_handler);
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(dir.filePath("img")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestPhotoExport)
#include "test_photo_export.moc"
