/*
 * Keeps token counts in database rows and works on them inside write transactions. Constructing a
 * Bucket finds or inserts the key's row and refills it in memory; spending and returning tokens
 * change only that memory until save() writes it. Limiter runs this sequence once per call, and
 * sweep_buckets() clears rows whose refill time has passed.
 */
#include "store/buckets.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>

namespace pib::store {

std::string bucket_key(std::string_view key) {
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(key.data()),
                     key.size(), nullptr, 0);
  char hex[sizeof hash * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

Bucket::Bucket(Connection &c, const BucketRule &rule, std::string_view key, std::int64_t now_ms)
    : c_(c), rule_(rule), key_(bucket_key(key)), now_ms_(now_ms), tokens_(rule.capacity) {
  // The row first, so that of two transactions meeting a new key the second
  // waits for the first and then reads what it wrote.
  c.exec("INSERT INTO buckets (kind, key, tokens, updated_ms, full_ms) VALUES ($1, $2, $3, $4, $4)"
         " ON CONFLICT (kind, key) DO NOTHING",
         {rule.kind, key_, static_cast<long long>(rule.capacity), now_ms});
  const Result row = c.exec("SELECT tokens, updated_ms FROM buckets WHERE kind = $1 AND key = $2" +
                                std::string(c.for_update()),
                            {rule.kind, key_});
  if (row.empty())
    return;
  const double stored = std::strtod(row.text(0, 0).c_str(), nullptr);
  const std::int64_t updated = row.integer(0, 1);
  const double elapsed = static_cast<double>(std::max<std::int64_t>(0, now_ms - updated));
  const double period = static_cast<double>(std::max<long long>(1, rule.period.count()));
  // Refill is proportional to elapsed time: with capacity 5, a period of 60000 ms and 1 token
  // stored, 12000 ms adds 1, giving 2.
  tokens_ = std::min(rule.capacity, stored + elapsed * rule.capacity / period);
  // Never moves back: a caller whose clock lags the stored time gains no tokens, and saving its
  // earlier time would let the same interval be credited twice.
  now_ms_ = std::max(now_ms, updated);
}

bool Bucket::take() {
  if (tokens_ < 1.0)
    return false;
  tokens_ -= 1.0;
  return true;
}

void Bucket::give_back() { tokens_ = std::min(rule_.capacity, tokens_ + 1.0); }

long long Bucket::seconds_until_token() const {
  if (tokens_ >= 1.0)
    return 0;
  const double period_s = static_cast<double>(rule_.period.count()) / 1000.0;
  // Rounded up so the token is there once the wait ends: 0.25 tokens at 5 per 60 s needs 0.75 * 60
  // / 5 = 9 s.
  return static_cast<long long>(std::ceil((1.0 - tokens_) * period_s / rule_.capacity));
}

void Bucket::save() {
  if (full()) {
    c_.exec("DELETE FROM buckets WHERE kind = $1 AND key = $2", {rule_.kind, key_});
    return;
  }
  const double period = static_cast<double>(rule_.period.count());
  // The moment the sweep may delete the row: 3 of 5 tokens with a 60000 ms period is full 24000 ms
  // after now_ms_.
  const auto full_ms =
      now_ms_ + static_cast<std::int64_t>(std::ceil((rule_.capacity - tokens_) * period / rule_.capacity));
  // Tokens as text: the exact double, bound without a float parameter kind.
  char tokens[64];
  std::snprintf(tokens, sizeof tokens, "%.17g", tokens_);
  c_.exec("UPDATE buckets SET tokens = CAST($3 AS DOUBLE PRECISION), updated_ms = $4, full_ms = $5"
          " WHERE kind = $1 AND key = $2",
          {rule_.kind, key_, std::string_view(tokens), now_ms_, full_ms});
}

Limiter::Taken Limiter::take(std::string_view key, std::chrono::system_clock::time_point now) {
  return db_.transact(Database::Mode::Write, [&](Connection &c) {
    Bucket bucket(c, rule_, key, epoch_ms(now));
    // A refusal needs no save(): the stored count and time give the same refill when next read.
    if (!bucket.take())
      return Taken{false, std::max(bucket.seconds_until_token(), 1LL)};
    bucket.save();
    return Taken{true, 0};
  });
}

void Limiter::give_back(std::string_view key, std::chrono::system_clock::time_point now) {
  db_.transact(Database::Mode::Write, [&](Connection &c) {
    Bucket bucket(c, rule_, key, epoch_ms(now));
    bucket.give_back();
    bucket.save();
  });
}

long long sweep_buckets(Database &db, std::int64_t now_ms) {
  return db.transact(Database::Mode::Write, [&](Connection &c) {
    return c.exec("DELETE FROM buckets WHERE full_ms <= $1", {now_ms}).changed();
  });
}

} // namespace pib::store
