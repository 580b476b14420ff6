#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

// The test camera's pictures: a scene of our own that moves with the clock, drawn the way a
// phone's camera sensor delivers it (the upright scene turned a quarter turn anticlockwise).
// Scene 0 is a child looking into the front camera; scene 1 is Pib in a garden (the back
// camera). Each reading of the clock gives one picture, the same on every run.
class TestScene {
public:
    explicit TestScene(int scene) : scene_(scene) {}

    QImage frame(const QSize& size, qint64 ms);
    // The upright scene, for looking at.
    QImage upright(int side, qint64 ms);

private:
    void paint(QPainter& p, qreal side, qint64 ms);
    const QImage& backdrop(int side);
    const QImage& grain();

    int scene_;
    QImage backdrop_;
    QImage grain_;
};
