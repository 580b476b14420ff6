#pragma once

#include <cstddef>

namespace pib::community {

struct CommunityOptions {
  // Failed sign-ins per user name in login_window; a client address may
  // fail address_factor times as often, over all names.
  std::size_t login_attempts = 5;
};

inline constexpr std::size_t max_login_attempts_option = 1000;

} // namespace pib::community
