/*
 * Walks the marker segments from the front, jumping ahead by each one's stated length, and checks
 * the frame's size on the way. The verdict falls at the start of scan; bytes that run out before
 * it are refused.
 */
#include "mail/jpeg.h"

#include <cstddef>

namespace pib::mail {

bool is_jpeg(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const std::size_t n = bytes.size();
  if (n < 4 || at(0) != 0xff || at(1) != 0xd8 || at(n - 2) != 0xff ||
      at(n - 1) != 0xd9)
    return false;
  bool frame = false;
  std::size_t pos = 2;
  while (pos + 1 < n) {
    if (at(pos) != 0xff)
      return false;
    while (pos + 1 < n && at(pos + 1) == 0xff) // fill bytes
      ++pos;
    if (pos + 1 >= n)
      return false;
    const unsigned char marker = at(pos + 1);
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      pos += 2; // no length
      continue;
    }
    if (marker == 0x00 || marker == 0xd8 || marker == 0xd9 || pos + 3 >= n)
      return false;
    const std::size_t length = std::size_t(at(pos + 2)) << 8 | at(pos + 3);
    // The length counts its own two bytes but not the marker's: bytes 00 11 give 17, and the next
    // marker is 19 bytes on.
    if (length < 2 || pos + 2 + length > n)
      return false;
    // c4, c8 and cc lie within the frame headers' range but start no frame, so they are skipped
    // like other segments.
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
        marker != 0xcc) {
      // precision, height, width, components
      if (frame || length < 8)
        return false;
      const std::size_t height = std::size_t(at(pos + 5)) << 8 | at(pos + 6);
      const std::size_t width = std::size_t(at(pos + 7)) << 8 | at(pos + 8);
      if (height == 0 || width == 0 || height > max_photo_side || width > max_photo_side ||
          height * width > max_photo_pixels)
        return false;
      frame = true;
    }
    if (marker == 0xda) // start of scan: entropy-coded data follows
      return frame && pos + 2 + length <= n - 2;
    pos += 2 + length;
  }
  return false;
}

} // namespace pib::mail
