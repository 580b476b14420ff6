#pragma once

#include <cstddef>
#include <string_view>

namespace pib::mail {

// What a phone's photo can be: the app sends its screen's pixels.
inline constexpr std::size_t max_photo_side = 8192;
inline constexpr std::size_t max_photo_pixels = 8192 * 4096;

// True when `bytes` are a JPEG by their structure, whatever the name: the
// start-of-image marker, well-formed marker segments with a frame header
// before the start of scan, and the end-of-image marker last. The one frame's
// size must be a photo's: neither side 0 (a height given later) nor over
// max_photo_side, and no more than max_photo_pixels in all.
// By hand: the server links no image library, and the markers' walk checks this without decoding.
bool is_jpeg(std::string_view bytes);

} // namespace pib::mail
