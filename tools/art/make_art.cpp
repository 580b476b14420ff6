// pib-make-art: draws the app's own pictures and its camera sound.
//
//   pib-make-art <repo root>
//
// writes data/img/ (shipped in the bundle: fallback pictures, game thumbnails, the shipped songs'
// thumbnails, book covers and promo banners), content/img/ (the streamed songs' thumbnails,
// served by the content server only), data/stickers/ (the photo booth's stickers and their strip
// pictures) and data/sounds/cameraSFX.wav. One style: flat shapes,
// thick rounded deep-purple outlines, the palette below, and the mascot Pib (a round
// yellow-green bird with big eyes, a tiny beak and two little feet). The output is the same on
// every run.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Palette and strokes

const QColor PURPLE("#3a2a7a");
const QColor ORANGE("#ff9a3c");
const QColor GREEN("#5cc96b");
const QColor SKY("#8fd3ff");
const QColor YELLOW("#ffd84a");
const QColor PINK("#ff7eb6");
const QColor CREAM("#fffdf5");
// Derived tints, used sparingly.
const QColor PIB_BODY("#c3e05a");                // the mascot: between yellow and green
const QColor SEA("#5cb8f0");                     // deeper sky
const QColor SAND("#ffe9a8");                    // pale yellow
const QColor SOIL("#c9793f");                    // darker orange
const QColor NIGHT("#4b3a96");                   // lighter purple
// QColor::darker(125) divides the brightness by 1.25, so GREEN's value of 201 drops to about 161.
// The initialiser reads GREEN, and globals in one source file are built from top to bottom, so
// this line has to stay below GREEN's definition.
const QColor DARK_GREEN = GREEN.darker(125);
const QColor PALE_SKY("#cdeeff");

// Shared by every drawing helper through outline(). render(), render_sticker() and pib_logo() each
// set it before they draw, and the value stays behind for the next picture. A new entry point must
// set it too, or its outlines take the width of whatever was drawn last.
double g_line = 4.0; // outline width of the picture being drawn

