/*
 * Gives the time in whole seconds and turns seconds into UTC dates and back. make_clock picks the
 * source once, by whether a file name is given; the file clock then opens its file anew at each
 * reading and falls back to the system's time when that yields no number. The two date functions
 * share no state with the clocks.
 */
#include "studio/clock.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>

namespace pib::studio {

namespace {

std::int64_t system_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class SystemClock final : public WallClock {
public:
  std::int64_t now() const override { return system_now(); }
};

class FileClock final : public WallClock {
public:
  explicit FileClock(std::string path) : path_(std::move(path)) {}
  std::int64_t now() const override {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return system_now();
    char text[32];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    std::int64_t value = 0;
    const char *end = text + (got > 0 ? got : 0);
    // Trailing newlines and spaces are dropped because the number must fill the rest:
    // "1714521600\n" is accepted, "17x" is not.
    while (end > text && (end[-1] == '\n' || end[-1] == ' '))
      --end;
    auto [ptr, ec] = std::from_chars(text, end, value);
    return got > 0 && ec == std::errc() && ptr == end ? value : system_now();
  }

private:
  std::string path_;
};

} // namespace

std::unique_ptr<WallClock> make_clock(const std::string &file) {
  if (file.empty())
    return std::make_unique<SystemClock>();
  return std::make_unique<FileClock>(file);
}

std::string day_text(std::int64_t seconds) {
  using namespace std::chrono;
  // floor, not a plain cast, rounds towards the earlier day: -1 gives 1969-12-31, where truncation
  // would give 1970-01-01.
  const year_month_day day{floor<days>(sys_seconds{std::chrono::seconds{seconds}})};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", int(day.year()), unsigned(day.month()),
                unsigned(day.day()));
  return out;
}

std::int64_t parse_day(std::string_view text) {
  using namespace std::chrono;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    return -1;
  int y = 0;
  unsigned m = 0, d = 0;
  auto number = [&](std::size_t at, std::size_t length, auto &value) {
    auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + at + length, value);
    return ec == std::errc() && ptr == text.data() + at + length;
  };
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d))
    return -1;
  const year_month_day day{year{y}, month{m}, std::chrono::day{d}};
  // ok() refuses dates the calendar lacks, such as 2024-02-30. Years before 1970 are refused too,
  // so a valid result is never negative and -1 can only mean failure.
  if (!day.ok() || y < 1970)
    return -1;
  return duration_cast<std::chrono::seconds>(sys_days{day}.time_since_epoch()).count();
}

} // namespace pib::studio
