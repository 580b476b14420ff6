/*
 * Token buckets, one for each key: a take costs one token, and tokens flow back evenly, a full
 * capacity in each period. The public methods hold the mutex and reach a bucket through bucket(),
 * which refills it up to `now` first. A key without a bucket counts as full, so full buckets can
 * be dropped when the table reaches max_keys_.
 */
#include "rate_limit.h"

#include <algorithm>
#include <cmath>

namespace pib {

// The lower bounds keep the divisions by period and capacity defined and let a bucket hold at
// least one whole token.
RateLimiter::RateLimiter(std::size_t capacity, Clock::duration period,
                         std::size_t max_keys)
    : capacity_(static_cast<double>(std::max<std::size_t>(capacity, 1))),
      period_(std::max(period, Clock::duration(1))),
      max_keys_(std::max<std::size_t>(max_keys, 1)) {}

double RateLimiter::refilled(const Bucket &bucket, Clock::time_point now) const {
  if (now <= bucket.updated)
    return bucket.tokens;
  const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
  const double period = std::chrono::duration<double>(period_).count();
  // With capacity 5 and a period of 60 s, 12 s bring back one token; fractions are kept.
  return std::min(capacity_, bucket.tokens + elapsed * capacity_ / period);
}

// Call with the mutex held, and use the pointer only under that same lock. Null means an unknown
// key, or with `add` a table that has no room.
RateLimiter::Bucket *RateLimiter::bucket(std::string_view key,
                                         Clock::time_point now, bool add) {
  std::string name(key);
  if (auto found = buckets_.find(name); found != buckets_.end()) {
    found->second.tokens = refilled(found->second, now);
    // Never moves back: an earlier `now` would otherwise let the same stretch of time be credited
    // twice.
    found->second.updated = std::max(found->second.updated, now);
    return &found->second;
  }
  if (!add)
    return nullptr;
  if (buckets_.size() >= max_keys_ && !has_room(now))
    return nullptr;
  return &buckets_.emplace(std::move(name), Bucket{capacity_, now}).first->second;
}

bool RateLimiter::has_room(Clock::time_point now) {
  // Loses nothing, as a dropped key would start again with a full bucket. This visits the whole
  // table, so callers try the size first.
  std::erase_if(buckets_, [&](const auto &entry) {
    return refilled(entry.second, now) >= capacity_;
  });
  return buckets_.size() < max_keys_;
}

// Takes nothing. Another thread may use the last token before a later take(), whose own result
// decides.
bool RateLimiter::allows(std::string_view key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const Bucket *found = bucket(key, now, false);
  // An unknown key is allowed only if take() could add it.
  if (!found)
    return buckets_.size() < max_keys_ || has_room(now);
  return found->tokens >= 1.0;
}

bool RateLimiter::take(std::string_view key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Bucket *found = bucket(key, now, true);
  if (!found || found->tokens < 1.0)
    return false;
  found->tokens -= 1.0;
  return true;
}

bool RateLimiter::full(std::string_view key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const Bucket *found = bucket(key, now, false);
  return !found || found->tokens >= capacity_;
}

void RateLimiter::give_back(std::string_view key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // A key without a bucket is already full, so there is nothing to return.
  if (Bucket *found = bucket(key, now, false))
    found->tokens = std::min(capacity_, found->tokens + 1.0);
}

void RateLimiter::reset(std::string_view key) {
  std::lock_guard lock(mutex_);
  buckets_.erase(std::string(key));
}

long long RateLimiter::seconds_until_allowed(std::string_view key,
                                             Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const Bucket *found = bucket(key, now, false);
  if (!found && buckets_.size() < max_keys_)
    return 0;
  // No room for the key: a whole period is the answer, the time in which an untouched bucket fills
  // from empty.
  if (!found)
    return std::chrono::duration_cast<std::chrono::seconds>(period_).count();
  if (found->tokens >= 1.0)
    return 0;
  const double period = std::chrono::duration<double>(period_).count();
  // Rounded up so that the token is there once the wait is over: 0.3 tokens at capacity 5 and 60 s
  // lack 0.7, which is 8.4 s, so 9.
  return static_cast<long long>(
      std::ceil((1.0 - found->tokens) * period / capacity_));
}

} // namespace pib
