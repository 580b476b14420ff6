#pragma once

#include <string_view>

namespace pib::mail {

// True when `bytes` are a JPEG by their structure, whatever the name: the
// start-of-image marker, well-formed marker segments with a frame header
// before the start of scan, and the end-of-image marker last.
bool is_jpeg(std::string_view bytes);

} // namespace pib::mail
