#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pib {

using FormFields = std::map<std::string, std::string>;

// `text` with "%XX" escapes decoded (by libcurl); a malformed escape is kept
// as typed. With `plus`, '+' is a space (forms and query strings).
std::string percent_decode(std::string_view text, bool plus);

// Calls `each(name, value)` with every '&'-separated name=value pair of an
// URL-encoded text, both decoded; a pair without '=' has an empty value,
// empty pairs are skipped. Split by hand: libcurl's URL API gives the query whole.
template <class Each> void for_each_form_pair(std::string_view text, Each each);

// Decodes an application/x-www-form-urlencoded body: '&'-separated
// name=value pairs, '+' as space, %XX escapes. A malformed escape is kept
// as typed; pairs with an empty name are skipped; a repeated name keeps
// its last value.
FormFields parse_form(std::string_view body);

// Length of the valid UTF-8 sequence at the start of `s` (non-ASCII lead
// byte), or 0 when it is malformed, overlong or a surrogate.
std::size_t utf8_sequence_length(std::string_view s);

// Calls `each` with every code point of `text`; false when `text` is not
// valid UTF-8 (or `each` returns false).
template <class Each> bool for_each_code_point(std::string_view text, Each each);

// Valid UTF-8 without control characters (C0, DEL, C1): one line of text.
bool is_single_line_text(std::string_view text);

// Valid UTF-8 without control characters but line breaks (CR, LF) and
// tabs: text of several lines.
bool is_multiline_text(std::string_view text);

// `text` with &, <, >, " and ' written as entities, for HTML and XML
// content and attribute values.
std::string markup_escape(std::string_view text);

// ASCII letters lowered, other bytes kept.
std::string ascii_lower(std::string_view text);

// `s` without its leading and trailing spaces and tabs.
std::string_view trim_blanks(std::string_view s);

template <class Each> void for_each_form_pair(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty())
      continue;
    const std::size_t eq = pair.find('=');
    each(percent_decode(pair.substr(0, eq), true),
         eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1), true));
  }
}

template <class Each> bool for_each_code_point(std::string_view text, Each each) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    char32_t code = lead;
    std::size_t length = 1;
    if (lead >= 0x80) {
      length = utf8_sequence_length(text.substr(i));
      if (length == 0)
        return false;
      code = lead & (0x7f >> length);
      for (std::size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    }
    if (!each(code))
      return false;
    i += length;
  }
  return true;
}

} // namespace pib