// The width is a multiple of g_line, not a pixel count: scale 0.6 with g_line 4 gives 2.4. It is
// measured in the painter's own units, so a scaled painter thins or thickens the outline along
// with the shape.
QPen outline(double scale = 1.0)
{
    return QPen(PURPLE, g_line * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Fills the path and outlines it in one call. The pen and brush it sets stay on the painter, so
// code that calls drawEllipse() directly afterwards has to choose its own first.
void shape(QPainter& p, const QPainterPath& path, const QColor& fill, double line = 1.0)
{
    p.setBrush(fill);
    // Zero needs its own branch: Qt draws a pen of width 0 as a one-pixel line, so passing it on
    // to outline() would leave a hairline around shapes meant to have none.
    if (line > 0)
        p.setPen(outline(line));
    else
        p.setPen(Qt::NoPen);
    p.drawPath(path);
}

// The two sizes are radii, not the full width and height: ellipse(c, 126, 50) is 252 wide and 100
// high.
QPainterPath ellipse(QPointF c, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(c, rx, ry);
    return path;
}

QPainterPath circle(QPointF c, double r)
{
    return ellipse(c, r, r);
}

// A radius of 0 gives square corners. Several callers use that for full-width bands, and
// vid_rainbow() uses it for the rectangle that cuts its arches.
QPainterPath rounded(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath polygon(const QList<QPointF>& points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // addPolygon() leaves the figure open. Closing it draws the last side and gives the first
    // corner the same rounded join as the others.
    path.closeSubpath();
    return path;
}

// The outline of overlapping parts as one shape.
QPainterPath merged(QPainterPath path)
{
    // With the default odd-even rule, an area covered by two parts counts as outside, so overlaps
    // would become holes. The winding rule keeps them filled before simplified() drops the inner
    // edges.
    path.setFillRule(Qt::WindingFill);
    return path.simplified();
}

// Qt applies these steps to a point in reverse order: move the pivot to the origin, turn, move
// back. As y grows downwards, positive degrees turn clockwise on screen: (10, 0) turned by 90
// about the origin lands on (0, 10), below it.
QPainterPath rotated(const QPainterPath& path, QPointF about, double degrees)
{
    QTransform t;
    t.translate(about.x(), about.y());
    t.rotate(degrees);
    t.translate(-about.x(), -about.y());
    return t.map(path);
}

// Draws an open or closed path as a line only. The brush is switched off because drawPath() would
// otherwise fill an open curve as if its ends were joined, using the colour left by the previous
// shape().
void stroke(QPainter& p, const QPainterPath& path, double line = 1.0, const QColor& colour = PURPLE)
{
    QPen pen = outline(line);
    pen.setColor(colour);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void line(QPainter& p, QPointF a, QPointF b, double width = 1.0, const QColor& colour = PURPLE)
{
    QPainterPath path(a);
    path.lineTo(b);
    stroke(p, path, width, colour);
}

// ---------------------------------------------------------------------------------------------
// Scenery

void background(QPainter& p, const QSizeF& size, const QColor& colour)
{
    // Covers the full picture, so it has to come before anything else in a scene. fillRect() takes
    // the colour directly and leaves the painter's pen and brush alone.
    p.fillRect(QRectF(QPointF(0, 0), size), colour);
}

// A flat band of ground whose top is a gentle curve through the given heights.
void ground(QPainter& p, const QSizeF& size, double left_y, double mid_y, double right_y, const QColor& colour)
{
    // The path runs 10 px past the left, right and bottom edges, which keeps those parts of the
    // outline out of the picture and shows just the curved top.
    QPainterPath path(QPointF(-10, left_y));
    // mid_y is the height of the two control points, and the curve stops short of it. With 140,
    // 118, 140 the middle of the ground lies at 140 * 0.25 + 118 * 0.75 = 123.5, not at 118.
    path.cubicTo(QPointF(size.width() * 0.3, mid_y), QPointF(size.width() * 0.7, mid_y),
                 QPointF(size.width() + 10, right_y));
    path.lineTo(size.width() + 10, size.height() + 10);
    path.lineTo(-10, size.height() + 10);
    path.closeSubpath();
    shape(p, path, colour);
}

// The top point is a control height, so the crest comes a quarter of the height lower: top 70 with
// height 60 peaks at y 85 and has its base at y 130. The base is outlined as well. Scenes hide it
// behind the ground they paint next, or place it below the picture's edge.
void hill(QPainter& p, QPointF top, double half_width, double height, const QColor& colour)
{
    QPainterPath path(QPointF(top.x() - half_width, top.y() + height));
    path.cubicTo(QPointF(top.x() - half_width * 0.6, top.y()), QPointF(top.x() + half_width * 0.6, top.y()),
                 QPointF(top.x() + half_width, top.y() + height));
    path.closeSubpath();
    shape(p, path, colour);
}

// Three puffs on a flat rounded base. The shape reaches from 1.45s left of c to 1.25s right of it,
// and from 0.8s above to 0.6s below, so a cloud of size 20 takes about 54 by 28 px and sits
// slightly left of its point.
QPainterPath cloud_path(QPointF c, double s)
{
    QPainterPath path;
    path.addEllipse(QPointF(c.x() - s * 0.9, c.y() + s * 0.15), s * 0.55, s * 0.45);
    path.addEllipse(QPointF(c.x() - s * 0.2, c.y() - s * 0.2), s * 0.7, s * 0.6);
    path.addEllipse(QPointF(c.x() + s * 0.65, c.y() + s * 0.05), s * 0.6, s * 0.5);
    path.addRoundedRect(QRectF(c.x() - s * 1.35, c.y(), s * 2.55, s * 0.6), s * 0.3, s * 0.3);
    return merged(path);
}

void cloud(QPainter& p, QPointF c, double s, const QColor& colour = CREAM)
{
    shape(p, cloud_path(c, s), colour, 0.8);
}

// r is the radius of the disc alone. The rays start at 1.35r and end at 1.75r, so a sun of radius
// 16 needs 28 px of room on each side.
void sun(QPainter& p, QPointF c, double r)
{
    for (int i = 0; i < 8; ++i) {
        // The 22.5 degree offset places the eight rays between the axes, so none points straight
        // up, down or sideways.
        const double a = qDegreesToRadians(i * 45.0 + 22.5);
        line(p, QPointF(c.x() + std::cos(a) * r * 1.35, c.y() + std::sin(a) * r * 1.35),
             QPointF(c.x() + std::cos(a) * r * 1.75, c.y() + std::sin(a) * r * 1.75), 0.9);
    }
    shape(p, circle(c, r), YELLOW);
    // A little smile.
    QPainterPath smile(QPointF(c.x() - r * 0.4, c.y() + r * 0.15));
    smile.quadTo(QPointF(c.x(), c.y() + r * 0.55), QPointF(c.x() + r * 0.4, c.y() + r * 0.15));
    stroke(p, smile, 0.6);
    // stroke() has just switched the brush off and left an outline pen, so both are set again
    // before the eyes are drawn directly.
    p.setBrush(PURPLE);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(c.x() - r * 0.32, c.y() - r * 0.2), r * 0.09, r * 0.12);
    p.drawEllipse(QPointF(c.x() + r * 0.32, c.y() - r * 0.2), r * 0.09, r * 0.12);
}

// Ten corners, 36 degrees apart, alternate between the outer radius and 0.48 of it, which makes
// five points. The default turn of -90 puts the first corner straight up, because angles start at
// the right and y grows downwards.
QPainterPath star_path(QPointF c, double r, double turn = -90)
{
    QList<QPointF> points;
    for (int i = 0; i < 10; ++i) {
        const double a = qDegreesToRadians(turn + i * 36.0);
        const double radius = i % 2 == 0 ? r : r * 0.48;
        points << QPointF(c.x() + std::cos(a) * radius, c.y() + std::sin(a) * radius);
    }
    return polygon(points);
}

void star(QPainter& p, QPointF c, double r, const QColor& colour = YELLOW, double turn = -90)
{
    shape(p, star_path(c, r, turn), colour, 0.6);
}

// A small twinkle: a four-pointed sparkle without outline.
void twinkle(QPainter& p, QPointF c, double r, const QColor& colour = CREAM)
{
    QPainterPath path(QPointF(c.x(), c.y() - r));
    // Each side uses the centre as its control point, which pulls it inwards: halfway along, the
    // curve is only about 0.35r from the centre, against r at the tips.
    path.quadTo(c, QPointF(c.x() + r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() + r));
    path.quadTo(c, QPointF(c.x() - r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() - r));
    shape(p, path, colour, 0);
}

// Waves: a band whose top is a row of round humps.
void waves(QPainter& p, const QSizeF& size, double top, double hump, const QColor& colour, double phase = 0)
{
    // hump is half the width of one wave: a hump of 16 gives waves 32 px wide. The control point
    // is 0.55 of it above the top line and the curve reaches half of that, so the crests rise 4.4
    // px. Starting one whole wave left of the picture keeps the left edge of the outline out of
    // sight for a phase below two humps.
    QPainterPath path(QPointF(-hump * 2 + phase, top));
    double x = -hump * 2 + phase;
    // x follows the end of the path, and the loop runs on past the right edge, so the closing side
    // falls outside. On a 240 px picture with hump 16 and no phase it stops at x 288. The lineTo()
    // after the loop needs that final x to drop straight down.
    while (x < size.width() + hump * 2) {
        path.quadTo(QPointF(x + hump, top - hump * 0.55), QPointF(x + hump * 2, top));
        x += hump * 2;
    }
    path.lineTo(x, size.height() + 10);
    path.lineTo(-hump * 2 + phase, size.height() + 10);
    path.closeSubpath();
    shape(p, path, colour);
}

// head is the centre of the note's oval and s its scale; the stem rises 2.3s from it. Stems are
// drawn before the ovals, so the ovals cover their lower ends. The colour applies to the ovals,
// while stem, flag and beam stay purple.
void note(QPainter& p, QPointF head, double s, const QColor& colour, bool pair = false)
{
    const double stem = s * 2.3;
    const QPointF top(head.x() + s * 0.55, head.y() - stem);
    // A pair has a second oval 1.9s to the right and 0.5s higher. Both stems have the same length,
    // so the beam joining their tops slopes by the same amount, and it takes the place of the
    // single note's flag.
    if (pair) {
        const QPointF head2(head.x() + s * 1.9, head.y() - s * 0.5);
        const QPointF top2(head2.x() + s * 0.55, head2.y() - stem);
        QPainterPath beam;
        beam.addPolygon(QPolygonF({top, top2, QPointF(top2.x(), top2.y() + s * 0.6), QPointF(top.x(), top.y() + s * 0.6)}));
        beam.closeSubpath();
        line(p, QPointF(head2.x() + s * 0.55, head2.y()), top2, 0.9);
        line(p, QPointF(head.x() + s * 0.55, head.y()), top, 0.9);
        shape(p, beam, PURPLE, 0.6);
        shape(p, rotated(ellipse(head2, s * 0.68, s * 0.5), head2, -22), colour, 0.8);
    } else {
        line(p, QPointF(head.x() + s * 0.55, head.y()), top, 0.9);
        QPainterPath flag(top);
        flag.cubicTo(QPointF(top.x() + s * 0.2, top.y() + s * 0.6), QPointF(top.x() + s * 1.3, top.y() + s * 0.7),
                     QPointF(top.x() + s * 0.9, top.y() + s * 1.6));
        stroke(p, flag, 0.9);
    }
    shape(p, rotated(ellipse(head, s * 0.68, s * 0.5), head, -22), colour, 0.8);
}

// The petals' centres lie at 0.62r and their radius is 0.48r, so the flower reaches 1.1r from c, a
// little more than its nominal size. merged() turns the five circles into one outline before the
// yellow centre goes on top.
void flower(QPainter& p, QPointF c, double r, const QColor& petals)
{
    QPainterPath path;
    for (int i = 0; i < 5; ++i) {
        const double a = qDegreesToRadians(i * 72.0 - 90);
        path.addEllipse(QPointF(c.x() + std::cos(a) * r * 0.62, c.y() + std::sin(a) * r * 0.62), r * 0.48, r * 0.48);
    }
    shape(p, merged(path), petals, 0.6);
    shape(p, circle(c, r * 0.38), YELLOW, 0.6);
}

// ---------------------------------------------------------------------------------------------
// Pib, the mascot

struct Pose {
    // Callers fill this struct by position, as in Pose{0.8, 0, false, true, -6}, so the order of
    // the fields is part of its use: a field inserted in the middle would shift the values after
    // it.
    double look_x = 0;   // pupils: -1 left .. 1 right
    double look_y = 0;   // -1 up .. 1 down
    // Takes the place of the open eyes, so look_x and look_y have no effect while it is set.
    bool asleep = false;
    bool wings_up = false;
    double tilt = 0;     // degrees
    // Switched off where Pib sits in or lies on something: the boat, the rocket's window, the
    // train's cab, the bass drum and the bedtime cloud.
    bool feet = true;
};

// c is the centre of the round body and r its radius. The tuft reaches about 1.32r above c and the
// feet 1.11r below, so to stand Pib on a line at height y, put c at about y - 1.1r. Parts are
// painted from back to front, and each measure is a share of r.
void pib(QPainter& p, QPointF c, double r, const Pose& pose = {})
{
    // The matching restore() puts back the caller's transform, pen and brush. It also lets Pib be
    // drawn inside a system that is already turned, as rocket() does.
    p.save();
    p.translate(c);
    p.rotate(pose.tilt);
    const QPointF o(0, 0);

    // Feet behind the body.
    if (pose.feet) {
        // The factor -1 or 1 mirrors each offset, so one set of numbers serves both sides. The
        // same loop form returns for the wings and the eyes.
        for (int side : {-1, 1}) {
            const QPointF foot(side * r * 0.38, r * 0.98);
            QPainterPath toes;
            toes.addEllipse(QPointF(foot.x() - r * 0.13, foot.y()), r * 0.14, r * 0.1);
            toes.addEllipse(QPointF(foot.x() + r * 0.13, foot.y()), r * 0.14, r * 0.1);
            toes.addEllipse(QPointF(foot.x(), foot.y() + r * 0.02), r * 0.14, r * 0.11);
            shape(p, merged(toes), ORANGE, 0.75);
        }
    }
    // Tuft: three little feathers on the crown.
    for (int i = -1; i <= 1; ++i) {
        // Each feather's root lies inside the body circle, about 0.9r from the centre at the
        // sides, and the body painted afterwards hides it. Turning about the root by -28, 0 and 28
        // degrees spreads the tips into a fan.
        const QPointF base(i * r * 0.18, -r * 0.88);
        QPainterPath feather = ellipse(QPointF(base.x(), base.y() - r * 0.2), r * 0.1, r * 0.24);
        shape(p, rotated(feather, base, i * 28.0), i == 0 ? ORANGE : PIB_BODY, 0.75);
    }
    // Body.
    shape(p, circle(o, r), PIB_BODY);
    // Belly.
    shape(p, ellipse(QPointF(0, r * 0.42), r * 0.56, r * 0.42), CREAM.darker(103), 0);
    // Wings.
    for (int side : {-1, 1}) {
        // side mirrors both the offset and the angle. Painted after the body, the wings lie over
        // its rim. When lowered, they turn about a point just above the root, which swings their
        // lower ends away from the body.
        const QPointF root(side * r * 0.88, r * 0.15);
        QPainterPath wing = ellipse(QPointF(root.x() + side * r * 0.1, root.y()), r * 0.16, r * 0.3);
        const double angle = pose.wings_up ? side * 35.0 : side * -20.0;
        const QPointF pivot(root.x(), root.y() - r * 0.1);
        QPainterPath turned = rotated(wing, pivot, angle);
        if (pose.wings_up)
            turned = rotated(ellipse(QPointF(root.x() + side * r * 0.16, root.y() - r * 0.3), r * 0.15, r * 0.3),
                             QPointF(root.x(), root.y() - r * 0.1), side * 40.0);
        shape(p, turned, PIB_BODY.darker(110), 0.8);
    }
    // Cheeks.
    p.setPen(Qt::NoPen);
    // An alpha of 170 out of 255 lets a third of the body colour show through, which keeps the
    // cheeks softer than solid pink.
    p.setBrush(QColor(PINK.red(), PINK.green(), PINK.blue(), 170));
    p.drawEllipse(QPointF(-r * 0.58, r * 0.12), r * 0.14, r * 0.09);
    p.drawEllipse(QPointF(r * 0.58, r * 0.12), r * 0.14, r * 0.09);
    // Eyes.
    for (int side : {-1, 1}) {
        const QPointF eye(side * r * 0.32, -r * 0.2);
        // A closed eye is a single line sagging downwards. The continue skips the white, the pupil
        // and the highlight.
        if (pose.asleep) {
            QPainterPath lid(QPointF(eye.x() - r * 0.2, eye.y()));
            lid.quadTo(QPointF(eye.x(), eye.y() + r * 0.2), QPointF(eye.x() + r * 0.2, eye.y()));
            stroke(p, lid, 0.85);
            continue;
        }
        shape(p, ellipse(eye, r * 0.25, r * 0.3), CREAM, 0.8);
        // The pupil rests 0.04r below the middle of the eye and moves by small shares of r. At
        // look_x 1 its edge comes to 0.08r + 0.14r = 0.22r, just inside the white's 0.25r. Nothing
        // clamps the pose, so larger values push the pupil over the rim.
        const QPointF pupil(eye.x() + pose.look_x * r * 0.08, eye.y() + r * 0.04 + pose.look_y * r * 0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(PURPLE);
        p.drawEllipse(pupil, r * 0.14, r * 0.17);
        p.setBrush(CREAM);
        p.drawEllipse(QPointF(pupil.x() + r * 0.05, pupil.y() - r * 0.07), r * 0.055, r * 0.055);
    }
    // Beak.
    QPainterPath beak = polygon({QPointF(-r * 0.13, r * 0.02), QPointF(r * 0.13, r * 0.02), QPointF(0, r * 0.22)});
    shape(p, beak, ORANGE, 0.7);
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Things

void umbrella(QPainter& p, QPointF top, double r, const QColor& colour)
{
    // The stick comes first, so the canopy hides its upper part. The canopy's curve peaks almost
    // exactly at top, and the short spike drawn at the end rises 0.2r above it.
    line(p, QPointF(top.x(), top.y()), QPointF(top.x(), top.y() + r * 1.55), 0.9);
    QPainterPath hook(QPointF(top.x(), top.y() + r * 1.55));
    hook.quadTo(QPointF(top.x(), top.y() + r * 1.8), QPointF(top.x() - r * 0.2, top.y() + r * 1.7));
    stroke(p, hook, 0.9);
    QPainterPath canopy(QPointF(top.x() - r, top.y() + r * 0.55));
    canopy.cubicTo(QPointF(top.x() - r, top.y() - r * 0.2), QPointF(top.x() + r, top.y() - r * 0.2),
                   QPointF(top.x() + r, top.y() + r * 0.55));
    // The canopy's curve ended at the right-hand rim, so the four scallops run from right to left.
    // For i = 3, x0 is the right rim itself; for i = 0 the curve ends at top.x() - r, where the
    // path began.
    for (int i = 3; i >= 0; --i) {
        const double x0 = top.x() - r + (i + 1) * r * 0.5;
        canopy.quadTo(QPointF(x0 - r * 0.25, top.y() + r * 0.3), QPointF(x0 - r * 0.5, top.y() + r * 0.55));
    }
    canopy.closeSubpath();
    shape(p, canopy, colour);
    line(p, QPointF(top.x(), top.y() + r * 0.05), QPointF(top.x(), top.y() - r * 0.2), 0.9);
}

// c is inside the round lower part: the drop reaches 1.4s above it and 0.7s below. The second
// curve repeats the first with x mirrored and in the opposite direction, which closes the outline
// at the tip.
void raindrop(QPainter& p, QPointF c, double s)
{
    QPainterPath drop(QPointF(c.x(), c.y() - s * 1.4));
    drop.cubicTo(QPointF(c.x() + s * 0.3, c.y() - s * 0.6), QPointF(c.x() + s, c.y()), QPointF(c.x(), c.y() + s * 0.7));
    drop.cubicTo(QPointF(c.x() - s, c.y()), QPointF(c.x() - s * 0.3, c.y() - s * 0.6), QPointF(c.x(), c.y() - s * 1.4));
    shape(p, drop, SEA, 0.6);
}

// Lines without an outline, in cream, so the flake needs a darker ground behind it to be seen.
void snowflake(QPainter& p, QPointF c, double r)
{
    QPainterPath path;
    for (int i = 0; i < 6; ++i) {
        const double a = qDegreesToRadians(i * 60.0);
        const QPointF tip(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r);
        path.moveTo(c);
        path.lineTo(tip);
        // The side twigs branch off at 0.55r and lean 40 degrees from their arm. With a length of
        // 0.35r they end about 0.82r from the centre, which leaves the arm's tip standing clear.
        const QPointF mid(c.x() + std::cos(a) * r * 0.55, c.y() + std::sin(a) * r * 0.55);
        for (int k : {-1, 1}) {
            const double b = a + k * qDegreesToRadians(40.0);
            path.moveTo(mid);
            path.lineTo(mid.x() + std::cos(b) * r * 0.35, mid.y() + std::sin(b) * r * 0.35);
        }
    }
    stroke(p, path, 0.55, CREAM);
}

// Drawn facing right, with the nose s from c and the tail reaching 1.45s behind it. Mirroring
// takes place around c, so the fish turns on the spot: at x 178 with size 13, facing left, it
// covers about 165 to 197.
void fish(QPainter& p, QPointF c, double s, const QColor& colour, bool facing_left = false)
{
    p.save();
    p.translate(c);
    if (facing_left)
        p.scale(-1, 1);
    // The tail's point lies inside the body oval, and the body painted next covers the joint.
    QPainterPath tail = polygon({QPointF(-s * 0.8, 0), QPointF(-s * 1.45, -s * 0.5), QPointF(-s * 1.45, s * 0.5)});
    shape(p, tail, colour, 0.75);
    shape(p, ellipse(QPointF(0, 0), s, s * 0.62), colour, 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(CREAM);
    p.drawEllipse(QPointF(s * 0.45, -s * 0.12), s * 0.2, s * 0.2);
    p.setBrush(PURPLE);
    p.drawEllipse(QPointF(s * 0.5, -s * 0.12), s * 0.1, s * 0.1);
    QPainterPath smile(QPointF(s * 0.55, s * 0.2));
    smile.quadTo(QPointF(s * 0.72, s * 0.28), QPointF(s * 0.85, s * 0.12));
    stroke(p, smile, 0.5);
    p.restore();
}

// The mast's foot is at c.y(), slightly below the hull's upper edge at c.y() - 0.05s, so the hull
// has to be painted afterwards to cover it.
void boat_rig(QPainter& p, QPointF c, double s, const QColor& sail)
{
    line(p, QPointF(c.x(), c.y()), QPointF(c.x(), c.y() - s * 1.6), 0.9);
    shape(p, polygon({QPointF(c.x() + s * 0.08, c.y() - s * 1.55), QPointF(c.x() + s * 0.95, c.y() - s * 0.2),
                      QPointF(c.x() + s * 0.08, c.y() - s * 0.2)}),
          sail, 0.8);
    shape(p, polygon({QPointF(c.x() - s * 0.08, c.y() - s * 1.3), QPointF(c.x() - s * 0.7, c.y() - s * 0.2),
                      QPointF(c.x() - s * 0.08, c.y() - s * 0.2)}),
          CREAM, 0.8);
}

// hull_only: redraws the hull in front of a passenger.
void boat(QPainter& p, QPointF c, double s, const QColor& hull, const QColor& sail, bool hull_only = false)
{
    // A passenger is drawn between two calls: the whole boat, then the passenger, then the hull
    // alone. Both calls need the same centre, size and hull colour so that the second hull lands
    // exactly on the first; the sail colour is ignored in the second.
    if (!hull_only)
        boat_rig(p, c, s, sail);
    QPainterPath body(QPointF(c.x() - s * 1.2, c.y() - s * 0.05));
    body.lineTo(c.x() + s * 1.2, c.y() - s * 0.05);
    body.quadTo(QPointF(c.x() + s * 0.9, c.y() + s * 0.55), QPointF(c.x() + s * 0.6, c.y() + s * 0.55));
    body.lineTo(c.x() - s * 0.6, c.y() + s * 0.55);
    body.quadTo(QPointF(c.x() - s * 0.9, c.y() + s * 0.55), QPointF(c.x() - s * 1.2, c.y() - s * 0.05));
    shape(p, body, hull);
}

// c is the centre of the balloon, and the string hangs to 2.9r below it: at y 44 with radius 20 it
// ends at y 102. String and knot are painted first, so the balloon overlaps the knot's tip.
void balloon(QPainter& p, QPointF c, double r, const QColor& colour)
{
    QPainterPath string(QPointF(c.x(), c.y() + r * 1.2));
    string.cubicTo(QPointF(c.x() - r * 0.4, c.y() + r * 1.8), QPointF(c.x() + r * 0.4, c.y() + r * 2.2),
                   QPointF(c.x(), c.y() + r * 2.9));
    stroke(p, string, 0.6);
    shape(p, polygon({QPointF(c.x(), c.y() + r * 1.05), QPointF(c.x() - r * 0.18, c.y() + r * 1.3),
                      QPointF(c.x() + r * 0.18, c.y() + r * 1.3)}),
          colour, 0.6);
    shape(p, ellipse(c, r * 0.85, r * 1.08), colour);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 140));
    p.drawEllipse(QPointF(c.x() - r * 0.35, c.y() - r * 0.45), r * 0.15, r * 0.25);
}

// Drawn upright around the origin and then turned clockwise by angle degrees, so 30 leans it to
// the right. The nose is 1.3s from c. Flame and fins come before the body, which covers their
// inner edges.
void rocket(QPainter& p, QPointF c, double s, double angle)
{
    p.save();
    p.translate(c);
    p.rotate(angle);
    // Flame.
    QPainterPath flame(QPointF(-s * 0.32, s * 1.05));
    flame.quadTo(QPointF(0, s * 2.1), QPointF(s * 0.32, s * 1.05));
    flame.closeSubpath();
    shape(p, flame, ORANGE, 0.7);
    shape(p, ellipse(QPointF(0, s * 1.25), s * 0.14, s * 0.3), YELLOW, 0);
    // Fins.
    for (int side : {-1, 1}) {
        shape(p, polygon({QPointF(side * s * 0.38, s * 0.25), QPointF(side * s * 0.85, s * 1.05),
                          QPointF(side * s * 0.3, s * 0.95)}),
              PINK, 0.8);
    }
    // Body.
    QPainterPath body(QPointF(0, -s * 1.3));
    body.cubicTo(QPointF(s * 0.6, -s * 0.9), QPointF(s * 0.5, s * 0.6), QPointF(s * 0.38, s * 1.05));
    body.lineTo(-s * 0.38, s * 1.05);
    body.cubicTo(QPointF(-s * 0.5, s * 0.6), QPointF(-s * 0.6, -s * 0.9), QPointF(0, -s * 1.3));
    shape(p, body, CREAM);
    QPainterPath nose(QPointF(0, -s * 1.3));
    nose.cubicTo(QPointF(s * 0.35, -s * 1.05), QPointF(s * 0.45, -s * 0.85), QPointF(s * 0.47, -s * 0.7));
    nose.quadTo(QPointF(0, -s * 0.6), QPointF(-s * 0.47, -s * 0.7));
    nose.cubicTo(QPointF(-s * 0.45, -s * 0.85), QPointF(-s * 0.35, -s * 1.05), QPointF(0, -s * 1.3));
    shape(p, nose, PINK, 0.8);
    // Window with Pib inside.
    shape(p, circle(QPointF(0, -s * 0.1), s * 0.34), SKY, 0.9);
    // Pib's tuft, the highest part, ends about 0.32s above the rocket's centre and the window at
    // 0.44s, so the figure fits inside the glass without a clip. It leans with the rocket because
    // pib() works within the turned painter.
    pib(p, QPointF(0, -s * 0.06), s * 0.2, Pose{0, 0, false, false, 0, false});
    stroke(p, circle(QPointF(0, -s * 0.1), s * 0.34), 0.9);
    p.restore();
}

// The crescent is the disc minus a slightly smaller circle set towards the upper right. What
// remains is thickest at the lower left, about 0.75r: 21 px for a moon of radius 28. The craters
// belong to the full moon; two of the three have their centres inside the crescent's bite.
void moon(QPainter& p, QPointF c, double r, bool crescent)
{
    QPainterPath path = circle(c, r);
    if (crescent)
        path = path.subtracted(circle(QPointF(c.x() + r * 0.55, c.y() - r * 0.25), r * 0.85));
    shape(p, path, YELLOW.lighter(110));
    if (!crescent) {
        p.setPen(Qt::NoPen);
        p.setBrush(YELLOW.darker(112));
        p.drawEllipse(QPointF(c.x() - r * 0.35, c.y() - r * 0.3), r * 0.18, r * 0.16);
        p.drawEllipse(QPointF(c.x() + r * 0.3, c.y() + r * 0.35), r * 0.24, r * 0.2);
        p.drawEllipse(QPointF(c.x() + r * 0.4, c.y() - r * 0.35), r * 0.1, r * 0.1);
    }
}

// Big outlined text, centred on c (Andika carries Welsh letters and reads well for children).
void label(QPainter& p, QPointF c, double px, const QString& text, const QColor& fill, double line = 0.8)
{
    // The numbers in vid_counting() and the Zs in vid_bedtime() are drawn with this family. Qt
    // quietly substitutes another one when it is not installed, so the machine that runs the tool
    // needs Andika to get the same letters.
    QFont font(QStringLiteral("Andika"));
    font.setPixelSize(int(px));
    font.setBold(true);
    QPainterPath path;
    path.addText(0, 0, font, text);
    // addText() places the text by its baseline, so the path is moved by the box around the actual
    // glyphs. This centres a digit by what is visible, without the empty space a font reserves
    // above and below.
    const QRectF box = path.boundingRect();
    path.translate(c.x() - box.center().x(), c.y() - box.center().y());
    shape(p, path, fill, line);
}

// The spine that marks a book cover.
void book_spine(QPainter& p, const QSizeF& size)
{
    // Covers the left 21 px: 16 of spine and a 5 px pale strip beside it. The story scenes call
    // this last, so whatever they drew there ends up under the spine.
    p.setPen(Qt::NoPen);
    p.setBrush(PURPLE);
    p.drawRect(QRectF(0, 0, 16, size.height()));
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRect(QRectF(16, 0, 5, size.height()));
    p.setBrush(CREAM);
    for (double y : {30.0, size.height() - 30})
        p.drawRoundedRect(QRectF(4, y - 2, 8, 4), 2, 2);
}

// ---------------------------------------------------------------------------------------------
// Pictures

using Drawing = std::function<void(QPainter&, const QSizeF&)>;

// Produces one finished opaque picture: a cream base, the scene, then the frame. The callback
// receives the size in pixels and must hand the painter back without a leftover transform or clip,
// because the frame is drawn with the same painter.
QImage render(const QSize& size, const Drawing& draw)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is painted on it.
    image.fill(CREAM);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Set before the callback runs, since the helpers read it. The 640 px banners and splash get
    // outlines of 5 px, the 240 px thumbnails 4 px.
    g_line = size.width() > 400 ? 5.0 : 4.0;
    draw(p, QSizeF(size));
    // A thin frame keeps the picture's edge crisp on any background.
    p.setBrush(Qt::NoBrush);
    // A 4 px pen is centred on its line, so insetting the rectangle by 2 puts the frame exactly on
    // the outer 4 pixels of each side. It comes last to cover scene parts that run off the edge.
    p.setPen(QPen(PURPLE, 4));
    p.drawRect(QRectF(2, 2, size.width() - 4, size.height() - 4));
    return image;
}

// Most coordinates in the thumbnail scenes are plain pixels for the 240x180 size that main()
// passes. The background, ground and waves follow the size they are given, but the figures do not,
// so another size would need new positions.
void img_default(QPainter& p, const QSizeF& s)
{
    background(p, s, PALE_SKY);
    for (int i = 0; i < 6; ++i)
        twinkle(p, QPointF(30 + i * 38, i % 2 ? 28 : 48), 6, CREAM);
    cloud(p, QPointF(50, 45), 18);
    cloud(p, QPointF(195, 38), 14);
    ground(p, s, 140, 118, 140, GREEN);
    flower(p, QPointF(38, 150), 9, PINK);
    flower(p, QPointF(205, 152), 9, ORANGE);
    pib(p, QPointF(120, 102), 36, Pose{0, -0.2});
}

void vid_default(QPainter& p, const QSizeF& s)
{
    background(p, s, PINK.lighter(125));
    // Multiplying by 53 and taking the remainder scatters the heights while staying the same on
    // each run: the twinkles land at y 15, 68, 121, 24, 77, 130 and 33. Other scenes use the same
    // trick with other numbers.
    for (int i = 0; i < 7; ++i)
        twinkle(p, QPointF(20 + i * 34, (i * 53) % 150 + 15), 5, CREAM);
    ground(p, s, 160, 150, 160, GREEN);
    // Play button.
    shape(p, circle(QPointF(120, 86), 48), ORANGE);
    // The triangle spans x 104 to 146, which looks shifted within a button centred on 120. Its
    // centre of area is at (104 + 104 + 146) / 3 = 118, so by weight it sits near the middle.
    QPainterPath tri = polygon({QPointF(104, 60), QPointF(104, 112), QPointF(146, 86)});
    shape(p, tri, CREAM, 0.9);
    pib(p, QPointF(196, 134), 22, Pose{-1, -0.5, false, true, -10});
    note(p, QPointF(36, 78), 9, YELLOW);
}

void game_pond(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY);
    cloud(p, QPointF(200, 26), 13);
    ground(p, s, 70, 62, 70, GREEN);
    shape(p, ellipse(QPointF(120, 124), 126, 50), SEA);
    // Ripples.
    for (const auto& [c, w] : {std::pair{QPointF(60, 110), 22.0}, std::pair{QPointF(180, 150), 18.0}}) {
        QPainterPath r(QPointF(c.x() - w, c.y()));
        r.quadTo(QPointF(c.x(), c.y() + 6), QPointF(c.x() + w, c.y()));
        stroke(p, r, 0.6, CREAM);
    }
    // Lily pads: a circle with a notch.
    auto pad = [&p](QPointF c, double r, double turn) {
        // The notch is a wedge from the pad's centre to 1.3r, past the rim, so subtracting it cuts
        // the edge cleanly. The cut is made facing right, and turn then rotates the whole pad to
        // point it elsewhere.
        QPainterPath notch = polygon({c, QPointF(c.x() + r * 1.3, c.y() - r * 0.35), QPointF(c.x() + r * 1.3, c.y() + r * 0.35)});
        shape(p, rotated(ellipse(c, r, r * 0.55).subtracted(notch), c, turn), GREEN);
    };
    pad(QPointF(52, 140), 26, 200);
    pad(QPointF(192, 112), 22, 20);
    pad(QPointF(122, 150), 34, -10);
    flower(p, QPointF(196, 106), 8, PINK);
    // Stands on the third pad: the feet end about 29 px below the centre, at y 153, and that pad
    // is centred on y 150. The two positions have to move together.
    pib(p, QPointF(122, 124), 26, Pose{0.6, -0.6, false, true});
    note(p, QPointF(40, 72), 9, YELLOW);
    note(p, QPointF(66, 46), 8, PINK, true);
    note(p, QPointF(150, 58), 9, ORANGE);
}

void band_composer(QPainter& p, const QSizeF& s)
{
    background(p, s, YELLOW.lighter(115));
    // A step board: four rows of pads, some lit.
    shape(p, rounded(QRectF(88, 70, 138, 92), 12), NIGHT);
    const QColor rows[] = {PINK, ORANGE, GREEN, SKY};
    // One row per colour and one column per step. A 1 keeps the row's colour and gets a thicker
    // outline, while a 0 darkens the colour. The table's size has to match the loops: four rows of
    // six.
    const int lit[4][6] = {{1, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1}, {1, 0, 1, 0, 1, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            // The last pad ends at x 98 + 5 * 20.5 + 15 = 215.5 and y 79 + 3 * 20 + 14 = 153,
            // which leaves a margin inside the board's edges at 226 and 162.
            const QRectF pad(98 + c * 20.5, 79 + r * 20, 15, 14);
            QColor fill = lit[r][c] ? rows[r] : rows[r].darker(150);
            shape(p, rounded(pad, 4), fill, lit[r][c] ? 0.55 : 0.35);
        }
    // A staff of notes across the top.
    for (int i = 0; i < 5; ++i)
        line(p, QPointF(14, 18 + i * 8), QPointF(226, 18 + i * 8), 0.35);
    note(p, QPointF(60, 42), 7, PINK);
    note(p, QPointF(104, 34), 7, GREEN, true);
    note(p, QPointF(176, 26), 7, ORANGE);
    // Pib conducting.
    pib(p, QPointF(48, 128), 30, Pose{0.8, 0, false, true, -6});
    line(p, QPointF(80, 92), QPointF(100, 60), 0.8);
    shape(p, circle(QPointF(100, 60), 4), CREAM, 0.5);
}

void game_wack_weed(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY);
    sun(p, QPointF(204, 34), 16);
    ground(p, s, 80, 76, 84, GREEN);
    shape(p, rounded(QRectF(-10, 100, s.width() + 20, 100), 0), SOIL);
    // Weeds: spiky green heads with silly faces, popping out of holes.
    auto weed = [&p](QPointF base, double h) {
        shape(p, ellipse(QPointF(base.x(), base.y() + 2), 24, 8), SOIL.darker(150), 0.7);
        QPainterPath stem(QPointF(base.x(), base.y()));
        stem.lineTo(base.x(), base.y() - h * 0.6);
        // Stroking the same line twice gives it an outline: 5.6 px of purple under 2.8 px of green
        // leaves a purple rim of 1.4 px on each side. The order matters, as the wide stroke would
        // bury the narrow one.
        stroke(p, stem, 1.4, PURPLE);
        stroke(p, stem, 0.7, DARK_GREEN);
        QList<QPointF> spikes;
        const QPointF c(base.x(), base.y() - h);
        // Fourteen corners alternate between radius 20 and 14, which gives seven spikes. The count
        // has to be even, or two corners of the same kind would meet where the ring closes.
        for (int i = 0; i < 14; ++i) {
            const double a = qDegreesToRadians(i * (360.0 / 14));
            const double rr = i % 2 ? 14.0 : 20.0;
            spikes << QPointF(c.x() + std::cos(a) * rr, c.y() + std::sin(a) * rr * 0.9);
        }
        shape(p, polygon(spikes), GREEN);
        p.setPen(Qt::NoPen);
        p.setBrush(CREAM);
        p.drawEllipse(QPointF(c.x() - 5, c.y() - 2), 4.5, 5);
        p.drawEllipse(QPointF(c.x() + 5, c.y() - 2), 4.5, 5);
        p.setBrush(PURPLE);
        p.drawEllipse(QPointF(c.x() - 4, c.y() - 1), 2.2, 2.6);
        p.drawEllipse(QPointF(c.x() + 6, c.y() - 1), 2.2, 2.6);
        QPainterPath tongue(QPointF(c.x() - 4, c.y() + 6));
        tongue.quadTo(QPointF(c.x(), c.y() + 12), QPointF(c.x() + 4, c.y() + 6));
        shape(p, tongue, PINK, 0.45);
    };
    weed(QPointF(44, 132), 36);
    weed(QPointF(124, 150), 30);
    weed(QPointF(200, 128), 40);
    // The mallet, swinging down.
    p.save();
    // The mallet is described upright around the point where head meets handle. The turn of -35
    // degrees is anticlockwise, so the head leans left and the end of the handle comes to about
    // (187, 112).
    p.translate(150, 60);
    p.rotate(-35);
    shape(p, rounded(QRectF(-5, -6, 10, 70), 5), ORANGE);
    shape(p, rounded(QRectF(-26, -26, 52, 26), 10), PINK);
    shape(p, rounded(QRectF(-30, -28, 10, 30), 5), PINK.darker(115), 0.8);
    shape(p, rounded(QRectF(20, -28, 10, 30), 5), PINK.darker(115), 0.8);
    p.restore();
    // Swoosh lines.
    for (int i = 0; i < 3; ++i) {
        QPainterPath arc(QPointF(96 + i * 6, 34 + i * 10));
        arc.quadTo(QPointF(100 + i * 8, 60 + i * 8), QPointF(118 + i * 6, 78 + i * 6));
        stroke(p, arc, 0.45, CREAM);
    }
    pib(p, QPointF(28, 60), 18, Pose{1, 0.5});
}

// Six slices of 60 degrees, one for each entry in bands. The slices have thin outlines; the
// full-width rim is stroked over them afterwards, and the small cap hides the point where they
// meet.
void beach_ball(QPainter& p, QPointF c, double r, double turn)
{
    const QColor bands[] = {ORANGE, CREAM, SKY, YELLOW, PINK, CREAM};
    p.save();
    p.translate(c);
    p.rotate(turn);
    for (int i = 0; i < 6; ++i) {
        QPainterPath slice(QPointF(0, 0));
        // arcTo() counts angles anticlockwise from the right, so slice 0 fills the upper right
        // before the turn is applied. It also draws the line from the centre to the arc's start,
        // and closeSubpath() adds the line back.
        slice.arcTo(QRectF(-r, -r, r * 2, r * 2), i * 60.0, 60.0);
        slice.closeSubpath();
        shape(p, slice, bands[i], 0.6);
    }
    shape(p, circle(QPointF(0, 0), r * 0.2), CREAM, 0.6);
    stroke(p, circle(QPointF(0, 0), r));
    p.restore();
    // The highlight is drawn after restore(), outside the ball's rotation. It therefore stays at
    // the upper left whatever the value of turn.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(c.x() - r * 0.45, c.y() - r * 0.5), r * 0.18, r * 0.12);
}

void game_ball(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY);
    sun(p, QPointF(40, 34), 16);
    cloud(p, QPointF(180, 30), 15);
    waves(p, s, 92, 14, SEA);
    ground(p, s, 126, 112, 126, SAND);
    // A bucket on the sand.
    shape(p, polygon({QPointF(184, 128), QPointF(216, 128), QPointF(211, 160), QPointF(189, 160)}), PINK);
    QPainterPath handle(QPointF(186, 130));
    handle.quadTo(QPointF(200, 108), QPointF(214, 130));
    stroke(p, handle, 0.7);
    // Shadow, then the ball.
    p.setPen(Qt::NoPen);
    p.setBrush(SAND.darker(118));
    // The ball below is centred on y 122 with radius 38, so it touches down at y 160. The flat
    // shadow is centred 2 px lower and is painted first, so it shows from under the ball.
    p.drawEllipse(QPointF(104, 162), 38, 7);
    beach_ball(p, QPointF(104, 122), 38, 12);
    pib(p, QPointF(44, 140), 20, Pose{1, -0.3, false, true});
}

void game_drumkit(QPainter& p, const QSizeF& s)
{
    background(p, s, ORANGE.lighter(135));
    for (int i = 0; i < 5; ++i)
        star(p, QPointF(22 + i * 48, i % 2 ? 22 : 36), 7, CREAM, -90 + i * 10);
    shape(p, rounded(QRectF(-10, 150, s.width() + 20, 40), 0), PINK.darker(110));
    // Cymbal on its stand.
    line(p, QPointF(200, 60), QPointF(200, 158), 0.8);
    line(p, QPointF(200, 158), QPointF(186, 168), 0.8);
    line(p, QPointF(200, 158), QPointF(214, 168), 0.8);
    shape(p, rotated(ellipse(QPointF(200, 58), 32, 7), QPointF(200, 58), -12), YELLOW);
    // Toms.
    auto drum = [&p](QPointF top, double rx, double h, const QColor& shell) {
        QPainterPath body(QPointF(top.x() - rx, top.y()));
        body.lineTo(top.x() - rx, top.y() + h);
        // Starting at 180 degrees and sweeping 180 anticlockwise follows the lower half of the
        // oval from left to right, so the shell gets a rounded bottom. The straight top edge that
        // closes the path is covered by the drumhead painted next.
        body.arcTo(QRectF(top.x() - rx, top.y() + h - rx * 0.3, rx * 2, rx * 0.6), 180, 180);
        body.lineTo(top.x() + rx, top.y());
        body.closeSubpath();
        shape(p, body, shell);
        shape(p, ellipse(top, rx, rx * 0.3), CREAM);
    };
    drum(QPointF(82, 70), 24, 22, SKY);
    drum(QPointF(150, 68), 26, 24, GREEN);
    drum(QPointF(46, 116), 24, 22, YELLOW);
    // Bass drum in front.
    shape(p, circle(QPointF(118, 128), 38), PINK);
    shape(p, circle(QPointF(118, 128), 27), CREAM, 0.8);
    pib(p, QPointF(118, 128), 15, Pose{0, 0, false, false, 0, false});
    // Sticks.
    line(p, QPointF(60, 40), QPointF(86, 66), 1.1);
    line(p, QPointF(176, 36), QPointF(154, 64), 1.1);
    note(p, QPointF(26, 70), 7, PINK);
    note(p, QPointF(214, 104), 7, GREEN);
}

void vid_rainbow(QPainter& p, const QSizeF& s)
{
    background(p, s, PALE_SKY);
    const QColor arcs[] = {PINK, ORANGE, YELLOW, GREEN, SKY};
    for (int i = 0; i < 5; ++i) {
        // Each arch is 13 px wide and starts where the last one ended: outer radii 100, 87, 74, 61
        // and 48. Subtracting the inner circle leaves a ring, and the rectangle ending at y 150
        // keeps its upper half.
        const double r = 100 - i * 13;
        QPainterPath band;
        band.addEllipse(QPointF(120, 150), r, r);
        band = band.subtracted(circle(QPointF(120, 150), r - 13));
        band = band.intersected(rounded(QRectF(0, 0, 240, 150), 0));
        shape(p, band, arcs[i], 0.6);
    }
    cloud(p, QPointF(34, 140), 20);
    cloud(p, QPointF(210, 140), 20);
    ground(p, s, 160, 150, 160, GREEN);
    pib(p, QPointF(120, 128), 24, Pose{0, -1, false, true});
}

void vid_rain(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY.darker(108));
    cloud(p, QPointF(60, 34), 24, CREAM.darker(108));
    cloud(p, QPointF(178, 28), 22, CREAM.darker(108));
    for (int i = 0; i < 9; ++i)
        raindrop(p, QPointF(20 + i * 26, 80 + (i * 37) % 50), 5);
    ground(p, s, 150, 140, 152, GREEN);
    // Puddle.
    shape(p, ellipse(QPointF(170, 162), 40, 8), SEA, 0.7);
    // The stick runs down to y 84 + 38 * 1.55, about 143, beside Pib's right-hand wing. Painting
    // Pib afterwards puts the wing in front of it, so the umbrella appears to be held.
    umbrella(p, QPointF(130, 84), 38, PINK);
    pib(p, QPointF(108, 140), 22, Pose{0.5, -0.5});
    flower(p, QPointF(28, 156), 8, YELLOW);
}

