/*
 * Checks e-mail addresses by fixed character rules and cuts out the domain, without allocating.
 * Both checks split at the first '@'; as no permitted set contains that character, a second one
 * makes the address fail.
 */
#include "mail/address.h"

#include <algorithm>

namespace pib::mail {

namespace {

// Plain ASCII ranges: the result does not depend on the locale, and bytes from 0x80 up match
// nothing.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_address_char(char c) { return is_word(c) || c == '.' || c == '-'; }

} // namespace

bool is_photo_address(std::string_view address) {
  constexpr std::size_t longest = 254;
  const std::size_t at = address.find('@');
  if (address.size() > longest || at == std::string_view::npos)
    return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (local.size() < 2 || !is_letter(local[0]) ||
      !std::all_of(local.begin(), local.end(), is_address_char))
    return false;
  // domain: word, one or more, '.', any, two letters. So a full stop at
  // index 2 or later that leaves at least two characters after it.
  const std::size_t n = domain.size();
  if (n < 5 || !is_word(domain[0]) ||
      !std::all_of(domain.begin(), domain.end(), is_address_char) ||
      !is_letter(domain[n - 1]) || !is_letter(domain[n - 2]))
    return false;
  // The first full stop from index 2 decides, as a later one leaves less after it. "ab.cd" passes
  // with 2 + 3 <= 5; "a.bcd" has none from there on and fails.
  const std::size_t dot = domain.find('.', 2);
  return dot != std::string_view::npos && dot + 3 <= n;
}

bool is_plain_address(std::string_view address) {
  const std::size_t at = address.find('@');
  // Neither part may be empty, which also makes domain.front() below valid.
  if (address.size() > 254 || at == std::string_view::npos || at == 0 ||
      at + 1 == address.size())
    return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  return std::all_of(local.begin(), local.end(),
                     [](char c) { return is_address_char(c) || c == '+'; }) &&
         std::all_of(domain.begin(), domain.end(), [](char c) {
           return is_letter(c) || is_digit(c) || c == '.' || c == '-';
         }) &&
         domain.front() != '.' && domain.front() != '-';
}

// Returns a view into the caller's text, valid only as long as that text; empty without an '@'.
std::string_view address_domain(std::string_view address) {
  const std::size_t at = address.rfind('@');
  return at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
}

} // namespace pib::mail
