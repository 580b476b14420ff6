#pragma once

#include <cstdio>
#include <string_view>

namespace pib {

// Writes `line` and a newline to `stream`'s descriptor in one piece,
// whatever the thread, past the stream's buffer (which must be empty).
void print_line(std::FILE *stream, std::string_view line);

// "pib-content-server: " + `message` on stderr. Never pass an address or
// a password.
void report_error(std::string_view message);

} // namespace pib