// c is the middle of the wool, and the sheep faces right. The legs come first so that the wool
// hides their upper ends, and the head comes after it to overlap the front.
void sheep(QPainter& p, QPointF c, double s)
{
    for (int side : {-1, 1})
        shape(p, rounded(QRectF(c.x() + side * s * 0.45 - s * 0.1, c.y() + s * 0.4, s * 0.2, s * 0.55), s * 0.1), PURPLE, 0);
    QPainterPath wool;
    for (int i = 0; i < 8; ++i) {
        const double a = qDegreesToRadians(i * 45.0);
        wool.addEllipse(QPointF(c.x() + std::cos(a) * s * 0.55, c.y() + std::sin(a) * s * 0.35), s * 0.32, s * 0.32);
    }
    // The ring of puffs leaves a gap at the centre: the nearest puffs are 0.35s away and only
    // 0.32s in radius. This oval fills it, as merged() would otherwise keep a small hole there.
    wool.addEllipse(c, s * 0.6, s * 0.4);
    shape(p, merged(wool), CREAM);
    const QPointF head(c.x() + s * 0.75, c.y() - s * 0.2);
    shape(p, ellipse(head, s * 0.3, s * 0.36), NIGHT, 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(CREAM);
    p.drawEllipse(QPointF(head.x() - s * 0.1, head.y() - s * 0.05), s * 0.08, s * 0.09);
    p.drawEllipse(QPointF(head.x() + s * 0.12, head.y() - s * 0.05), s * 0.08, s * 0.09);
    p.setBrush(PURPLE);
    p.drawEllipse(QPointF(head.x() - s * 0.08, head.y() - s * 0.03), s * 0.04, s * 0.05);
    p.drawEllipse(QPointF(head.x() + s * 0.14, head.y() - s * 0.03), s * 0.04, s * 0.05);
}

void pig(QPainter& p, QPointF c, double s)
{
    // The ears go behind the head, so the circle painted next covers their inner corners.
    for (int side : {-1, 1}) {
        shape(p, polygon({QPointF(c.x() + side * s * 0.35, c.y() - s * 0.55), QPointF(c.x() + side * s * 0.75, c.y() - s * 0.85),
                          QPointF(c.x() + side * s * 0.72, c.y() - s * 0.35)}),
              PINK, 0.8);
    }
    shape(p, circle(c, s * 0.75), PINK.lighter(112));
    shape(p, ellipse(QPointF(c.x(), c.y() + s * 0.2), s * 0.3, s * 0.2), PINK, 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(PURPLE);
    p.drawEllipse(QPointF(c.x() - s * 0.1, c.y() + s * 0.2), s * 0.05, s * 0.07);
    p.drawEllipse(QPointF(c.x() + s * 0.1, c.y() + s * 0.2), s * 0.05, s * 0.07);
    p.drawEllipse(QPointF(c.x() - s * 0.28, c.y() - s * 0.2), s * 0.07, s * 0.09);
    p.drawEllipse(QPointF(c.x() + s * 0.28, c.y() - s * 0.2), s * 0.07, s * 0.09);
}

// Faces right. Head and body are two overlapping shapes in the same yellow, and the head is
// painted second so its round outline stays complete. The bill overlaps the front of the head.
void duck(QPainter& p, QPointF c, double s)
{
    shape(p, ellipse(QPointF(c.x(), c.y() + s * 0.3), s * 0.7, s * 0.45), YELLOW);
    shape(p, circle(QPointF(c.x() + s * 0.35, c.y() - s * 0.3), s * 0.38), YELLOW);
    shape(p, ellipse(QPointF(c.x() + s * 0.78, c.y() - s * 0.22), s * 0.22, s * 0.1), ORANGE, 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(PURPLE);
    p.drawEllipse(QPointF(c.x() + s * 0.45, c.y() - s * 0.4), s * 0.07, s * 0.08);
    QPainterPath wing(QPointF(c.x() - s * 0.4, c.y() + s * 0.2));
    wing.quadTo(QPointF(c.x() - s * 0.1, c.y() + s * 0.55), QPointF(c.x() + s * 0.2, c.y() + s * 0.2));
    stroke(p, wing, 0.6);
}

void vid_animals(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY);
    sun(p, QPointF(206, 32), 14);
    hill(p, QPointF(60, 70), 110, 60, GREEN.lighter(115));
    ground(p, s, 110, 100, 108, GREEN);
    // A fence.
    for (int i = 0; i < 8; ++i)
        shape(p, rounded(QRectF(4 + i * 32, 84, 10, 36), 3), CREAM, 0.6);
    shape(p, rounded(QRectF(0, 92, 240, 7), 3), CREAM, 0.6);
    sheep(p, QPointF(52, 132), 30);
    pig(p, QPointF(128, 140), 26);
    duck(p, QPointF(194, 140), 24);
    // Perched on the fence: the feet end at about y 78 + 1.11 * 16 = 96, within the rail that runs
    // from y 92 to 99. Painted last to stay in front of the posts.
    pib(p, QPointF(118, 78), 16, Pose{-0.5, 0.8, false, true});
}

void vid_sea(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY);
    sun(p, QPointF(38, 34), 16);
    cloud(p, QPointF(96, 30), 13);
    waves(p, s, 84, 16, SEA);
    boat(p, QPointF(150, 78), 28, ORANGE, YELLOW);
    pib(p, QPointF(124, 66), 11, Pose{-1, 0, false, true, 0, false});
    boat(p, QPointF(150, 78), 28, ORANGE, YELLOW, true); // the hull in front of Pib
    // The phase of 10 shifts this nearer band against the one behind it, so their crests do not
    // line up. Fish and bubbles follow it because they belong in front of the water.
    waves(p, s, 104, 16, SEA.darker(108), 10);
    fish(p, QPointF(54, 134), 16, PINK);
    fish(p, QPointF(178, 148), 13, YELLOW, true);
    for (const auto& b : {QPointF(80, 118), QPointF(88, 106), QPointF(200, 126)})
        stroke(p, circle(b, 3.5), 0.5, CREAM);
}

void vid_counting(QPainter& p, const QSizeF& s)
{
    background(p, s, GREEN.lighter(135));
    const QColor fills[] = {PINK, ORANGE, SKY};
    for (int i = 0; i < 3; ++i) {
        // The circles stand 68 px apart, at x 52, 120 and 188, with the middle one raised by 10.
        // The label uses the same centre, so each number moves with its circle.
        const QPointF c(52 + i * 68, 62 + (i == 1 ? -10 : 0));
        shape(p, circle(c, 30), fills[i]);
        label(p, c, 42, QString::number(i + 1), CREAM);
    }
    // Counting blocks.
    const QColor blocks[] = {YELLOW, GREEN, PINK, SKY, ORANGE};
    for (int i = 0; i < 5; ++i)
        shape(p, rounded(QRectF(86 + i * 28, 132, 26, 26), 5), blocks[i], 0.8);
    // The blocks below it cover x 114 to 140 and 142 to 168. This one spans 128 to 154, centred on
    // the joint at 141, and its lower edge meets their tops at y 132.
    shape(p, rounded(QRectF(128, 106, 26, 26), 5), YELLOW, 0.8);
    pib(p, QPointF(46, 136), 24, Pose{1, -0.5, false, true});
}

void vid_train(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY);
    cloud(p, QPointF(200, 32), 14);
    hill(p, QPointF(180, 80), 100, 60, GREEN.lighter(115));
    ground(p, s, 128, 124, 128, GREEN);
    // Track.
    shape(p, rounded(QRectF(-10, 150, 260, 6), 3), SOIL, 0.6);
    for (int i = 0; i < 12; ++i)
        shape(p, rounded(QRectF(2 + i * 21, 155, 12, 6), 2), SOIL.darker(120), 0.4);
    // Steam.
    cloud(p, QPointF(44, 50), 9);
    cloud(p, QPointF(64, 28), 7);
    // Carriages.
    for (int i = 0; i < 2; ++i) {
        const double x = 118 + i * 60;
        shape(p, rounded(QRectF(x, 100, 52, 40), 6), i ? YELLOW : GREEN);
        shape(p, rounded(QRectF(x + 10, 108, 32, 16), 4), CREAM, 0.7);
        for (double wx : {x + 12, x + 40})
            shape(p, circle(QPointF(wx, 144), 8), PURPLE.lighter(140), 0.8);
        // The coupling fills the 8 px gap in front of each carriage. For the second one it runs
        // from x 170, where the first carriage ends, to 178.
        line(p, QPointF(x - 8, 130), QPointF(x, 130), 0.9);
    }
    // Engine.
    shape(p, rounded(QRectF(34, 66, 16, 30), 4), PURPLE.lighter(140));
    shape(p, rounded(QRectF(30, 62, 24, 9), 4), PURPLE.lighter(140), 0.8);
    shape(p, rounded(QRectF(22, 90, 80, 50), 8), PINK);
    shape(p, rounded(QRectF(66, 70, 42, 70), 8), ORANGE);
    shape(p, rounded(QRectF(74, 80, 26, 22), 5), SKY, 0.8);
    pib(p, QPointF(87, 94), 10, Pose{-1, 0, false, false, 0, false});
    // Pib's body reaches y 104, below the window's lower edge at 102. This outline-free patch
    // repaints the cab from y 100 down, so Pib appears to sit inside. It also covers the cab's own
    // outline, which is why that is stroked again on the next line.
    shape(p, rounded(QRectF(66, 100, 42, 40), 0), ORANGE, 0);
    stroke(p, rounded(QRectF(66, 70, 42, 70), 8));
    shape(p, rounded(QRectF(60, 62, 54, 10), 4), PURPLE.lighter(140), 0.8);
    shape(p, circle(QPointF(22, 118), 6), YELLOW, 0.7);
    for (double wx : {40.0, 84.0})
        shape(p, circle(QPointF(wx, 142), 12), PURPLE.lighter(140), 0.8);
    for (double wx : {40.0, 84.0})
        shape(p, circle(QPointF(wx, 142), 4), CREAM, 0.5);
}

