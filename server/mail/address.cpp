/*
 * Checks e-mail addresses byte by byte and takes the domain off one. The photo check walks the
 * domain label by label, while the plain one looks at its characters and first byte, so
 * pib@localhost passes the second and fails the first. Both build on the same small ASCII tests.
 */
#include "mail/address.h"

#include <algorithm>

namespace pib::mail {

namespace {

// Explicit ASCII ranges do not depend on the locale as isalpha does, and a byte above 127 matches
// none of them.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_address_char(char c) { return is_word(c) || c == '.' || c == '-'; }

} // namespace

bool is_photo_address(std::string_view address) {
  constexpr std::size_t longest = 254, longest_local = 64, longest_label = 63;
  const std::size_t at = address.find('@');
  // An @ at 0 must be ruled out before front() and back() are called on the local part.
  if (address.size() > longest || at == 0 || at == std::string_view::npos ||
      at > longest_local || address.find('@', at + 1) != std::string_view::npos)
    return false;
  const std::string_view local = address.substr(0, at);
  if (local.front() == '.' || local.back() == '.' ||
      local.find("..") != std::string_view::npos ||
      !std::all_of(local.begin(), local.end(),
                   [](char c) { return is_address_char(c) || c == '+'; }))
    return false;
  std::string_view rest = address.substr(at + 1);
  std::size_t labels = 0;
  std::string_view label;
  while (true) {
    const std::size_t dot = rest.find('.');
    label = rest.substr(0, dot);
    ++labels;
    if (label.empty() || label.size() > longest_label || label.front() == '-' ||
        label.back() == '-' ||
        !std::all_of(label.begin(), label.end(),
                     [](char c) { return is_letter(c) || is_digit(c) || c == '-'; }))
      return false;
    if (dot == std::string_view::npos)
      break;
    rest.remove_prefix(dot + 1);
  }
  // The last label, the top-level domain: letters only (.uk, .cymru, .wales).
  return labels >= 2 && label.size() >= 2 &&
         std::all_of(label.begin(), label.end(), is_letter);
}

bool is_plain_address(std::string_view address) {
  const std::size_t at = address.find('@');
  if (address.size() > 254 || at == std::string_view::npos || at == 0 ||
      at + 1 == address.size())
    return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  // A second @ fails here, as the domain's characters do not include it.
  return std::all_of(local.begin(), local.end(),
                     [](char c) { return is_address_char(c) || c == '+'; }) &&
         std::all_of(domain.begin(), domain.end(), [](char c) {
           return is_letter(c) || is_digit(c) || c == '.' || c == '-';
         }) &&
         domain.front() != '.' && domain.front() != '-';
}

std::string_view address_domain(std::string_view address) {
  const std::size_t at = address.rfind('@');
  return at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
}

} // namespace pib::mail
