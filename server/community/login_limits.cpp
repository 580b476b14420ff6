#include "community/login_limits.h"

#include <algorithm>

namespace pib::community {

LoginLimits::LoginLimits(std::size_t attempts, std::size_t new_names,
                         Clock::duration window)
    : names_(attempts, window), addresses_(new_names, window) {}

LoginLimits::Try LoginLimits::begin(std::string_view name, std::string_view address,
                                    Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const bool starts_failing = names_.full(name, now);
  if (!names_.take(name, now))
    return {false, std::max(names_.seconds_until_allowed(name, now), 1LL), false};
  if (!starts_failing)
    return {true, 0, false};
  if (!addresses_.take(address, now)) {
    names_.give_back(name, now);
    return {false, std::max(addresses_.seconds_until_allowed(address, now), 1LL), false};
  }
  return {true, 0, true};
}

void LoginLimits::succeeded(const Try &attempt, std::string_view name,
                            std::string_view address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  names_.reset(name);
  if (attempt.counted_at_address)
    addresses_.give_back(address, now);
}

void LoginLimits::cancel(const Try &attempt, std::string_view name, std::string_view address,
                         Clock::time_point now) {
  if (!attempt.allowed)
    return;
  std::lock_guard lock(mutex_);
  names_.give_back(name, now);
  if (attempt.counted_at_address)
    addresses_.give_back(address, now);
}

} // namespace pib::community
