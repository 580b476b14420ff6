#include "console.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace pib {

void print_line(std::FILE *stream, std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text += line;
  text += '\n';
  // One write() of up to PIPE_BUF bytes is never interleaved with another
  // writer's, so such lines go out side by side; a longer line takes the
  // stream to itself.
  static std::shared_mutex mutex;
  std::shared_lock shared(mutex, std::defer_lock);
  std::unique_lock alone(mutex, std::defer_lock);
  if (text.size() <= PIPE_BUF)
    shared.lock();
  else
    alone.lock();
  const int fd = ::fileno(stream);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    done += static_cast<std::size_t>(n);
  }
}

void report_error(std::string_view message) {
  std::string line = "pib-content-server: ";
  line += message;
  print_line(stderr, line);
}

} // namespace pib
