#pragma once

#include "platform/file_area.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

// The bundle's art pictures: masters drawn ahead at 1×, 2×, ... of a design size
// (img/art/<name>.png, img/art/<name>@2x.png, ...), decoded at the pixel size they are shown at.

enum class ArtFit { Stretch, Fit, Cover };

// Where a picture of `design` proportions lands in an item of `item` size: `rect`, the part of
// the item it covers, and `source`, the part of the picture seen there (fractions, 0 to 1).
// Fit and Cover keep the proportions and place the picture by `alignment` (centred unless told).
struct ArtPlacement {
    QRectF rect;
    QRectF source{0, 0, 1, 1};
};
ArtPlacement place_art(const QSizeF& design, const QSizeF& item, ArtFit fit, Qt::Alignment alignment);

// The decoded size of a picture of `design` proportions for a box of `box` device pixels: the
// whole picture as drawn (under Cover larger than the box), at least 1 × 1, at most 4096 on a side.
QSize art_pixel_size(const QSizeF& design, const QSizeF& box, ArtFit fit);

struct ArtRequest {
    FileArea bundle{QString(), false};
    QString name;
    QSizeF box; // device pixels
    ArtFit fit = ArtFit::Fit;
};

struct ArtResult {
    QString name;
    QImage image;  // premultiplied (or opaque RGB32); null when missing or broken
    QSizeF design; // the 1× master's size; empty when missing
};

// A plain picture name: letters, digits, '_' and '-'.
bool is_art_name(const QString& name);

// Reads the masters of request.name, picks the smallest at least art_pixel_size() large (or the
// largest) and scales it once to that size. Touches nothing but its arguments: runs on a worker.
ArtResult load_art(const ArtRequest& request);
