#include "controls/transform/free_transform_manager.h"
#include "controls/transform/pointer_stage.h"
#include "controls/transform/transform_undo.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

// The manager over plain geometry: a photo area of 640 × 960 with stickers of 200 × 100, the bin
// at (560, 720), and a finger driven through the container's hit test and the screen's pointer.
struct Photo {
    static constexpr qreal W = 640;
    static constexpr qreal H = 960;
    inline static const QPointF BIN{560, 720};

    PointerStage stage;
    NodeContainer holder{QStringLiteral("photo_holder")};
    PlacedClip bin;
    FreeTransformManager fts{stage};
    TransformUndo undo{fts, holder};
    std::vector<std::unique_ptr<TransformSprite>> stickers;

    Photo()
    {
        bin.set_position(BIN.x(), BIN.y());
        bin.set_visible(false);
        fts.set_bin(&bin);
    }

    // A sticker at 0.4 centred on the screen, on top, registered without a configuration.
    TransformSprite* place(QSizeF size = {200, 100}, std::optional<TransformConfig> config = {})
    {
        auto sprite = std::make_unique<TransformSprite>(QImage(), size);
        sprite->setObjectName(QStringLiteral("sticker"));
        sprite->set_transform(QTransform(0.4, 0, 0, 0.4, W / 2 - size.width() * 0.2, H / 2 - size.height() * 0.2));
        holder.add_child(sprite.get());
        fts.registerSprite(sprite.get(), config);
        undo.placed(sprite.get());
        stickers.push_back(std::move(sprite));
        return stickers.back().get();
    }

    void press(QPointF p)
    {
        holder.touch_down(p);
        stage.hover(p, true);
    }
    void move(QPointF p) { stage.move(p); }
    // A finger lifting: the release lands on what is under it, then the finger is gone.
    void release(QPointF p) { stage.release(p, holder.target_name_at(p), false); }
    void drag(QPointF from, QPointF to)
    {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }
    void drag_handle(int handle, QPointF to)
    {
        const QPointF from = fts.handle(handle);
        press(from);
        move(to);
        release(to);
    }
};

Q_DECLARE_METATYPE(TransformConfig)

static bool near(QPointF a, QPointF b, qreal eps = 1e-6)
{
    return QLineF(a, b).length() < eps;
}

