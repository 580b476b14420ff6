/*
 * Splits a multipart/form-data body into parts without copying their content. The boundary taken
 * from the Content-Type becomes a delimiter, and one position then moves forward through the body:
 * delimiter, header lines, data, next delimiter. Both header values go through the same parameter
 * scanner. Part data are views, so the body must outlive the result, and one malformed part
 * discards all of them.
 */
#include "multipart.h"

#include "text.h"

namespace pib {

namespace {

// Calls `each(name, value)` for the ";"-separated parameters after the
// first item of a header value, names lowered, quoted values unquoted.
template <class Each> void for_each_parameter(std::string_view value, Each each) {
  std::size_t pos = value.find(';');
  while (pos != std::string_view::npos && pos < value.size()) {
    ++pos;
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t'))
      ++pos;
    const std::size_t eq = value.find('=', pos);
    // Text with no '=' left ends the scan quietly, so a trailing ';' is accepted.
    if (eq == std::string_view::npos)
      return;
    const std::string name = ascii_lower(trim_blanks(value.substr(pos, eq - pos)));
    pos = eq + 1;
    std::string parameter;
    if (pos < value.size() && value[pos] == '"') {
      // A ';' inside quotes stays in the value, and a backslash keeps the next character
      // literally: "a\"b" gives a"b.
      for (++pos; pos < value.size() && value[pos] != '"'; ++pos) {
        if (value[pos] == '\\' && pos + 1 < value.size())
          ++pos;
        parameter += value[pos];
      }
      pos = value.find(';', pos);
    } else {
      const std::size_t end = value.find(';', pos);
      // When no ';' follows, end is npos and substr cuts at the end of the value.
      parameter = std::string(trim_blanks(value.substr(pos, end - pos)));
      pos = end;
    }
    each(name, parameter);
  }
}

} // namespace

std::string multipart_boundary(std::string_view content_type) {
  std::string boundary;
  for_each_parameter(content_type, [&](const std::string &name, const std::string &value) {
    if (name == "boundary" && boundary.empty())
      boundary = value;
  });
  if (boundary.size() > 70)
    boundary.clear();
  return boundary;
}

std::optional<std::vector<FormPart>> parse_multipart(std::string_view content_type,
                                                     std::string_view body) {
  const std::string boundary = multipart_boundary(content_type);
  if (boundary.empty())
    return std::nullopt;
  // The leading CRLF belongs to the delimiter and not to the part: with boundary abc, data hi
  // followed by CRLF--abc yields hi.
  const std::string delimiter = "\r\n--" + boundary;

  // The first delimiter opens the body or follows the preamble's CRLF.
  std::size_t pos;
  if (body.substr(0, delimiter.size() - 2) == std::string_view(delimiter).substr(2))
    pos = delimiter.size() - 2;
  else if (std::size_t found = body.find(delimiter); found != std::string_view::npos)
    pos = found + delimiter.size();
  else
    return std::nullopt;

  std::vector<FormPart> parts;
  for (;;) {
    if (body.substr(pos, 2) == "--")
      return parts; // the closing delimiter
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
      ++pos; // transport padding
    // Anything else after the delimiter rejects the body, such as --abcd when the boundary is abc.
    if (body.substr(pos, 2) != "\r\n")
      return std::nullopt;
    pos += 2;

    FormPart part;
    // Header lines up to an empty one.
    for (;;) {
      const std::size_t end = body.find("\r\n", pos);
      if (end == std::string_view::npos)
        return std::nullopt;
      const std::string_view line = body.substr(pos, end - pos);
      pos = end + 2;
      if (line.empty())
        break;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos)
        return std::nullopt;
      // Other part headers are skipped, but they still need a colon.
      if (ascii_lower(trim_blanks(line.substr(0, colon))) != "content-disposition")
        continue;
      for_each_parameter(line.substr(colon + 1), [&](const std::string &name,
                                                     const std::string &value) {
        if (name == "name")
          part.name = value;
        else if (name == "filename")
          part.filename = value;
      });
    }
    const std::size_t end = body.find(delimiter, pos);
    if (end == std::string_view::npos)
      return std::nullopt;
    part.data = body.substr(pos, end - pos);
    parts.push_back(std::move(part));
    pos = end + delimiter.size();
  }
}

} // namespace pib
