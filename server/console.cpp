#include "console.h"

#include <mutex>
#include <string>

namespace pib {

void print_line(std::FILE *stream, std::string_view line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void report_error(std::string_view message) {
  std::string line = "pib-content-server: ";
  line += message;
  print_line(stderr, line);
}

} // namespace pib
