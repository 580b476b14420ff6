#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pib {

// Token buckets keyed by a text (a client address, a user name): each key
// holds at most `capacity` tokens, refilled evenly over `period`; a key
// not seen before starts full. At most `max_keys` keys are tracked: full
// buckets are forgotten to make room, and while every tracked key is
// spending, new keys are refused. Thread-safe; time comes from the caller.
class RateLimiter {
public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(std::size_t capacity, Clock::duration period,
              std::size_t max_keys = 10000);

  // A token is left for `key`; nothing is spent.
  bool allows(std::string_view key, Clock::time_point now);
  // Spends one of `key`'s tokens; false, and nothing spent, when none is left.
  bool take(std::string_view key, Clock::time_point now);
  // `key`'s bucket is full: nothing spent, or all of it refilled.
  bool full(std::string_view key, Clock::time_point now);
  // Returns one token to `key`'s bucket (never past full).
  void give_back(std::string_view key, Clock::time_point now);
  // Fills `key`'s bucket again.
  void reset(std::string_view key);
  // Whole seconds until `key` has a token again (0 when it has one).
  long long seconds_until_allowed(std::string_view key, Clock::time_point now);

private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };
  // The key's bucket brought up to `now`; with `add`, made for a new key
  // when there is room. The mutex is held.
  Bucket *bucket(std::string_view key, Clock::time_point now, bool add);
  bool has_room(Clock::time_point now); // forgets full buckets; locked
  double refilled(const Bucket &bucket, Clock::time_point now) const;

  std::mutex mutex_;
  double capacity_;
  Clock::duration period_;
  std::size_t max_keys_;
  std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace pib