void vid_bedtime(QPainter& p, const QSizeF& s)
{
    background(p, s, NIGHT);
    for (int i = 0; i < 14; ++i)
        twinkle(p, QPointF(12 + (i * 67) % 220, 12 + (i * 41) % 90), i % 3 ? 3.5 : 5.5, YELLOW.lighter(120));
    moon(p, QPointF(190, 46), 28, true);
    star(p, QPointF(50, 40), 9);
    cloud(p, QPointF(112, 140), 34, CREAM);
    // Asleep, tilted by 8 degrees and without feet, since Pib lies on the cloud painted just
    // before.
    pib(p, QPointF(110, 112), 24, Pose{0, 0, true, false, 8, false});
    // Nightcap.
    QPainterPath cap(QPointF(94, 94));
    // The nightcap's points are picture coordinates and do not follow Pib's position or tilt.
    // Moving or resizing the sleeping Pib means moving the cap as well.
    cap.quadTo(QPointF(106, 64), QPointF(140, 70));
    cap.quadTo(QPointF(124, 80), QPointF(128, 98));
    cap.closeSubpath();
    shape(p, cap, SKY);
    shape(p, circle(QPointF(142, 70), 6), CREAM, 0.7);
    // The letters grow and rise as they drift away. Their outline is about half of label()'s
    // default, because the normal width would fill the openings in such small glyphs.
    label(p, QPointF(158, 96), 16, QStringLiteral("z"), CREAM, 0.4);
    label(p, QPointF(174, 80), 22, QStringLiteral("Z"), CREAM, 0.45);
}

