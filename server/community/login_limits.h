#pragma once

#include "store/buckets.h"

#include <chrono>
#include <cstddef>
#include <string_view>

namespace pib::community {

// How often sign-ins may fail, counted in the state store, so that the
// limits hold across every server process on it. A try is counted before
// its password is checked, in one transaction that holds the name's row,
// so tries sent all at once, to one process or to several, meet the limits
// as surely as tries sent one after another; a try that succeeds is given
// back.
//
// Per user name: `attempts` failures in `window`. A name past that is held
// back, its right password too, until a try comes back (one every
// window / attempts).
//
// Per client address: a home or a school shares one, so the failures of
// names already failing are not added up there (each is bound by its own
// limit). The address counts only the names that start failing: at most
// `new_names` in `window`. Past that, a name with no failures of its own
// is held back at that address, one more let through every
// window / new_names; names already failing go on under their own limit.
class LoginLimits {
public:
  using Clock = std::chrono::system_clock;

  LoginLimits(store::Database &db, std::size_t attempts, std::size_t new_names,
              Clock::duration window);

  struct Try {
    bool allowed = false;
    long long wait_seconds = 0; // when held back: until a try comes back, at least 1
    bool counted_at_address = false;
  };
  // Counts a try of `name` (already reduced to its key) from `address`.
  Try begin(std::string_view name, std::string_view address, Clock::time_point now);
  // The try's password was right: the name's failures are cleared and the
  // address gets its count back.
  void succeeded(const Try &attempt, std::string_view name, std::string_view address,
                 Clock::time_point now);
  // The try's password was never checked: what begin() counted is given back.
  void cancel(const Try &attempt, std::string_view name, std::string_view address,
              Clock::time_point now);

private:
  // Gives the name back a try (or all of them), and the address its count.
  void give_back(const Try &attempt, bool clear, std::string_view name,
                 std::string_view address, Clock::time_point now);

  store::Database &db_;
  store::BucketRule names_;
  store::BucketRule addresses_;
};

} // namespace pib::community
