#pragma once

#include <QImage>
#include <QSize>
#include <QUrl>

// Pictures of the catalogue lists, made in C++ so the view only draws them.
namespace ListPictures {

// Weights of the grey copy.
inline constexpr double RED_WEIGHT = 0.212671;
inline constexpr double GREEN_WEIGHT = 0.71516;
inline constexpr double BLUE_WEIGHT = 0.072169;

// The picture at exactly that size (stretched, smooth); a null picture stays null.
QImage scaled_to(const QImage& picture, QSize size);
// Each of red, green and blue becomes 0.212671 R + 0.71516 G + 0.072169 B (rounded); alpha
// is kept. The result is in ARGB32 (straight alpha).
QImage grey_copy(const QImage& picture);
// A data: URL of the picture as PNG, which an Image element loads like any address;
// empty for a null picture.
QUrl data_url(const QImage& picture);

} // namespace ListPictures
