/*
 * Paints moving pictures in a fixed square space and scales them to the size asked for. Both
 * public functions go through paint(), which lays down a cached still backdrop, draws the moving
 * parts for the given milliseconds, darkens the rim and covers it all with shifted grain. Motion
 * comes from sines and remainders of the time, with nothing carried over from one frame to the
 * next. The only state that changes is the two caches: the backdrop, which depends on the scene
 * and the side, and the grain tile, which is made once.
 */
#include "platform/camera/test_scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

// The scene is drawn in a 480 × 480 space and scaled to the picture.
constexpr qreal SPACE = 480;

const QColor INK("#3a2a7a");

qreal wave(qint64 ms, qreal period_s, qreal phase = 0)
{
    return std::sin(2 * M_PI * (ms / 1000.0 / period_s + phase));
}

// Eyes close for 150 ms every 3.2 s.
bool blinking(qint64 ms, qint64 offset)
{
    // With an offset of 900, the sum at 2300 ms is 3200 and the remainder 0, so the eyes close; at
    // 2450 ms the remainder is 150 and they open.
    return (ms + offset) % 3200 < 150;
}

// Fills a disc that keeps its strength out to 35% of the radius and then fades to nothing. It
// leaves the painter with no pen and its gradient as the brush, so a caller must set its own brush
// before drawing on.
void glow(QPainter& p, QPointF c, qreal r, QColor colour, qreal strength)
{
    QRadialGradient g(c, r);
    QColor inner = colour;
    inner.setAlphaF(std::clamp(strength, 0.0, 1.0));
    QColor outer = colour;
    outer.setAlpha(0);
    g.setColorAt(0, inner);
    g.setColorAt(0.35, inner);
    g.setColorAt(1, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

void soft_shadow(QPainter& p, QPointF c, qreal rx, qreal ry, qreal alpha)
{
    QRadialGradient g(c, rx);
    g.setColorAt(0, QColor(40, 30, 60, int(alpha * 255)));
    g.setColorAt(1, QColor(40, 30, 60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.save();
    p.translate(c);
    p.scale(1, ry / rx);
    p.drawEllipse(QPointF(0, 0), rx, rx);
    p.restore();
}

QPainterPath cloud_path(QPointF c, qreal s)
{
    QPainterPath path;
    path.addEllipse(c + QPointF(-s * 0.9, s * 0.1), s * 0.7, s * 0.55);
    path.addEllipse(c + QPointF(0, -s * 0.2), s * 0.9, s * 0.75);
    path.addEllipse(c + QPointF(s * 0.9, s * 0.15), s * 0.65, s * 0.5);
    // Under the default odd-even rule the overlaps of the puffs would be holes. Winding fill
    // counts them as inside, and simplified() then merges the three ellipses into one outline.
    path.setFillRule(Qt::WindingFill);
    return path.simplified();
}

// ---------------------------------------------------------------------------------------------
// Scene 0: a child in a bright room, looking into the front camera.

void room_backdrop(QPainter& p)
{
    // Only still things belong here, as backdrop() caches the result. The wall fills the whole
    // space because the new image starts with undefined pixels.
    QLinearGradient wall(0, 0, 0, SPACE);
    wall.setColorAt(0, QColor("#ffe3c7"));
    wall.setColorAt(1, QColor("#ffb98f"));
    p.fillRect(QRectF(0, 0, SPACE, SPACE), wall);

    // The window, with sky and a cloud.
    const QRectF window(300, 60, 150, 170);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#fffdf5"));
    // The window frame is a larger rectangle drawn first; the sky then covers all but its 10-unit
    // border.
    p.drawRoundedRect(window.adjusted(-10, -10, 10, 10), 10, 10);
    QLinearGradient sky(window.topLeft(), window.bottomLeft());
    sky.setColorAt(0, QColor("#6ec1ff"));
    sky.setColorAt(1, QColor("#cdeeff"));
    p.setBrush(sky);
    p.drawRect(window);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawPath(cloud_path(QPointF(350, 120), 22));
    p.setBrush(QColor("#fffdf5"));
    // The bars come after the cloud so that they cross in front of it.
    p.drawRect(QRectF(window.center().x() - 4, window.top(), 8, window.height()));
    p.drawRect(QRectF(window.left(), window.center().y() - 4, window.width(), 8));

    // A shelf with toy blocks and a ball.
    p.setBrush(QColor("#c9793f"));
    p.drawRoundedRect(QRectF(10, 200, 170, 14), 5, 5);
    const QColor blocks[] = {QColor("#ff7eb6"), QColor("#5cc96b"), QColor("#ffd84a")};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(blocks[i]);
        // The blocks are 36 high from 164, so they stand on the shelf's top edge at 200.
        p.drawRoundedRect(QRectF(22 + i * 40, 164, 34, 36), 6, 6);
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawRoundedRect(QRectF(26 + i * 40, 168, 26, 8), 4, 4);
    }
    // The focal point up and to the left of the centre places the highlight there. The ball,
    // centred at 178 with a radius of 22, also touches the shelf at 200.
    QRadialGradient ball(QPointF(150, 170), 26, QPointF(142, 162));
    ball.setColorAt(0, QColor("#9fd6ff"));
    ball.setColorAt(1, QColor("#2a84cc"));
    p.setBrush(ball);
    p.drawEllipse(QPointF(155, 178), 22, 22);
}

void fairy_lights(QPainter& p, qint64 ms)
{
    // The wire begins at -10 and ends at 490, outside the space, so neither end shows.
    QPainterPath wire(QPointF(-10, 22));
    wire.cubicTo(QPointF(160, 70), QPointF(320, 70), QPointF(490, 18));
    p.setPen(QPen(QColor("#5b4a3a"), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wire);
    const QColor colours[] = {QColor("#ffd84a"), QColor("#ff7eb6"), QColor("#8fd3ff"), QColor("#b8f27a")};
    for (int i = 1; i < 10; ++i) {
        const QPointF at = wire.pointAtPercent(i / 10.0) + QPointF(0, 8);
        // twinkle runs from 0.1 to 1, and the phase of i * 0.23 keeps neighbouring lamps out of
        // step.
        const qreal twinkle = 0.55 + 0.45 * wave(ms, 1.7, i * 0.23);
        glow(p, at, 26, colours[i % 4], 0.45 * twinkle);
        p.setBrush(colours[i % 4].lighter(120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(at, 6, 8);
    }
}

// Works from back to front, since later shapes cover earlier ones. Sway, tilt and gaze have
// periods of 3.1, 4.3 and 5 s, so the same pose is slow to come round again.
void child(QPainter& p, qint64 ms)
{
    const qreal sway = 10 * wave(ms, 3.1);
    const qreal tilt = 4 * wave(ms, 4.3, 0.2);
    const qreal look = wave(ms, 5.0, 0.1);

    // Shirt, with stripes.
    QPainterPath shirt(QPointF(70, SPACE + 10));
    shirt.cubicTo(QPointF(80, 400), QPointF(130, 372), QPointF(240, 370));
    shirt.cubicTo(QPointF(350, 372), QPointF(400, 400), QPointF(410, SPACE + 10));
    shirt.closeSubpath();
    QLinearGradient cloth(0, 370, 0, SPACE);
    cloth.setColorAt(0, QColor("#5cbcff"));
    cloth.setColorAt(1, QColor("#2a84cc"));
    p.setPen(Qt::NoPen);
    p.setBrush(cloth);
    p.drawPath(shirt);
    p.save();
    // The stripes are bars as wide as the space; the clip trims them to the shirt, and restore()
    // lifts it before the neck is drawn.
    p.setClipPath(shirt);
    p.setBrush(QColor(255, 253, 245, 200));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(0, 400 + i * 24, SPACE, 10));
    p.restore();

    // Neck and its shadow under the chin.
    p.setBrush(QColor("#e9a57c"));
    // The neck takes 0.3 of the sway: when the head is 10 units off, the neck is 3 off, which
    // keeps it between head and shirt.
    p.drawRoundedRect(QRectF(212 + sway * 0.3, 318, 56, 62), 20, 20);

    p.save();
    // The order matters: the head turns about a point at y = 350, near the neck, and only then
    // does the origin move 115 up to the middle of the face. Without tilt that middle lies at y =
    // 235.
    p.translate(240 + sway, 350);
    p.rotate(tilt);
    p.translate(0, -115);
    const qreal r = 108;

    // Ears.
    for (int side : {-1, 1}) {
        // side mirrors the shape about the middle of the face. The ears come first so that the
        // face covers their inner parts.
        QRadialGradient ear(QPointF(side * (r - 2), 10), 26);
        ear.setColorAt(0, QColor("#ffcfae"));
        ear.setColorAt(1, QColor("#e79f77"));
        p.setBrush(ear);
        p.drawEllipse(QPointF(side * (r - 2), 10), 22, 28);
    }
    // Face, lit from the window.
    QRadialGradient skin(QPointF(0, 0), r * 1.05, QPointF(r * 0.25, -r * 0.35));
    skin.setColorAt(0, QColor("#ffe2c8"));
    skin.setColorAt(0.7, QColor("#f7c29c"));
    skin.setColorAt(1, QColor("#e59c74"));
    p.setBrush(skin);
    p.drawEllipse(QPointF(0, 0), r, r * 1.04);

    // Hair: a cap with a fringe and a bouncy curl on top.
    QPainterPath hair;
    hair.moveTo(-r - 6, 10);
    hair.cubicTo(-r - 14, -r * 1.25, r + 14, -r * 1.25, r + 6, 10);
    hair.cubicTo(r - 4, -30, r - 18, -50, r - 30, -56);
    for (int i = 0; i < 5; ++i) {
        // The fringe runs from right to left in five scallops. With r = 108 it spans 78 to -78, so
        // each is 156 / 5 = 31.2 wide and the first ends at 46.8. The last ends at -78, where the
        // closing curve takes over.
        const qreal x0 = r - 30 - i * ((2 * r - 60) / 5);
        const qreal x1 = x0 - (2 * r - 60) / 5;
        hair.quadTo(QPointF((x0 + x1) / 2, -30 + (i % 2) * 6), QPointF(x1, -56));
    }
    hair.cubicTo(-r + 18, -50, -r + 4, -30, -r - 6, 10);
    hair.closeSubpath();
    QLinearGradient brown(0, -r * 1.2, 0, 10);
    brown.setColorAt(0, QColor("#8a5436"));
    brown.setColorAt(1, QColor("#5a321f"));
    p.setBrush(brown);
    p.drawPath(hair);
    const qreal curl = 4 * wave(ms, 0.9);
    p.setPen(QPen(QColor("#6b3e26"), 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath top(QPointF(-6, -r * 1.02));
    // Only the control points move with curl; both ends stay fixed, so the lock bounces without
    // leaving the head.
    top.cubicTo(QPointF(-10, -r * 1.3 + curl), QPointF(26, -r * 1.32 + curl), QPointF(20, -r * 1.12));
    p.drawPath(top);
    p.setPen(Qt::NoPen);

    // Eyebrows.
    p.setPen(QPen(QColor("#6b3e26"), 7, Qt::SolidLine, Qt::RoundCap));
    for (int side : {-1, 1}) {
        QPainterPath brow(QPointF(side * 62, -36));
        brow.quadTo(QPointF(side * 42, -50), QPointF(side * 22, -38));
        p.drawPath(brow);
    }
    p.setPen(Qt::NoPen);

    // Eyes, blinking now and then and looking about.
    for (int side : {-1, 1}) {
        const QPointF eye(side * 42, -4);
        // The offset is 0, so a picture taken at 0 ms shows closed eyes.
        if (blinking(ms, 0)) {
            p.setPen(QPen(INK, 5, Qt::SolidLine, Qt::RoundCap));
            QPainterPath lid(eye + QPointF(-18, 0));
            lid.quadTo(eye + QPointF(0, 10), eye + QPointF(18, 0));
            p.drawPath(lid);
            p.setPen(Qt::NoPen);
            continue;
        }
        p.setBrush(QColor("#fffdf5"));
        p.drawEllipse(eye, 21, 25);
        // look moves the iris up to 6 units sideways, so its edge gets at most 13 + 6 = 19 from
        // the middle and stays short of the white's 21.
        const QPointF iris = eye + QPointF(look * 6, 3);
        p.setBrush(QColor("#5a3a1e"));
        p.drawEllipse(iris, 13, 14);
        p.setBrush(QColor("#1e1230"));
        p.drawEllipse(iris, 7, 7.5);
        p.setBrush(Qt::white);
        p.drawEllipse(iris + QPointF(4, -5), 4, 4);
    }

    // Cheeks, nose and a big smile.
    p.setBrush(QColor(255, 126, 150, 110));
    p.drawEllipse(QPointF(-64, 34), 20, 13);
    p.drawEllipse(QPointF(64, 34), 20, 13);
    p.setPen(QPen(QColor("#c7805a"), 4, Qt::SolidLine, Qt::RoundCap));
    QPainterPath nose(QPointF(-7, 22));
    nose.quadTo(QPointF(0, 30), QPointF(7, 22));
    p.drawPath(nose);
    p.setPen(Qt::NoPen);
    // open runs from 2 to 10 and shifts only the lower lip; the upper edge of the mouth does not
    // use it.
    const qreal open = 6 + 4 * wave(ms, 2.3);
    QPainterPath mouth(QPointF(-40, 44));
    mouth.quadTo(QPointF(0, 52), QPointF(40, 44));
    mouth.quadTo(QPointF(30, 78 + open), QPointF(0, 80 + open));
    mouth.quadTo(QPointF(-30, 78 + open), QPointF(-40, 44));
    p.setBrush(QColor("#8a2b3a"));
    p.drawPath(mouth);
    p.save();
    // The clip trims tongue and teeth to the mouth. The tongue's centre lies 4 below the lip's 80
    // + open, so only its upper part shows.
    p.setClipPath(mouth);
    p.setBrush(QColor("#ff8fab"));
    p.drawEllipse(QPointF(0, 84 + open), 24, 16);
    p.setBrush(QColor("#fffdf5"));
    p.drawRect(QRectF(-32, 40, 64, 10));
    // The first restore() lifts the mouth clip, the second undoes the move and tilt of the head.
    p.restore();
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Scene 1: Pib hopping in a sunny garden, seen by the back camera.

void garden_backdrop(QPainter& p)
{
    // The gradient ends at 300 and its last colour carries on below, where hills and lawn cover
    // it.
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor("#5cb8f0"));
    sky.setColorAt(1, QColor("#d8f1ff"));
    p.fillRect(QRectF(0, 0, SPACE, SPACE), sky);
    p.setPen(Qt::NoPen);
    // Far hills, then the lawn.
    QLinearGradient far(0, 230, 0, 330);
    far.setColorAt(0, QColor("#9fdc7c"));
    far.setColorAt(1, QColor("#6cc46a"));
    p.setBrush(far);
    // Hills and lawn start and end 10 units outside the picture and run down to its lower edge.
    // Filling closes an open path by itself, so neither needs closeSubpath().
    QPainterPath hills(QPointF(-10, 300));
    hills.cubicTo(QPointF(80, 210), QPointF(180, 220), QPointF(260, 280));
    hills.cubicTo(QPointF(330, 220), QPointF(420, 200), QPointF(490, 270));
    hills.lineTo(490, SPACE);
    hills.lineTo(-10, SPACE);
    p.drawPath(hills);
    QLinearGradient lawn(0, 300, 0, SPACE);
    lawn.setColorAt(0, QColor("#5cc96b"));
    lawn.setColorAt(1, QColor("#3e9c4f"));
    p.setBrush(lawn);
    QPainterPath ground(QPointF(-10, 330));
    ground.cubicTo(QPointF(150, 300), QPointF(330, 300), QPointF(490, 335));
    ground.lineTo(490, SPACE);
    ground.lineTo(-10, SPACE);
    p.drawPath(ground);
    // A tree on the left.
    p.setBrush(QColor("#9a5b32"));
    p.drawRoundedRect(QRectF(52, 170, 26, 160), 10, 10);
    const QPointF leaves[] = {{40, 160}, {95, 150}, {65, 115}, {30, 200}, {105, 195}};
    // The leaves follow the trunk so that they hide its top.
    for (const QPointF& c : leaves) {
        QRadialGradient g(c, 46, c + QPointF(-12, -14));
        g.setColorAt(0, QColor("#8fe07a"));
        g.setColorAt(1, QColor("#3f9a45"));
        p.setBrush(g);
        p.drawEllipse(c, 44, 40);
    }
    // Flowers in the grass.
    const struct {
        QPointF c;
        QColor petals;
    } flowers[] = {{{60, 420}, QColor("#ff7eb6")}, {{140, 455}, QColor("#ffd84a")}, {{360, 430}, QColor("#ff9a3c")},
                   {{430, 460}, QColor("#ff7eb6")}, {{300, 468}, QColor("#fffdf5")}};
    for (const auto& f : flowers) {
        p.setBrush(f.petals);
        for (int i = 0; i < 5; ++i) {
            // Five petals sit 72 degrees apart on a circle of radius 9. At a radius of 8 they
            // overlap, and the heart drawn last covers the middle.
            const qreal a = i * 2 * M_PI / 5;
            p.drawEllipse(f.c + QPointF(std::cos(a) * 9, std::sin(a) * 9), 8, 8);
        }
        p.setBrush(QColor("#ffd84a").darker(110));
        p.drawEllipse(f.c, 6, 6);
    }
}

// All positions and shapes are measured from the centre c in parts of the body radius r, so the
// bird scales as a whole; the line widths are fixed and do not. Feet, tuft and wings precede the
// body, which hides where they join it.
void pib_bird(QPainter& p, QPointF c, qreal r, qreal flap, bool eyes_shut)
{
    const QPen line(INK, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    // Feet.
    p.setBrush(QColor("#ff9a3c"));
    for (int side : {-1, 1})
        p.drawEllipse(c + QPointF(side * r * 0.38, r * 0.98), r * 0.22, r * 0.11);
    // Tuft.
    for (int i = -1; i <= 1; ++i) {
        p.save();
        // Moving to the feather's root before turning makes each feather pivot there; the outer
        // two lean 28 degrees outwards.
        p.translate(c + QPointF(i * r * 0.18, -r * 0.88));
        p.rotate(i * 28);
        p.setBrush(i == 0 ? QColor("#ff9a3c") : QColor("#c3e05a"));
        p.drawEllipse(QPointF(0, -r * 0.2), r * 0.1, r * 0.24);
        p.restore();
    }
    // Wings, flapping with the hop.
    p.setBrush(QColor("#a9c94a"));
    for (int side : {-1, 1}) {
        p.save();
        p.translate(c + QPointF(side * r * 0.9, r * 0.05));
        // A flap of 0 gives -20 degrees and a flap of 1 gives 30; side mirrors the turn for the
        // other wing.
        p.rotate(side * (-20 + 50 * flap));
        p.drawEllipse(QPointF(side * r * 0.1, r * 0.15), r * 0.17, r * 0.32);
        p.restore();
    }
    // Body, lit from the sun.
    QRadialGradient body(c, r, c + QPointF(r * 0.3, -r * 0.4));
    body.setColorAt(0, QColor("#e4f79a"));
    body.setColorAt(1, QColor("#a6c93c"));
    p.setBrush(body);
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#f6fbd8"));
    p.drawEllipse(c + QPointF(0, r * 0.42), r * 0.56, r * 0.42);
    p.setBrush(QColor(255, 126, 182, 150));
    p.drawEllipse(c + QPointF(-r * 0.58, r * 0.12), r * 0.14, r * 0.09);
    p.drawEllipse(c + QPointF(r * 0.58, r * 0.12), r * 0.14, r * 0.09);
    for (int side : {-1, 1}) {
        const QPointF eye = c + QPointF(side * r * 0.32, -r * 0.2);
        if (eyes_shut) {
            p.setPen(line);
            QPainterPath lid(eye + QPointF(-r * 0.2, 0));
            lid.quadTo(eye + QPointF(0, r * 0.2), eye + QPointF(r * 0.2, 0));
            p.setBrush(Qt::NoBrush);
            p.drawPath(lid);
            p.setPen(Qt::NoPen);
            continue;
        }
        p.setPen(QPen(INK, 3));
        p.setBrush(QColor("#fffdf5"));
        p.drawEllipse(eye, r * 0.25, r * 0.3);
        p.setPen(Qt::NoPen);
        p.setBrush(INK);
        p.drawEllipse(eye + QPointF(0, r * 0.04), r * 0.14, r * 0.17);
        p.setBrush(QColor("#fffdf5"));
        // This offset is not multiplied by side, so both glints sit to the right, as the highlight
        // on the body does.
        p.drawEllipse(eye + QPointF(r * 0.05, -r * 0.03), r * 0.055, r * 0.055);
    }
    p.setPen(QPen(INK, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor("#ff9a3c"));
    QPolygonF beak;
    beak << c + QPointF(-r * 0.13, r * 0.02) << c + QPointF(r * 0.13, r * 0.02) << c + QPointF(0, r * 0.22);
    p.drawPolygon(beak);
}

void garden(QPainter& p, qint64 ms)
{
    // The sun, gently pulsing, and clouds drifting by.
    glow(p, QPointF(400, 70), 90, QColor("#fff3a0"), 0.7 + 0.15 * wave(ms, 2.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#ffd84a"));
    p.drawEllipse(QPointF(400, 70), 38, 38);
    // The clouds drift 14 units a second and wrap after 640, about 46 s. Taking off 80 after the
    // second remainder makes them jump from 560 to -80, both out of sight: a cloud of scale 26
    // reaches about 42 units to each side.
    const qreal drift = std::fmod(ms / 1000.0 * 14, 640.0);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawPath(cloud_path(QPointF(std::fmod(drift + 80, 640) - 80, 70), 26));
    p.drawPath(cloud_path(QPointF(std::fmod(drift + 380, 640) - 80, 130), 20));

    // Pib hops; the shadow shrinks while Pib is up.
    const qreal hop = std::abs(wave(ms, 1.4));
    soft_shadow(p, QPointF(250, 405), 70 - 20 * hop, 16, 0.35 - 0.15 * hop);
    // The absolute value of the sine gives two hops in each 1.4 s. The centre rises from 320 to
    // 260, and at rest the feet reach down to about 320 + 78 * 1.09 = 405.
    pib_bird(p, QPointF(250, 320 - 60 * hop), 78, hop, blinking(ms, 900));

    // A butterfly on a looping path.
    const QPointF fly(240 + 170 * wave(ms, 7.0), 190 + 50 * wave(ms, 3.5, 0.25));
    const qreal beat = std::abs(wave(ms, 0.3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#ff7eb6"));
    for (int side : {-1, 1}) {
        // beat shrinks both the wing and its distance from the body, as if the wing turned edge
        // on. The added 2 keeps it from vanishing at 0.
        p.drawEllipse(fly + QPointF(side * 10 * beat, -6), 10 * beat + 2, 11);
        p.drawEllipse(fly + QPointF(side * 8 * beat, 7), 7 * beat + 2, 7);
    }
    p.setBrush(INK);
    p.drawRoundedRect(QRectF(fly.x() - 2.5, fly.y() - 10, 5, 22), 2.5, 2.5);
}

// Clear up to 0.55 of the 360-unit radius, that is 198 from the middle, then darker outwards. A
// corner is about 339 away and gets an alpha of about 79 out of the 90 at the rim.
void vignette(QPainter& p)
{
    QRadialGradient g(QPointF(SPACE / 2, SPACE / 2), SPACE * 0.75);
    g.setColorAt(0.55, QColor(30, 20, 50, 0));
    g.setColorAt(1, QColor(30, 20, 50, 90));
    p.fillRect(QRectF(0, 0, SPACE, SPACE), g);
}

} // namespace

const QImage& TestScene::backdrop(int side)
{
    // Holds one size at a time: another side redraws the picture and replaces what the returned
    // reference shows. A null image has width 0, so the first call draws. The scene needs no check
    // because it is set only in the constructor.
    if (backdrop_.width() != side) {
        backdrop_ = QImage(side, side, QImage::Format_RGB32);
        QPainter p(&backdrop_);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(side / SPACE, side / SPACE);
        // paint() makes the same even or odd choice for the moving parts, so the two must change
        // together.
        if (scene_ % 2 == 0)
            room_backdrop(p);
        else
            garden_backdrop(p);
    }
    return backdrop_;
}

// A fixed tile of soft noise: the grain of a small camera.
const QImage& TestScene::grain()
{
    if (grain_.isNull()) {
        grain_ = QImage(96, 96, QImage::Format_ARGB32_Premultiplied);
        // The fixed seed and the wrapping 32-bit arithmetic give the same tile on every run.
        quint32 seed = 0x9e3779b9u;
        for (int y = 0; y < grain_.height(); ++y)
            for (int x = 0; x < grain_.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Takes the top eight bits, as the low bits of this kind of generator repeat after
                // short cycles.
                const int v = int(seed >> 24);
                // In a premultiplied format no colour may exceed the alpha. Scaling v to 0..20
                // keeps within the alpha of 20; a v of 128 becomes 10.
                grain_.setPixel(x, y, qRgba(v * 20 / 255, v * 20 / 255, v * 20 / 255, 20));
            }
    }
    return grain_;
}

void TestScene::paint(QPainter& p, qreal side, qint64 ms)
{
    p.drawImage(QRectF(0, 0, side, side), backdrop(int(std::lround(side))));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / SPACE, side / SPACE);
    if (scene_ % 2 == 0) {
        fairy_lights(p, ms);
        child(p, ms);
    } else {
        garden(p, ms);
    }
    vignette(p);
    // Drops the scaling to the 480 space, so the grain below is laid at the picture's own scale
    // whatever the side.
    p.restore();
    // The grain moves with every frame, as it does on a real sensor.
    const QImage& tile = grain();
    // The tile jumps once every 33 ms. At 66 ms the shift is 2 * 37 = 74 across and 74 * 3 % 96 =
    // 30 down.
    const int shift = int((ms / 33) * 37 % tile.width());
    const int shift_y = shift * 3 % tile.height();
    // Tiles start up to one tile before the square and may run past its far edges; the clip keeps
    // them off the strips beside it in an oblong frame.
    p.setClipRect(QRectF(0, 0, side, side));
    for (int y = -shift_y; y < side; y += tile.height())
        for (int x = -shift; x < side; x += tile.width())
            p.drawImage(QPointF(x, y), tile);
}

// Needs no fill beforehand, since paint() covers the whole square.
QImage TestScene::upright(int side, qint64 ms)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    paint(p, side, ms);
    return image;
}

QImage TestScene::frame(const QSize& size, qint64 ms)
{
    QImage image(size, QImage::Format_RGB32);
    // Colours the strips the square scene leaves free: 80 pixels on each side at 640 × 480.
    image.fill(QColor("#ffb98f"));
    const int side = std::min(size.width(), size.height());
    QPainter p(&image);
    // The scene's top lies along the picture's left edge.
    p.translate((size.width() - side) / 2.0, (size.height() + side) / 2.0);
    // At 640 × 480 the origin is now at (80, 480), the lower left corner of the square. The
    // quarter turn sends the scene's x axis up and its y axis to the right, so the scene fills the
    // square from there.
    p.rotate(-90);
    paint(p, side, ms);
    return image;
}
