/*
 * Formats a request as one line of four fields separated by spaces, escaping method and path so
 * that neither can add a field or a line.
 */
#include "request_log.h"

namespace pib {

namespace {

void append_escaped(std::string &out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  if (text.empty()) {
    out += '-';
    return;
  }
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    // '%' is escaped too, so the text can be decoded without doubt: a space becomes %20, a newline
    // %0A and '%' itself %25.
    if (c <= 0x20 || c >= 0x7f || c == '%') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xf];
    } else {
      out += ch;
    }
  }
}

} // namespace

std::string log_line(std::string_view method, std::string_view path,
                     int status, std::uint64_t bytes) {
  std::string line;
  line.reserve(method.size() + path.size() + 24);
  append_escaped(line, method);
  line += ' ';
  append_escaped(line, path);
  line += ' ';
  line += std::to_string(status);
  line += ' ';
  line += std::to_string(bytes);
  return line;
}

} // namespace pib
