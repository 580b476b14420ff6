#pragma once

#include <cstddef>

namespace pib::community {

struct CommunityOptions {
  // Failed sign-ins per user name in login_window; address_factor times as
  // many names may start failing from one client address.
  std::size_t login_attempts = 5;
};

inline constexpr std::size_t max_login_attempts_option = 1000;

} // namespace pib::community
