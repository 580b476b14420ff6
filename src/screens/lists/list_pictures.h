#pragma once

#include <QImage>
#include <QSize>
#include <QUrl>

// Pictures of the catalogue lists: the image cache's file, scaled to the entry's img_holder and
// greyed where the list says so. Made where they are drawn (an entry keeps only its file's
// address); safe on any thread.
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
// The local picture file at `file`, scaled to `size` and greyed when `grey`; null when there is
// no file or it does not decode.
QImage load(const QUrl& file, QSize size, bool grey);

} // namespace ListPictures
