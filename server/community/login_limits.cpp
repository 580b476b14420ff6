/*
 * Keeps the two sign-in limits as token buckets in the store, one per name and one per address.
 * begin() spends tokens before the password check; succeeded() or cancel() then returns them, and
 * a failed check calls neither.
 */
#include "community/login_limits.h"

#include <algorithm>

namespace pib::community {

namespace {

// The cast truncates, so a window of 500 microseconds would become 0; the floor keeps it at 1 ms.
std::chrono::milliseconds in_ms(LoginLimits::Clock::duration window) {
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(window),
                  std::chrono::milliseconds(1));
}

} // namespace

// A limit of 0 is raised to 1, so each bucket can hold at least one token.
LoginLimits::LoginLimits(store::Database &db, std::size_t attempts, std::size_t new_names,
                         Clock::duration window)
    : db_(db),
      names_{"login-name", static_cast<double>(std::max<std::size_t>(attempts, 1)), in_ms(window)},
      addresses_{"login-address", static_cast<double>(std::max<std::size_t>(new_names, 1)),
                 in_ms(window)} {}

LoginLimits::Try LoginLimits::begin(std::string_view name, std::string_view address,
                                    Clock::time_point now) {
  return db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
    const auto ms = store::epoch_ms(now);
    // The name's row first, then the address's, in every transaction that
    // holds both: none waits for another in turn.
    store::Bucket by_name(c, names_, name, ms);
    // Must be read before take(). With 5 attempts, the first try finds 5 tokens and also counts at
    // the address; the next finds 4 and does not.
    const bool starts_failing = by_name.full();
    if (!by_name.take())
      return Try{false, std::max(by_name.seconds_until_token(), 1LL), false};
    if (!starts_failing) {
      by_name.save();
      return Try{true, 0, false};
    }
    store::Bucket by_address(c, addresses_, address, ms);
    if (!by_address.take()) // the name's try is not spent
      return Try{false, std::max(by_address.seconds_until_token(), 1LL), false};
    by_name.save();
    by_address.save();
    return Try{true, 0, true};
  });
}

void LoginLimits::give_back(const Try &attempt, bool clear, std::string_view name,
                            std::string_view address, Clock::time_point now) {
  db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
    const auto ms = store::epoch_ms(now);
    store::Bucket by_name(c, names_, name, ms);
    if (clear)
      by_name.reset();
    else
      by_name.give_back();
    by_name.save();
    // The address gets a token back only if this try took one there, as a later try of a failing
    // name did not.
    if (attempt.counted_at_address) {
      store::Bucket by_address(c, addresses_, address, ms);
      by_address.give_back();
      by_address.save();
    }
  });
}

void LoginLimits::succeeded(const Try &attempt, std::string_view name, std::string_view address,
                            Clock::time_point now) {
  give_back(attempt, true, name, address, now);
}

void LoginLimits::cancel(const Try &attempt, std::string_view name, std::string_view address,
                         Clock::time_point now) {
  // A held-back try spent nothing, so returning a token for it would raise the limit.
  if (attempt.allowed)
    give_back(attempt, false, name, address, now);
}

} // namespace pib::community
