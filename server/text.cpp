/*
 * Decodes, checks and escapes text, with no state kept between calls. A form body is split by
 * for_each_form_pair, which passes names and values through percent_decode before parse_form
 * stores them. The two text checks walk their input with for_each_code_point, which asks
 * utf8_sequence_length about a non-ASCII lead byte and stops at the first refusal.
 */
#include "text.h"

#include <curl/curl.h>

#include <climits>
#include <memory>
#include <new>
#include <stdexcept>

namespace pib {

// libcurl's decoder (its handle argument is unused), which keeps a malformed
// escape as typed; '+' becomes a space first, so that "%2B" stays a plus.
std::string percent_decode(std::string_view text, bool plus) {
  if (text.size() > INT_MAX)
    throw std::length_error("percent_decode: text too long"); // bodies are capped far below
  // The copy also ends in a zero byte, which an empty text needs: libcurl takes a length of 0 as a
  // request to call strlen.
  std::string input(text);
  if (plus) {
    for (char &c : input) {
      if (c == '+')
        c = ' ';
    }
  }
  // "%00" decodes to a zero byte, so the result is sized by this length and not by a terminator.
  int length = 0;
  const std::unique_ptr<char, decltype(&curl_free)> decoded(
      curl_easy_unescape(nullptr, input.data(), static_cast<int>(input.size()), &length),
      curl_free);
  if (!decoded)
    throw std::bad_alloc();
  return std::string(decoded.get(), static_cast<std::size_t>(length));
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

FormFields parse_form(std::string_view body) {
  FormFields fields;
  for_each_form_pair(body, [&](std::string name, std::string value) {
    if (!name.empty())
      fields.insert_or_assign(std::move(name), std::move(value));
  });
  return fields;
}

// `s` must not be empty, since its first byte is read before the size is checked.
std::size_t utf8_sequence_length(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // E0 A0 80 is U+0800, the first code point that needs three bytes, and ED A0 80 would be
    // U+D800, the first surrogate.
    if (lead == 0xe0)
      low = 0xa0;
    else if (lead == 0xed)
      high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the last code point.
    if (lead == 0xf0)
      low = 0x90;
    else if (lead == 0xf4)
      high = 0x8f;
  } else {
    return 0;
  }
  if (s.size() < length || byte(1) < low || byte(1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf)
      return 0;
  }
  return length;
}

bool is_single_line_text(std::string_view text) {
  return for_each_code_point(text, [](char32_t c) {
    return c >= 0x20 && !(c >= 0x7f && c <= 0x9f);
  });
}

bool is_multiline_text(std::string_view text) {
  return for_each_code_point(text, [](char32_t c) {
    return (c >= 0x20 || c == '\n' || c == '\r' || c == '\t') &&
           !(c >= 0x7f && c <= 0x9f);
  });
}

std::string markup_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

} // namespace pib