void story_seaside(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY);
    sun(p, QPointF(200, 34), 16);
    waves(p, s, 84, 14, SEA);
    ground(p, s, 108, 98, 106, SAND);
    // Sandcastle.
    const QColor sand = YELLOW;
    shape(p, rounded(QRectF(120, 116, 80, 44), 3), sand);
    // Three battlements, 20 px wide with gaps of 10, span x 120 to 200, exactly the width of the
    // wall. They reach 4 px down into it, so no background shows between them.
    for (int i = 0; i < 3; ++i)
        shape(p, rounded(QRectF(120 + i * 30, 98, 20, 22), 3), sand);
    // A corner radius of 11, half the width of 22, turns the top of the door into a full
    // semicircle.
    shape(p, rounded(QRectF(148, 134, 22, 26), 11), SOIL, 0.8);
    line(p, QPointF(160, 98), QPointF(160, 76), 0.8);
    shape(p, polygon({QPointF(160, 76), QPointF(180, 82), QPointF(160, 88)}), PINK, 0.7);
    // Bucket and spade.
    shape(p, polygon({QPointF(212, 140), QPointF(234, 140), QPointF(230, 164), QPointF(216, 164)}), GREEN, 0.8);
    pib(p, QPointF(70, 134), 26, Pose{1, -0.3, false, true});
    book_spine(p, s);
}

void story_moon(QPainter& p, const QSizeF& s)
{
    background(p, s, NIGHT);
    for (int i = 0; i < 16; ++i)
        twinkle(p, QPointF(30 + (i * 59) % 200, 10 + (i * 37) % 160), i % 3 ? 3 : 5, YELLOW.lighter(120));
    moon(p, QPointF(176, 60), 40, false);
    star(p, QPointF(60, 150), 8);
    rocket(p, QPointF(86, 96), 34, 30);
    book_spine(p, s);
}

// base is the point on the ground below the figure, and the parts are measured upwards from it.
// The body touches the ground and ends at 1.2s; the head starts at 1.08s, so the two overlap, and
// the scarf covers the neck. The whole figure is about 1.92s high.
void snowman(QPainter& p, QPointF base, double s)
{
    shape(p, circle(QPointF(base.x(), base.y() - s * 0.6), s * 0.6), CREAM);
    shape(p, circle(QPointF(base.x(), base.y() - s * 1.5), s * 0.42), CREAM);
    p.setPen(Qt::NoPen);
    p.setBrush(PURPLE);
    p.drawEllipse(QPointF(base.x() - s * 0.14, base.y() - s * 1.6), s * 0.05, s * 0.06);
    p.drawEllipse(QPointF(base.x() + s * 0.14, base.y() - s * 1.6), s * 0.05, s * 0.06);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(base.x(), base.y() - s * (0.35 + i * 0.25)), s * 0.05, s * 0.05);
    shape(p, polygon({QPointF(base.x(), base.y() - s * 1.52), QPointF(base.x() + s * 0.4, base.y() - s * 1.45),
                      QPointF(base.x(), base.y() - s * 1.4)}),
          ORANGE, 0.5);
    shape(p, rounded(QRectF(base.x() - s * 0.45, base.y() - s * 1.2, s * 0.9, s * 0.16), s * 0.08), PINK, 0.6);
    shape(p, rounded(QRectF(base.x() + s * 0.15, base.y() - s * 1.15, s * 0.16, s * 0.4), s * 0.08), PINK, 0.6);
}

void story_snow(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY.darker(105));
    hill(p, QPointF(190, 90), 110, 70, CREAM.darker(104));
    ground(p, s, 130, 118, 132, CREAM);
    // 53 and 31 step through the remainders in a mixed-up order, which spreads the ten flakes over
    // x 34 to 233 and y 14 to 113 without a random generator.
    for (int i = 0; i < 10; ++i)
        snowflake(p, QPointF(34 + (i * 53) % 200, 14 + (i * 31) % 100), i % 2 ? 6 : 8);
    snowman(p, QPointF(170, 156), 42);
    pib(p, QPointF(82, 138), 24, Pose{1, -0.5, false, true});
    // A scarf for Pib.
    shape(p, rounded(QRectF(64, 150, 38, 9), 4), ORANGE, 0.7);
    book_spine(p, s);
}

