#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pib {

// One request-log line without the newline: "METHOD PATH STATUS BYTES",
// e.g. "GET /img/a.jpg 200 1234". PATH is the decoded path with '%', space,
// control and non-ASCII bytes percent-encoded, so a line always has four
// space-separated fields; an empty method or path shows as "-". BYTES is
// the length of the body sent (0 for HEAD).
std::string log_line(std::string_view method, std::string_view path,
                     int status, std::uint64_t bytes);

} // namespace pib
