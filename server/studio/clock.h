#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pib::studio {

// The time of day, in whole seconds since 1970, from the system or, for
// tests, from a file that the test rewrites (read at every reading).
class WallClock {
public:
  virtual ~WallClock() = default;
  virtual std::int64_t now() const = 0;
};

// The system's clock; with `file` set, the number in that file (the
// system's clock while it holds none).
std::unique_ptr<WallClock> make_clock(const std::string &file);

// "2024-05-01" for the day of `seconds` (UTC); and the first second of
// such a day, -1 for a text that is no such date (from 1970 on).
std::string day_text(std::int64_t seconds);
std::int64_t parse_day(std::string_view text);

} // namespace pib::studio