void story_birthday(QPainter& p, const QSizeF& s)
{
    background(p, s, PINK.lighter(128));
    for (int i = 0; i < 12; ++i) {
        const QColor bits[] = {YELLOW, SKY, GREEN, ORANGE};
        p.setPen(Qt::NoPen);
        p.setBrush(bits[i % 4]);
        p.drawRoundedRect(QRectF(28 + (i * 61) % 200, 8 + (i * 29) % 70, 7, 4), 2, 2);
    }
    balloon(p, QPointF(56, 44), 20, SKY);
    balloon(p, QPointF(212, 40), 18, YELLOW);
    // Cake.
    shape(p, rounded(QRectF(110, 116, 100, 44), 6), CREAM);
    shape(p, rounded(QRectF(120, 88, 80, 32), 6), PINK);
    QPainterPath icing(QPointF(110, 124));
    // Five scallops of 20 px follow each other from x 110 to 210, the full width of the lower
    // tier. Each starts where the previous one ended, so a change to the cake's width needs a new
    // step or count.
    for (int i = 0; i < 5; ++i)
        icing.quadTo(QPointF(120 + i * 20, 136), QPointF(130 + i * 20, 124));
    stroke(p, icing, 0.8, PINK.darker(115));
    for (int i = 0; i < 3; ++i) {
        const double x = 138 + i * 22;
        shape(p, rounded(QRectF(x - 3, 70, 6, 20), 2), i == 1 ? SKY : YELLOW, 0.6);
        shape(p, ellipse(QPointF(x, 62), 4, 7), ORANGE, 0.5);
    }
    pib(p, QPointF(72, 134), 26, Pose{1, -0.4, false, true});
    // Party hat.
    shape(p, polygon({QPointF(60, 110), QPointF(84, 110), QPointF(70, 80)}), GREEN);
    shape(p, circle(QPointF(70, 80), 5), YELLOW, 0.6);
    book_spine(p, s);
}

// Banners: the lower ~60 px stay calm (one plain band): a caption and a button go there.
void promo_sea(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY);
    sun(p, QPointF(560, 60), 34);
    cloud(p, QPointF(120, 50), 28);
    cloud(p, QPointF(250, 46), 22);
    waves(p, s, 150, 30, SEA);
    boat(p, QPointF(400, 160), 80, ORANGE, YELLOW);
    pib(p, QPointF(340, 128), 30, Pose{-1, 0, false, true, 0, false});
    boat(p, QPointF(400, 160), 80, ORANGE, YELLOW, true);
    // Painted over the hull's lower part, which sets the boat into the water instead of on top of
    // it. The phase keeps these crests out of line with the band behind.
    waves(p, s, 190, 30, SEA.darker(108), 20);
    fish(p, QPointF(130, 206), 22, PINK);
    fish(p, QPointF(250, 222), 16, YELLOW, true);
    fish(p, QPointF(560, 210), 20, GREEN, true);
    // The calm band.
    shape(p, rounded(QRectF(-10, 240, s.width() + 20, 70), 0), SEA.darker(118));
}

// The launcher's splash: Pib on a sunny hill, big and centred, no words (the app draws those).
void splash(QPainter& p, const QSizeF& s)
{
    background(p, s, SKY);
    sun(p, QPointF(510, 150), 62);
    cloud(p, QPointF(140, 170), 46);
    cloud(p, QPointF(330, 110), 34);
    // Both hills have their base below the 960 px picture, at y 1020 and 1030, so their outlined
    // bottom edges stay out of view.
    hill(p, QPointF(150, 600), 380, 420, GREEN.darker(112));
    hill(p, QPointF(500, 650), 360, 380, GREEN);
    flower(p, QPointF(80, 770), 18, PINK);
    flower(p, QPointF(190, 850), 14, YELLOW);
    flower(p, QPointF(470, 870), 16, ORANGE);
    flower(p, QPointF(580, 790), 13, PINK);
    pib(p, QPointF(320, 540), 130, Pose{0.3, -0.2, false, true});
}

void promo_moon(QPainter& p, const QSizeF& s)
{
    background(p, s, NIGHT);
    // The heights run from 12 to at most 221, so the stars stay above the calm band that starts at
    // y 240. Every third star is larger.
    for (int i = 0; i < 34; ++i)
        twinkle(p, QPointF(14 + (i * 97) % 612, 12 + (i * 53) % 210), i % 3 ? 4 : 7, YELLOW.lighter(120));
    moon(p, QPointF(500, 110), 70, false);
    star(p, QPointF(60, 60), 14);
    star(p, QPointF(300, 180), 10, PINK);
    rocket(p, QPointF(290, 112), 56, 40);
    // The calm band: a quiet strip of ground, Pib standing on it and waving at the rocket.
    shape(p, rounded(QRectF(-10, 240, s.width() + 20, 70), 0), PURPLE);
    pib(p, QPointF(110, 196), 36, Pose{1, -1, false, true});
}

// ---------------------------------------------------------------------------------------------
// The photo booth's stickers: things children put on photos, each on a transparent ground with a
// die-cut cream edge. data/stickers/StickerMC<n>.png is the sticker at its natural size;
// data/stickers/sticker_<n>.png is its picture in the strip.

void party_hat(QPainter& p, const QSizeF& s)
{
    const QPainterPath cone = polygon({QPointF(s.width() / 2, 46), QPointF(44, s.height() - 50),
                                       QPointF(s.width() - 44, s.height() - 50)});
    shape(p, cone, PINK);
    p.save();
    // The stripes are wider than the cone, and the clip cuts them to its shape. It is set between
    // save() and restore(), so the brim and pompon are drawn without it. The cone is outlined
    // again afterwards because the stripes paint over the inner half of its line.
    p.setClipPath(cone);
    for (int i = 0; i < 4; ++i) {
        const double y = 110 + i * 52;
        shape(p, polygon({QPointF(0, y), QPointF(s.width(), y - 40), QPointF(s.width(), y - 16), QPointF(0, y + 24)}),
              YELLOW, 0.6);
    }
    p.restore();
    stroke(p, cone);
    shape(p, rounded(QRectF(30, s.height() - 66, s.width() - 60, 40), 20), ORANGE);
    for (int i = 0; i < 5; ++i)
        shape(p, circle(QPointF(60 + i * (s.width() - 120) / 4, s.height() - 46), 7), CREAM, 0);
    shape(p, circle(QPointF(s.width() / 2, 40), 30), YELLOW);
    twinkle(p, QPointF(s.width() / 2 - 10, 30), 9, CREAM);
}

void crown(QPainter& p, const QSizeF& s)
{
    const double w = s.width();
    const double h = s.height();
    // Three tall points with two valleys between them. The positions depend on the width, so the
    // balls placed just above the tips further down use the same x values, 26, w / 2 and w - 26,
    // and have to change with them.
    const QPainterPath body = polygon({QPointF(36, h - 40), QPointF(26, 70), QPointF(w * 0.3, 130), QPointF(w / 2, 40),
                                       QPointF(w * 0.7, 130), QPointF(w - 26, 70), QPointF(w - 36, h - 40)});
    shape(p, body, YELLOW);
    shape(p, rounded(QRectF(30, h - 76, w - 60, 46), 14), ORANGE);
    const QColor gems[] = {PINK, SKY, GREEN};
    for (int i = 0; i < 3; ++i)
        shape(p, circle(QPointF(w * (0.28 + i * 0.22), h - 53), 14), gems[i], 0.7);
    for (const QPointF& tip : {QPointF(26, 62), QPointF(w / 2, 30), QPointF(w - 26, 62)})
        shape(p, circle(tip, 17), PINK, 0.8);
    twinkle(p, QPointF(w * 0.36, 118), 12, CREAM);
}

void round_glasses(QPainter& p, const QSizeF& s)
{
    const double cy = s.height() / 2 + 6;
    const double r = 66;
    const QPointF left(s.width() / 2 - 92, cy);
    const QPointF right(s.width() / 2 + 92, cy);
    for (const QPointF& c : {left, right}) {
        // The frame is the area between two circles, of radius 80 and 62. The odd-even rule leaves
        // the inner one open; with the winding rule, two circles running the same way would fill
        // into a solid disc.
        QPainterPath ring = circle(c, r + 14);
        ring.addPath(circle(c, r - 4));
        ring.setFillRule(Qt::OddEvenFill);
        shape(p, circle(c, r - 4), QColor(SKY.red(), SKY.green(), SKY.blue(), 110), 0);
        shape(p, ring, PINK);
        // A shine on the glass.
        QPainterPath shine(QPointF(c.x() - r * 0.5, c.y() - r * 0.05));
        shine.quadTo(QPointF(c.x() - r * 0.45, c.y() - r * 0.45), QPointF(c.x() - r * 0.05, c.y() - r * 0.55));
        stroke(p, shine, 1.1, CREAM);
    }
    QPainterPath bridge(QPointF(left.x() + r + 8, cy - 12));
    bridge.quadTo(QPointF(s.width() / 2, cy - 44), QPointF(right.x() - r - 8, cy - 12));
    // The bridge is one curve stroked twice: with g_line 9, 23.4 wide in purple and then 12.6 in
    // pink, which leaves a 5.4 rim on each side. The side arms below are built the same way.
    stroke(p, bridge, 2.6);
    stroke(p, bridge, 1.4, PINK);
    for (int side : {-1, 1}) {
        const QPointF hinge(s.width() / 2 + side * (92 + r + 10), cy - 16);
        line(p, hinge, QPointF(hinge.x() + side * 20, hinge.y() - 8), 2.4);
        line(p, hinge, QPointF(hinge.x() + side * 20, hinge.y() - 8), 1.2, PINK);
    }
}

void star_glasses(QPainter& p, const QSizeF& s)
{
    const double cy = s.height() / 2 + 8;
    const QPointF left(s.width() / 2 - 100, cy);
    const QPointF right(s.width() / 2 + 100, cy);
    // Drawn before the lenses, unlike the bridge of the round glasses. Its ends lie 50 inside each
    // star's centre, within the arm that points inwards, and the stars then cover them.
    QPainterPath bridge(QPointF(left.x() + 50, cy - 14));
    bridge.quadTo(QPointF(s.width() / 2, cy - 44), QPointF(right.x() - 50, cy - 14));
    stroke(p, bridge, 2.6);
    stroke(p, bridge, 1.4, ORANGE);
    for (const QPointF& c : {left, right}) {
        shape(p, star_path(c, 92), YELLOW);
        shape(p, star_path(c, 58), QColor(NIGHT.red(), NIGHT.green(), NIGHT.blue(), 210), 0.5);
        twinkle(p, QPointF(c.x() - 18, c.y() - 16), 10, CREAM);
    }
}

void moustache(QPainter& p, const QSizeF& s)
{
    const double cx = s.width() / 2;
    const double cy = s.height() / 2;
    QPainterPath half(QPointF(cx, cy - 26));
    half.cubicTo(QPointF(cx - 40, cy - 46), QPointF(cx - 110, cy - 30), QPointF(cx - 130, cy + 4));
    half.cubicTo(QPointF(cx - 140, cy + 22), QPointF(cx - 160, cy + 10), QPointF(cx - 156, cy - 14));
    half.cubicTo(QPointF(cx - 180, cy + 28), QPointF(cx - 130, cy + 50), QPointF(cx - 96, cy + 30));
    half.cubicTo(QPointF(cx - 60, cy + 12), QPointF(cx - 24, cy + 14), QPointF(cx, cy + 2));
    QPainterPath whole = half;
    // The matrix maps x to 2 * cx - x, a mirror image about the centre line: with a width of 360,
    // the tip at x 24 lands on 336. merged() then joins the halves into one shape, so no outline
    // runs down the middle.
    whole.addPath(QTransform(-1, 0, 0, 1, 2 * cx, 0).map(half));
    shape(p, merged(whole), QColor("#7a4a2c"));
    QPainterPath shine(QPointF(cx - 30, cy - 22));
    shine.quadTo(QPointF(cx - 80, cy - 30), QPointF(cx - 110, cy - 12));
    stroke(p, shine, 0.9, QColor("#a8704a"));
}

void happy_star(QPainter& p, const QSizeF& s)
{
    // A star reaches r above its centre but only about 0.81r below it. Here r is 122, and moving
    // the centre down by 8 gives margins of 26 above and 33 below, instead of 18 and 41.
    const QPointF c(s.width() / 2, s.height() / 2 + 8);
    const double r = s.width() / 2 - 18;
    shape(p, star_path(c, r), YELLOW);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(PINK.red(), PINK.green(), PINK.blue(), 170));
    p.drawEllipse(QPointF(c.x() - r * 0.3, c.y() + r * 0.12), r * 0.11, r * 0.07);
    p.drawEllipse(QPointF(c.x() + r * 0.3, c.y() + r * 0.12), r * 0.11, r * 0.07);
    p.setBrush(PURPLE);
    p.drawEllipse(QPointF(c.x() - r * 0.16, c.y() - r * 0.06), r * 0.06, r * 0.09);
    p.drawEllipse(QPointF(c.x() + r * 0.16, c.y() - r * 0.06), r * 0.06, r * 0.09);
    QPainterPath smile(QPointF(c.x() - r * 0.15, c.y() + r * 0.12));
    smile.quadTo(QPointF(c.x(), c.y() + r * 0.3), QPointF(c.x() + r * 0.15, c.y() + r * 0.12));
    stroke(p, smile, 0.9);
}

