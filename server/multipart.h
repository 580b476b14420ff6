#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pib {

// One part of a multipart/form-data body; `data` points into the body.
struct FormPart {
  std::string name;     // of its Content-Disposition
  std::string filename; // empty when none was given
  std::string_view data;
};

// The boundary parameter of a multipart Content-Type, quoted or not; empty
// when there is none or it is not 1 to 70 characters.
std::string multipart_boundary(std::string_view content_type);

// The parts of a multipart/form-data `body` in order, or nullopt when it
// is malformed: no boundary, no delimiter, a part cut short or no closing
// delimiter. The preamble and epilogue are ignored.
// By hand: Beast parses no bodies, Boost 1.74 has no MIME parser, and libcurl only writes multipart.
std::optional<std::vector<FormPart>> parse_multipart(std::string_view content_type,
                                                     std::string_view body);

} // namespace pib