class TestFreeTransformManager : public QObject {
    Q_OBJECT
private slots:
    // A release with the sticker's centre less than 80 pixels from the bin deletes it.
    void bin_distance_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("79 to the right") << QPointF(79, 0) << true;
        QTest::newRow("80 to the right") << QPointF(80, 0) << false;
        QTest::newRow("79 up") << QPointF(0, -79) << true;
        QTest::newRow("80 up") << QPointF(0, -80) << false;
        QTest::newRow("on the bin") << QPointF(0, 0) << true;
    }
    void bin_distance()
    {
        QFETCH(QPointF, offset);
        QFETCH(bool, deleted);
        Photo f;
        TransformSprite* s = f.place();
        const QPointF c = s->centre();
        f.press(c);
        QVERIFY(f.bin.visible()); // shown while the finger is on the sticker
        f.move(Photo::BIN + offset);
        f.release(Photo::BIN + offset);
        QVERIFY(near(s->centre(), Photo::BIN + offset));
        QCOMPARE(!s->in_container(), deleted);
        QCOMPARE(f.fts.is_registered(s), !deleted);
        QCOMPARE(f.fts.noActiveTarget(), deleted);
        QVERIFY(!f.bin.visible()); // the finger has gone
        if (deleted) {
            QCOMPARE(f.fts.box_width(), 0.0);
            QVERIFY(!f.fts.handles_visible());
            QVERIFY(!f.holder.node_at(c)); // nothing left to touch there
        }
    }

    // Dragging a corner handle to k times its distance from the centre scales by k, within
    // 0.1 and 10, about a centre that never moves.
    void handle_drag_scales_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("twice the distance") << int(FreeTransformManager::HANDLE_BOTTOM_RIGHT) << 2.0 << 0.8;
        QTest::newRow("half the distance") << int(FreeTransformManager::HANDLE_TOP_LEFT) << 0.5 << 0.2;
        QTest::newRow("far out stops at 10") << int(FreeTransformManager::HANDLE_TOP_RIGHT) << 100.0 << 10.0;
        QTest::newRow("far in stops at 0.1") << int(FreeTransformManager::HANDLE_BOTTOM_LEFT) << 0.01 << 0.1;
    }
    void handle_drag_scales()
    {
        QFETCH(int, handle);
        QFETCH(qreal, factor);
        QFETCH(qreal, scale);
        Photo f;
        TransformSprite* s = f.place();
        f.press(s->centre());
        f.release(s->centre());
        const QPointF c = s->centre();
        const QPointF corner = f.fts.handle(handle);
        // The touch lands off the handle's centre; the drag still starts from its centre.
        f.press(corner + QPointF(5, -4));
        QCOMPARE(f.fts.drag_mode(), FreeTransformManager::HANDLE);
        for (int step = 1; step <= 4; ++step) {
            f.move(c + (corner - c) * (1 + (factor - 1) * step / 4));
            QVERIFY(near(s->centre(), c));
        }
        f.release(c + (corner - c) * factor);
        QCOMPARE(f.fts.stored_scale(), scale);
        QVERIFY(std::abs(s->scale_x() - scale) < 1e-9);
        QVERIFY(std::abs(f.fts.stored_rotation()) < 1e-9);
        QVERIFY(near(s->centre(), c));
    }

    // A quarter turn of a handle about the centre turns the sticker by a quarter, and the
    // rotation stays within -π ... π however far it goes round.
    void handle_drag_turns()
    {
        Photo f;
        TransformSprite* s = f.place();
        f.fts.activateSprite(s);
        const QPointF c = s->centre();
        QSignalSpy events(&f.fts, &FreeTransformManager::ontransform);
        const QPointF corner = f.fts.handle(FreeTransformManager::HANDLE_TOP_RIGHT);
        const qreal r = QLineF(c, corner).length();
        const qreal a0 = std::atan2(corner.y() - c.y(), corner.x() - c.x());
        f.press(corner);
        for (int step = 1; step <= 24; ++step) { // three full turns, clockwise, in 45° steps
            const qreal a = a0 + step * M_PI / 4;
            f.move(c + QPointF(std::cos(a), std::sin(a)) * r);
            const qreal rot = f.fts.stored_rotation();
            QVERIFY2(rot >= -M_PI - 1e-9 && rot <= M_PI + 1e-9, qPrintable(QString::number(rot)));
            const qreal expected = std::remainder(step * M_PI / 4, 2 * M_PI);
            QVERIFY2(std::abs(std::remainder(rot - expected, 2 * M_PI)) < 1e-9, qPrintable(QString::number(step)));
            QVERIFY(near(s->centre(), c));
        }
        QCOMPARE(events.count(), 24);
        const auto last = events.last().first().value<FreeTransformEvent>();
        QCOMPARE(last.targetObject, static_cast<QObject*>(s));
        QCOMPARE(last.rotation, f.fts.stored_rotation());
        QCOMPARE(last.rotationInDeg(), f.fts.stored_rotation() * 180 / M_PI);
        QCOMPARE(QPointF(last.x, last.y), f.fts.stored_position());

        // On the start centre itself the turn stays; the scale reaches its lower limit.
        const qreal before = f.fts.stored_rotation();
        f.move(c);
        QCOMPARE(f.fts.stored_rotation(), before);
        QCOMPARE(f.fts.stored_scale(), 0.1);
        f.release(c);
    }

    void angle_about_a_centre_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("previous");
        QTest::addColumn<qreal>("angle");
        QTest::addColumn<int>("quadrant");
        const qreal pi = M_PI;
        QTest::newRow("up right") << QPointF(1, -1) << -1 << pi / 4 << 0;
        QTest::newRow("down right") << QPointF(1, 1) << -1 << 3 * pi / 4 << 1;
        QTest::newRow("down left") << QPointF(-1, 1) << -1 << 5 * pi / 4 << 2;
        QTest::newRow("up left") << QPointF(-1, -1) << -1 << 7 * pi / 4 << 3;
        QTest::newRow("straight up after quadrant 0") << QPointF(0, -5) << 0 << 0.0 << 0;
        QTest::newRow("straight up after quadrant 3") << QPointF(0, -5) << 3 << 2 * pi << 3;
        QTest::newRow("straight up, no quadrant yet") << QPointF(0, -5) << -1 << 0.0 << 0;
        QTest::newRow("straight right after quadrant 1") << QPointF(5, 0) << 1 << pi / 2 << 1;
        QTest::newRow("straight down after quadrant 2") << QPointF(0, 5) << 2 << pi << 2;
    }
    void angle_about_a_centre()
    {
        QFETCH(QPointF, point);
        QFETCH(int, previous);
        QFETCH(qreal, angle);
        QFETCH(int, quadrant);
        Photo f;
        TransformConfig config;
        if (previous >= 0)
            config.prevQuad = previous;
        f.fts.activateSprite(f.place(), config);
        QVERIFY(std::abs(f.fts.getAngleFromMouseCoord(point, QPointF(0, 0)) - angle) < 1e-9);
        QCOMPARE(f.fts.configuration(f.fts.getDispObj())->prevQuad.value_or(-1), quadrant);
    }

    // Gestures: zoom adds (1.1 twice from 0.4 is 0.6), rotation is in degrees; both end a drag
    // and keep the centre.
    void gestures()
    {
        Photo f;
        TransformSprite* s = f.place();
        f.press(s->centre());
        const QPointF c = s->centre();
        f.holder.zoom_gesture(1.1, 1.1);
        QVERIFY(!f.fts.drag_in_progress());
        f.holder.zoom_gesture(1.1, 1.1);
        QVERIFY(std::abs(f.fts.stored_scale() - 0.6) < 1e-9);
        f.holder.zoom_gesture(1.0, 1.2); // the mean of the two axes
        QVERIFY(std::abs(f.fts.stored_scale() - 0.7) < 1e-9);
        for (int i = 0; i < 5; ++i)
            f.holder.rotate_gesture(100);
        QVERIFY(std::abs(f.fts.stored_rotation() - std::remainder(500 * M_PI / 180, 2 * M_PI)) < 1e-9);
        QVERIFY(near(s->centre(), c));
        f.move(c + QPointF(100, 0)); // the drag ended with the first gesture
        QVERIFY(near(s->centre(), c));
    }

    void scale_limits_data()
    {
        QTest::addColumn<TransformConfig>("config");
        QTest::addColumn<qreal>("min");
        QTest::addColumn<qreal>("max");
        QTest::newRow("none") << TransformConfig{} << 0.1 << 10.0;
        QTest::newRow("scales") << TransformConfig{0.5, 2.0} << 0.5 << 2.0;
        QTest::newRow("both sizes") << TransformConfig{{}, {}, 50.0, 50.0, 400.0, 400.0} << 0.25 << 4.0;
        QTest::newRow("width only") << TransformConfig{{}, {}, 50.0, {}, 100.0} << 0.25 << 0.5;
        QTest::newRow("height only") << TransformConfig{{}, {}, {}, 20.0, {}, 300.0} << 0.2 << 3.0;
        QTest::newRow("scale beats size") << TransformConfig{0.3, {}, 50.0} << 0.3 << 10.0;
    }
    void scale_limits()
    {
        QFETCH(TransformConfig, config);
        QFETCH(qreal, min);
        QFETCH(qreal, max);
        Photo f;
        f.fts.activateSprite(f.place({200, 100}, config));
        QCOMPARE(f.fts.minScale(), min);
        QCOMPARE(f.fts.maxScale(), max);
        f.fts.setScale(1000);
        QCOMPARE(f.fts.stored_scale(), max);
        f.fts.setScale(0);
        QCOMPARE(f.fts.stored_scale(), min);
    }

    // A release on the bare photo hides the handles; the sticker stays active and can still be
    // binned. A binned sticker no longer reacts.
    void bare_photo_release_and_binned_sticker()
    {
        Photo f;
        TransformSprite* s = f.place();
        f.press(s->centre());
        f.release(s->centre());
        QVERIFY(f.fts.handles_visible());
        QCOMPARE(f.fts.handles_opacity(), FreeTransformManager::LEFT_OPACITY); // the finger left
        f.press({40, 100});
        f.release({40, 100});
        QVERIFY(!f.fts.handles_visible());
        QCOMPARE(f.fts.getDispObj(), s);
        // A release elsewhere (another target) keeps them as they are.
        f.fts.showHandlers();
        f.stage.release({40, 100}, QStringLiteral("back_btn"), false);
        QVERIFY(f.fts.handles_visible());
        f.fts.hideHandlers();

        // The box still lies over the sticker: a touch shows the frame again and drags it.
        f.press(s->centre());
        QVERIFY(f.fts.handles_visible());
        QCOMPARE(f.fts.handles_opacity(), 1.0);
        f.move(Photo::BIN);
        f.release(Photo::BIN);
        QVERIFY(!s->in_container());

        QSignalSpy events(&f.fts, &FreeTransformManager::ontransform);
        s->touch_down(s->centre());
        f.move(s->centre() + QPointF(-200, -200));
        QVERIFY(f.fts.noActiveTarget());
        QCOMPARE(events.count(), 0);
        QVERIFY(near(s->centre(), Photo::BIN));
    }

    // Touching another sticker moves the frame to it and raises it above the others; after a
    // sticker went into the bin, the next sticker's handles take touches again.
    void activation_raises_and_frames()
    {
        Photo f;
        TransformSprite* a = f.place();
        a->set_transform(a->transform() * QTransform::fromTranslate(-150, 0));
        TransformSprite* b = f.place();
        f.press(b->centre());
        f.release(b->centre());
        QCOMPARE(f.holder.children(), (QList<DisplayNode*>{a, b, &f.fts}));
        f.press(a->centre());
        f.release(a->centre());
        QCOMPARE(f.holder.children(), (QList<DisplayNode*>{b, a, &f.fts}));
        QCOMPARE(f.fts.handle(0), a->transform().map(QPointF(0, 0)));

        f.drag(a->centre(), Photo::BIN);
        QVERIFY(!a->in_container());
        f.press(b->centre());
        f.release(b->centre());
        QVERIFY(f.fts.handles_visible() && f.fts.handles_touchable());
        const QPointF corner = f.fts.handle(FreeTransformManager::HANDLE_BOTTOM_RIGHT);
        QCOMPARE(f.holder.node_at(corner), static_cast<DisplayNode*>(&f.fts));
        f.press(corner);
        QCOMPARE(f.fts.drag_mode(), FreeTransformManager::HANDLE);
    }

    // Switched off, the manager leaves its container and ignores touches, moves and set
    // operations; switched on, it comes back.
    void enabled_switch()
    {
        Photo f;
        TransformSprite* s = f.place();
        f.press(s->centre());
        f.release(s->centre());
        f.fts.set_enabled(false);
        QVERIFY(!f.fts.in_container() && !f.fts.visible() && !f.fts.handles_visible());
        const QTransform before = s->transform();
        f.fts.setScale(2);
        f.fts.setPos(0, 0);
        f.drag(s->centre(), s->centre() + QPointF(50, 50));
        QCOMPARE(s->transform(), before);
        f.fts.set_enabled(true);
        QVERIFY(f.fts.in_container() && f.fts.visible() && f.fts.handles_visible());
        f.fts.setPos(10, 20);
        QCOMPARE(QPointF(s->x(), s->y()), QPointF(10, 20));
    }

    // cleanup ends all input: touches, moves, releases and gestures.
    void cleanup_ends_input()
    {
        Photo f;
        TransformSprite* s = f.place();
        TransformSprite* t = f.place();
        t->set_transform(t->transform() * QTransform::fromTranslate(0, 200));
        f.press(s->centre());
        f.fts.cleanup();
        const QTransform before = s->transform();
        f.move(s->centre() + QPointF(30, 0));
        f.holder.zoom_gesture(2, 2);
        f.release(Photo::BIN);
        t->touch_down(t->centre());
        QCOMPARE(s->transform(), before);
        QVERIFY(s->in_container());
        QCOMPARE(f.fts.getDispObj(), s);
    }

    // One step back over each kind of change; a second undo does nothing.
    void undo_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* c : {"place", "move", "turn", "scale", "zoom", "delete"})
            QTest::newRow(c) << QString(c);
    }
    void undo()
    {
        QFETCH(QString, change);
        Photo f;
        TransformSprite* first = f.place();
        f.drag(first->centre(), first->centre() + QPointF(-120, -200));
        TransformSprite* s = f.place();
        f.press(s->centre());
        f.release(s->centre());
        const QTransform before = s->transform();
        const QList<DisplayNode*> stack = f.holder.children();
        const QPointF c = s->centre();
        if (change == "move")
            f.drag(c, c + QPointF(60, 90));
        else if (change == "turn")
            f.drag_handle(FreeTransformManager::HANDLE_TOP_RIGHT, c + QPointF(60, 60));
        else if (change == "scale")
            f.drag_handle(FreeTransformManager::HANDLE_BOTTOM_RIGHT, c + (f.fts.handle(2) - c) * 3);
        else if (change == "zoom") {
            f.press(c);
            f.holder.zoom_gesture(1.2, 1.2);
            f.holder.rotate_gesture(30);
            f.holder.zoom_gesture(1.2, 1.2);
            f.release(c);
        } else if (change == "delete")
            f.drag(c, Photo::BIN);
        if (change != "place")
            QVERIFY(s->transform() != before || !s->in_container());
        QVERIFY(f.undo.can_undo());

        f.undo.undo();
        QVERIFY(!f.undo.can_undo());
        if (change == "place") {
            QVERIFY(!s->in_container());
            QVERIFY(!f.fts.is_registered(s));
            QVERIFY(f.fts.noActiveTarget());
            QVERIFY(!f.holder.node_at(c)); // no empty frame left to touch
            QVERIFY(first->in_container()); // only the last change is undone
            return;
        }
        QCOMPARE(s->transform(), before);
        QCOMPARE(f.holder.children(), stack);
        QCOMPARE(f.fts.getDispObj(), s);
        QVERIFY(f.fts.is_registered(s));
        QCOMPARE(f.fts.handle(0), s->transform().map(QPointF(0, 0)));
        f.undo.undo(); // one step only
        QCOMPARE(s->transform(), before);
        // The sticker works as before.
        f.drag(s->centre(), s->centre() + QPointF(10, 0));
        QVERIFY(near(s->centre(), c + QPointF(10, 0)));
    }

    // A touch that moves nothing is no change: the undo still takes back the placement.
    void undo_ignores_taps()
    {
        Photo f;
        TransformSprite* s = f.place();
        f.press(s->centre());
        f.release(s->centre());
        QCOMPARE(f.undo.last_kind(), TransformUndo::PLACED);
        f.undo.undo();
        QVERIFY(!s->in_container());
    }
};

QTEST_GUILESS_MAIN(TestFreeTransformManager)
#include "test_free_transform_manager.moc"