void pib_sticker(QPainter& p, const QSizeF& s)
{
    // At a width of 300 the radius is 108. Since the tuft rises further than the feet reach down,
    // the centre is moved down by 6 to keep the tuft well inside the sticker.
    pib(p, QPointF(s.width() / 2, s.height() / 2 + 6), s.width() * 0.36, Pose{0.3, 0, false, true});
}

void kitten(QPainter& p, const QSizeF& s)
{
    const QPointF c(s.width() / 2, s.height() / 2 + 24);
    const double r = 108;
    const QColor fur = ORANGE.lighter(112);
    // Both layers of the ears are painted before the head, which covers their lower corners. The
    // pink inner triangle has no outline, so the fur's line is the one that shows.
    for (int side : {-1, 1}) {
        shape(p, polygon({QPointF(c.x() + side * 100, c.y() - 36), QPointF(c.x() + side * 92, c.y() - 150),
                          QPointF(c.x() + side * 24, c.y() - 92)}),
              fur);
        shape(p, polygon({QPointF(c.x() + side * 84, c.y() - 52), QPointF(c.x() + side * 82, c.y() - 122),
                          QPointF(c.x() + side * 40, c.y() - 88)}),
              PINK, 0);
    }
    shape(p, ellipse(c, r, r * 0.9), fur);
    // Stripes on the forehead.
    for (int i = -1; i <= 1; ++i)
        line(p, QPointF(c.x() + i * 22, c.y() - r * 0.88), QPointF(c.x() + i * 18, c.y() - r * 0.6), 1.1, SOIL);
    shape(p, ellipse(QPointF(c.x(), c.y() + 34), 52, 38), CREAM, 0);
    for (int side : {-1, 1}) {
        const QPointF eye(c.x() + side * 42, c.y() - 10);
        shape(p, ellipse(eye, 18, 22), GREEN, 0.7);
        p.setPen(Qt::NoPen);
        p.setBrush(PURPLE);
        p.drawEllipse(eye, 6, 16);
        p.setBrush(CREAM);
        p.drawEllipse(QPointF(eye.x() + 5, eye.y() - 8), 4, 4);
        // k spreads the whiskers: they start 10 apart at the muzzle and end 22 apart, 132 from the
        // middle. That is past the head's 108, so they stick out and become part of the sticker's
        // cut edge.
        for (int k = -1; k <= 1; ++k)
            line(p, QPointF(c.x() + side * 46, c.y() + 34 + k * 10), QPointF(c.x() + side * 132, c.y() + 24 + k * 22), 0.6);
    }
    shape(p, polygon({QPointF(c.x() - 12, c.y() + 18), QPointF(c.x() + 12, c.y() + 18), QPointF(c.x(), c.y() + 32)}),
          PINK, 0.6);
    QPainterPath mouth(QPointF(c.x() - 20, c.y() + 42));
    mouth.quadTo(QPointF(c.x() - 10, c.y() + 52), QPointF(c.x(), c.y() + 34));
    mouth.quadTo(QPointF(c.x() + 10, c.y() + 52), QPointF(c.x() + 20, c.y() + 42));
    stroke(p, mouth, 0.7);
}

void puppy(QPainter& p, const QSizeF& s)
{
    const QPointF c(s.width() / 2, s.height() / 2 + 10);
    const QColor coat = SAND;
    const QColor ears = SOIL;
    for (int side : {-1, 1})
        shape(p, rotated(ellipse(QPointF(c.x() + side * 104, c.y() - 10), 36, 84), QPointF(c.x() + side * 104, c.y() - 70),
                         side * 18),
              ears);
    shape(p, ellipse(c, 100, 104), coat);
    // The patch lies under the right-hand eye and has to come before the eyes. Having no outline,
    // it reads as a marking on the coat.
    shape(p, ellipse(QPointF(c.x() + 40, c.y() - 40), 34, 30), SOIL.lighter(140), 0);
    shape(p, ellipse(QPointF(c.x(), c.y() + 44), 56, 42), CREAM, 0.6);
    for (int side : {-1, 1}) {
        const QPointF eye(c.x() + side * 38, c.y() - 26);
        p.setPen(Qt::NoPen);
        p.setBrush(PURPLE);
        p.drawEllipse(eye, 14, 17);
        p.setBrush(CREAM);
        p.drawEllipse(QPointF(eye.x() + 4, eye.y() - 6), 5, 5);
    }
    shape(p, ellipse(QPointF(c.x(), c.y() + 18), 22, 15), PURPLE, 0);
    QPainterPath tongue(QPointF(c.x() - 16, c.y() + 58));
    tongue.cubicTo(QPointF(c.x() - 18, c.y() + 96), QPointF(c.x() + 18, c.y() + 96), QPointF(c.x() + 16, c.y() + 58));
    tongue.closeSubpath();
    shape(p, tongue, PINK, 0.7);
    QPainterPath mouth(QPointF(c.x() - 30, c.y() + 50));
    mouth.quadTo(QPointF(c.x() - 14, c.y() + 64), QPointF(c.x(), c.y() + 36));
    mouth.quadTo(QPointF(c.x() + 14, c.y() + 64), QPointF(c.x() + 30, c.y() + 50));
    stroke(p, mouth, 0.7);
}

void bunny_ears(QPainter& p, const QSizeF& s)
{
    const double band_y = s.height() - 70;
    for (int side : {-1, 1}) {
        // The ear and its pink inside turn by the same angle about the same root on the band, so
        // they stay aligned. The side factor leans the two ears away from each other.
        const QPointF root(s.width() / 2 + side * 58, band_y);
        const QPointF mid(root.x() + side * 18, band_y - 130);
        shape(p, rotated(ellipse(mid, 44, 128), root, side * 10), CREAM);
        shape(p, rotated(ellipse(QPointF(mid.x(), mid.y() + 10), 22, 96), root, side * 10), PINK, 0);
    }
    QPainterPath band(QPointF(24, s.height() - 30));
    band.cubicTo(QPointF(60, band_y - 40), QPointF(s.width() - 60, band_y - 40), QPointF(s.width() - 24, s.height() - 30));
    stroke(p, band, 5.4);
    stroke(p, band, 3.6, PINK);
    flower(p, QPointF(s.width() / 2, band_y - 12), 26, YELLOW.lighter(110));
}

void heart(QPainter& p, const QSizeF& s)
{
    const double w = s.width();
    const double h = s.height();
    QPainterPath path(QPointF(w / 2, h - 24));
    // The control points at -10 and w + 10 lie outside the sticker, but the curve stays well
    // inside: at a width of 280, halfway up the left side it is at about x 44. The second curve
    // mirrors the first.
    path.cubicTo(QPointF(-10, h * 0.5), QPointF(w * 0.12, 10), QPointF(w / 2, h * 0.3));
    path.cubicTo(QPointF(w * 0.88, 10), QPointF(w + 10, h * 0.5), QPointF(w / 2, h - 24));
    shape(p, path, PINK);
    QPainterPath shine(QPointF(w * 0.22, h * 0.4));
    shine.quadTo(QPointF(w * 0.22, h * 0.2), QPointF(w * 0.38, h * 0.2));
    stroke(p, shine, 1.4, CREAM);
}

void rainbow(QPainter& p, const QSizeF& s)
{
    const QPointF c(s.width() / 2, s.height() - 40);
    const QColor bands[] = {PINK, ORANGE, YELLOW, GREEN, SKY, NIGHT.lighter(130)};
    const double outer = s.width() / 2 - 40;
    const double width = 22;
    for (int i = 0; i < 6; ++i) {
        const double r = outer - i * width;
        QPainterPath arc;
        arc.moveTo(c.x() - r, c.y());
        // A sweep of -180 from the left end goes clockwise over the top to the right end. After
        // stepping in by one band width, the inner arc runs back the other way, and closing the
        // path gives a half ring. The outer radii are 170, 148, 126, 104, 82 and 60.
        arc.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 180, -180);
        arc.lineTo(c.x() + r - width, c.y());
        arc.arcTo(QRectF(c.x() - r + width, c.y() - r + width, 2 * (r - width), 2 * (r - width)), 0, 180);
        arc.closeSubpath();
        shape(p, arc, bands[i], 0.6);
    }
    cloud(p, QPointF(c.x() - outer + 36, c.y() - 6), 36);
    cloud(p, QPointF(c.x() + outer - 36, c.y() - 6), 36);
}

void bow_tie(QPainter& p, const QSizeF& s)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    for (int side : {-1, 1}) {
        QPainterPath wing(QPointF(c.x() + side * 20, c.y()));
        wing.cubicTo(QPointF(c.x() + side * 60, c.y() - 70), QPointF(c.x() + side * 130, c.y() - 80),
                     QPointF(c.x() + side * 136, c.y()));
        wing.cubicTo(QPointF(c.x() + side * 130, c.y() + 80), QPointF(c.x() + side * 60, c.y() + 70),
                     QPointF(c.x() + side * 20, c.y()));
        shape(p, wing, SKY);
        p.save();
        // Dots near the rim would stick out of the wing, so they are clipped to it. The middle
        // column is moved down by 18, half the spacing, to stagger the pattern. The knot is
        // painted last and covers the wings' inner ends.
        p.setClipPath(wing);
        for (int i = 0; i < 3; ++i)
            for (int j = -1; j <= 1; ++j)
                shape(p, circle(QPointF(c.x() + side * (50 + i * 34), c.y() + j * 36 + (i % 2) * 18), 9), CREAM, 0);
        p.restore();
    }
    shape(p, rounded(QRectF(c.x() - 26, c.y() - 32, 52, 64), 16), SEA);
}

void big_flower(QPainter& p, const QSizeF& s)
{
    const QPointF c(s.width() / 2, s.height() / 2 - 6);
    for (int side : {-1, 1})
        shape(p, rotated(ellipse(QPointF(c.x() + side * 70, c.y() + 70), 44, 20), QPointF(c.x() + side * 70, c.y() + 70),
                         side * -30),
              GREEN);
    // The petals reach 1.1 * 96, about 106, from the centre, so they cover the inner parts of the
    // two leaves painted before them.
    flower(p, c, 96, PINK);
    shape(p, circle(c, 34), YELLOW, 0.6);
    for (int side : {-1, 1}) {
        p.setPen(Qt::NoPen);
        p.setBrush(PURPLE);
        p.drawEllipse(QPointF(c.x() + side * 11, c.y() - 5), 4.5, 6.5);
    }
    QPainterPath smile(QPointF(c.x() - 12, c.y() + 8));
    smile.quadTo(QPointF(c.x(), c.y() + 18), QPointF(c.x() + 12, c.y() + 8));
    stroke(p, smile, 0.7);
}

// Draws a sticker at the given scale on a transparent ground, with a cream edge around the
// whole shape like a die-cut sticker.
QImage render_sticker(const QSize& natural, const Drawing& draw, double scale)
{
    // Room on each side for the cream edge, in output pixels whatever the scale. The edge reaches
    // 10 px out at scale 1 and must stay below this. strip_picture() subtracts twice this number
    // as 28, so the two have to change together.
    const int pad = 14;
    const QSize size(int(std::ceil(natural.width() * scale)) + 2 * pad, int(std::ceil(natural.height() * scale)) + 2 * pad);
    QImage art(size, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    {
        // The inner block ends this painter before the finished art is read as a source image. The
        // next block does the same for the edge.
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving before scaling keeps the margin at 14 real pixels. In the other order it would
        // shrink with the sticker, and the edge of a strip picture would be cut off.
        p.translate(pad, pad);
        p.scale(scale, scale);
        // Measured in the sticker's natural units, so it shrinks with the drawing: at a scale of
        // 0.3 the outlines come out 2.7 px thick.
        g_line = 9.0;
        draw(p, QSizeF(natural));
    }
    QImage edge(size, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::transparent);
    {
        QPainter p(&edge);
        p.drawImage(0, 0, art);
        // SourceIn keeps the opacity of what is already there and replaces its colour, so the fill
        // turns the art into a plain cream silhouette.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(edge.rect(), CREAM);
    }
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The edge scales with the sticker but never gets thinner than 3.5 px, which keeps it visible
    // in the small strip pictures.
    const double r = 10 * std::max(scale, 0.35);
    // Stamping the silhouette at 24 positions around a circle, 15 degrees apart, thickens it by r
    // in all directions. At r = 10 neighbouring stamps are about 2.6 px apart, close enough for a
    // smooth rim. The art itself goes on top at the end.
    for (int i = 0; i < 24; ++i) {
        const double a = i * 2 * M_PI / 24;
        p.drawImage(QPointF(std::cos(a) * r, std::sin(a) * r), edge);
    }
    p.drawImage(0, 0, art);
    return out;
}

// The strip picture: the sticker fitted into a square tile.
QImage strip_picture(const QSize& natural, const Drawing& draw, int side)
{
    // The smaller ratio makes both sides fit. For a 300x330 sticker in a 120 px tile, the scale is
    // 92 / 330 = 0.279, which gives about 84 by 92 px plus the margins. The sticker is then drawn
    // anew at that scale instead of shrinking the large image.
    const double scale = std::min(double(side - 28) / natural.width(), double(side - 28) / natural.height());
    const QImage fitted = render_sticker(natural, draw, scale);
    QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.drawImage(QPointF((side - fitted.width()) / 2.0, (side - fitted.height()) / 2.0), fitted);
    return tile;
}

// Couples a drawing function with the size it was laid out for. The function positions its parts
// from that size, so changing the size moves parts that use fixed offsets differently from those
// that use shares.
struct Sticker {
    QSize size;
    void (*draw)(QPainter&, const QSizeF&);
};

// The position decides the file name: main() numbers the files from 1, so party_hat is sticker 1
// and big_flower sticker 14. Add new ones at the end, because an insertion renumbers the files of
// the stickers after it.
const Sticker STICKERS[] = {
    {{300, 330}, party_hat}, {{360, 250}, crown},      {{420, 200}, round_glasses}, {{440, 220}, star_glasses},
    {{360, 140}, moustache}, {{280, 280}, happy_star}, {{300, 300}, pib_sticker},   {{300, 300}, kitten},
    {{340, 300}, puppy},     {{320, 340}, bunny_ears}, {{280, 250}, heart},         {{420, 240}, rainbow},
    {{300, 180}, bow_tie},   {{260, 260}, big_flower},
};

// The logo stamped on every photo the booth exports (data/stickers/PibLogo.png): Pib waving
// from a round badge with a bright rim, on a transparent ground. No words: it stays the same in
// both languages.
QImage pib_logo()
{
    const QSize size(132, 132);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The stickers drawn before the logo leave g_line at 9, so it has to be set again here.
    g_line = 4.0;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    shape(p, circle(c, 62), PINK, 1.0);
    shape(p, circle(c, 52), PALE_SKY, 0);
    shape(p, ellipse(QPointF(c.x(), c.y() + 38), 46, 14), GREEN, 0);
    // Keeps Pib inside the inner disc, whatever the pose. The clip is lifted before the rim is
    // drawn, because the rim lies outside that disc.
    p.setClipPath(circle(c, 52));
    pib(p, QPointF(c.x(), c.y() + 6), 30, Pose{0.2, 0, false, true});
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(CREAM, 5));
    // A 5 px pen at radius 56 covers 53.5 to 58.5, which places the cream ring within the pink
    // border between 52 and 62.
    p.drawEllipse(c, 56, 56);
    return image;
}

// 8 bits a pixel on the picture's 256 most used colours, nearest colour and no dither: flat art
// keeps its areas exact, and the launcher decodes it in a third of the time.
QImage paletted(const QImage& image)
{
    QHash<QRgb, int> counts;
    // In RGB32 each pixel is one 32-bit value with full alpha, so a row can be read as QRgb and
    // equal colours always compare equal.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[line[x]];
    }
    QList<std::pair<int, QRgb>> ranked;
    // The counts are negated so that an ascending sort puts the most used colour first. Equal
    // counts fall back to the colour value, which makes the order independent of the hash's
    // iteration order and the file the same on each run.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.append({-it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end());
    QList<QRgb> table;
    for (int i = 0; i < ranked.size() && i < 256; ++i)
        table.append(ranked[i].second);
    return rgb.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

// Writes one picture and reports it on the console. Failure comes back as false, not as an exit,
// so main() can go on with the remaining files.
bool save(const QImage& image, const QString& path)
{
    // image.save() does not create folders. The result is not checked here, because a missing
    // folder makes the save below fail with a message.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The extension selects the format: .jpg in lower case gives JPEG at quality 85, anything else
    // PNG with Qt's default setting. JPEG has no transparency, so the stickers and the logo need
    // .png.
    const bool jpeg = path.endsWith(QStringLiteral(".jpg"));
    if (!image.save(path, jpeg ? "JPEG" : "PNG", jpeg ? 85 : -1)) {
        std::fprintf(stderr, "pib-make-art: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

// ---------------------------------------------------------------------------------------------
// The camera shutter: two short mechanical clicks, 16-bit PCM, 44.1 kHz, mono, 0.3 s.

QByteArray shutter_wav()
{
    constexpr int RATE = 44100;
    // Integer arithmetic: 44100 * 3 / 10 is exactly 13230 samples. Multiplying first matters,
    // since 3 / 10 alone would be 0.
    constexpr int SAMPLES = RATE * 3 / 10;
    std::vector<double> out(SAMPLES, 0.0);
    quint32 seed = 0x5eed1234u; // fixed: the same file on every run
    // A xorshift generator scaled to the range -1 to 1. Its state must never be 0, or it would
    // return the same value forever. The state carries over between calls, so adding, removing or
    // reordering noise calls changes the sound that follows.
    auto noise = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return (seed / 4294967295.0) * 2.0 - 1.0;
    };
    // One click: a noise burst, a bright "clack" and a low thump, all decaying fast.
    auto click = [&](double at, double gain, double tone) {
        // The start time becomes a sample index: 0.085 s is sample 3748. From there the click runs
        // to the end of the buffer and is added to what is already in it, so the second click
        // overlaps the tail of the first.
        const int start = int(at * RATE);
        double low = 0;
        for (int i = start; i < SAMPLES; ++i) {
            const double t = double(i - start) / RATE;
            // The divisor is the time in which the part falls to about 37 percent: 3.5 ms for the
            // noise, 12 ms for the clack and 20 ms for the thump. The sharp attack is therefore
            // over first and the low tone lingers.
            const double burst = noise() * std::exp(-t / 0.0035);
            // Each step moves low 8 percent of the way towards the noise, which smooths out its
            // high frequencies. It depends on the previous sample, so the loop has to run in
            // order.
            low += (burst - low) * 0.08; // a little low-passed body
            const double clack = std::sin(2 * M_PI * tone * t) * std::exp(-t / 0.012);
            const double thump = std::sin(2 * M_PI * 140 * t) * std::exp(-t / 0.02);
            out[i] += gain * (0.55 * burst + 0.8 * low + 0.35 * clack + 0.4 * thump);
        }
    };
    click(0.004, 1.0, 1900);
    // The second click comes 81 ms after the first, quieter and with a higher tone, so the two do
    // not sound like a repeat.
    click(0.085, 0.7, 2600);
    // A faint rattle of the mechanism after the clicks.
    for (int i = int(0.09 * RATE); i < SAMPLES; ++i) {
        const double t = double(i) / RATE - 0.09;
        out[i] += 0.04 * noise() * std::exp(-t / 0.04);
    }
    // The parts add up to levels that are not known in advance, so the loudest sample is measured
    // and the whole sound is scaled to it.
    double peak = 0;
    for (double v : out)
        peak = std::max(peak, std::abs(v));
    QByteArray pcm;
    pcm.reserve(SAMPLES * 2);
    for (int i = 0; i < SAMPLES; ++i) {
        // The loudest sample becomes 0.89 of full scale, about 29163 out of 32767, which leaves
        // some headroom.
        double v = out[i] / peak * 0.89;
        const int fade = RATE / 100; // 10 ms fade-out: no click at the end
        // The last 10 ms are 441 samples. The factor falls in a straight line and is 1/441 at the
        // final sample, so the sound ends close to silence.
        if (i > SAMPLES - fade)
            v *= double(SAMPLES - i) / fade;
        const qint16 s = qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        // WAV stores samples with the low byte first. Writing the bytes one by one gives that
        // order on any processor; u32() and u16() below do the same for the header.
        pcm.append(char(s & 0xff));
        pcm.append(char((s >> 8) & 0xff));
    }
    auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        b[0] = char(v & 0xff);
        b[1] = char(v >> 8);
        return b;
    };
    QByteArray wav;
    // The RIFF size counts what follows that field: 36 bytes of header plus the samples. With
    // 26460 bytes of samples it is 26496, and the whole file is 8 bytes longer.
    wav += "RIFF" + u32(36 + pcm.size()) + "WAVE";
    // The format block is 16 bytes long: type 1 for plain PCM, one channel, the sample rate, the
    // bytes per second (rate * 2), the bytes per sample frame (2) and the bits per sample (16).
    // These have to agree with how the samples are written above.
    wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(RATE) + u32(RATE * 2) + u16(2) + u16(16);
    wav += "data" + u32(pcm.size()) + pcm;
    return wav;
}

} // namespace

// Draws and writes the files one after another: the table of pictures, the splash, two files for
// each sticker, the logo and the sound. Returns 2 for wrong arguments or a folder without data/, 1
// when a file could not be written, and 0 otherwise.
int main(int argc, char** argv)
{
    // Has to happen before QGuiApplication is created, which reads the variable to choose its
    // platform. The offscreen platform lets the tool run without a display; a value that is
    // already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pib-make-art <repo root>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // save() creates missing folders, so a mistyped path would otherwise be filled with a new
    // tree. The check stops before anything is written.
    if (!root.exists(QStringLiteral("data"))) {
        std::fprintf(stderr, "pib-make-art: %s has no data/ folder\n", argv[1]);
        return 2;
    }
    const QSize thumb(240, 180);
    const QSize banner(640, 300);
    const struct {
        const char* path;
        QSize size;
        void (*draw)(QPainter&, const QSizeF&);
    } pictures[] = {
        {"data/img/img_default.jpg", thumb, img_default},
        {"data/img/vid_default.jpg", thumb, vid_default},
        {"data/img/game_pond.png", thumb, game_pond},
        {"data/img/band_composer.png", thumb, band_composer},
        {"data/img/game_wack_weed.png", thumb, game_wack_weed},
        {"data/img/game_ball.png", thumb, game_ball},
        {"data/img/game_drumkit.png", thumb, game_drumkit},
        // The shipped songs' thumbnails, the book covers and the promo banners ship too, so a
        // first start without a network looks complete.
        {"data/img/vid_rainbow.jpg", thumb, vid_rainbow},
        {"data/img/vid_rain.jpg", thumb, vid_rain},
        {"data/img/vid_animals.jpg", thumb, vid_animals},
        {"data/img/story_seaside.jpg", thumb, story_seaside},
        {"data/img/story_moon.jpg", thumb, story_moon},
        {"data/img/story_snow.jpg", thumb, story_snow},
        {"data/img/story_birthday.jpg", thumb, story_birthday},
        {"data/img/promo_sea.jpg", banner, promo_sea},
        {"data/img/promo_moon.jpg", banner, promo_moon},
        // The streamed songs' thumbnails stay on the server.
        {"content/img/vid_sea.jpg", thumb, vid_sea},
        {"content/img/vid_counting.jpg", thumb, vid_counting},
        {"content/img/vid_train.jpg", thumb, vid_train},
        {"content/img/vid_bedtime.jpg", thumb, vid_bedtime},
    };
    // Collects the result over all files. In the lines below save() stands to the left of &&,
    // because with ok first a single failure would short-circuit the rest and skip those files.
    bool ok = true;
    for (const auto& picture : pictures)
        ok = save(render(picture.size, picture.draw), root.filePath(QString::fromLatin1(picture.path))) && ok;
    ok = save(paletted(render(QSize(640, 960), splash)),
              root.filePath(QStringLiteral("data/AppDefaultsForPublish/Default~iphone.png"))) && ok;
    for (int i = 0; i < int(std::size(STICKERS)); ++i) {
        const Sticker& sticker = STICKERS[i];
        const QString n = QString::number(i + 1);
        // At scale 1.0 the file is the natural size plus 14 px on each side: the 300x330 party hat
        // becomes 328x358.
        ok = save(render_sticker(sticker.size, sticker.draw, 1.0),
                  root.filePath(QStringLiteral("data/stickers/StickerMC") + n + QStringLiteral(".png"))) && ok;
        ok = save(strip_picture(sticker.size, sticker.draw, 120),
                  root.filePath(QStringLiteral("data/stickers/sticker_") + n + QStringLiteral(".png"))) && ok;
    }

    ok = save(pib_logo(), root.filePath(QStringLiteral("data/stickers/PibLogo.png"))) && ok;

    const QString sound = root.filePath(QStringLiteral("data/sounds/cameraSFX.wav"));
    // The sound does not go through save(), and QFile does not create folders either, so its
    // folder is made here.
    QDir().mkpath(QFileInfo(sound).absolutePath());
    QFile wav(sound);
    const QByteArray bytes = shutter_wav();
    // A short write counts as a failure too. open() is tested first, so write() runs only on an
    // open file.
    if (!wav.open(QIODevice::WriteOnly) || wav.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "pib-make-art: cannot write %s\n", qPrintable(sound));
        ok = false;
    } else {
        std::printf("%s %lld bytes\n", qPrintable(sound), static_cast<long long>(bytes.size()));
    }
    return ok ? 0 : 1;
}
