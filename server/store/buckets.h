#pragma once

// Token buckets kept in the store, so that a limit holds across every
// server process: each key (a client address, a user name) holds at most
// `capacity` tokens, refilled evenly over `period`; a key not seen before
// starts full. Keys are stored as a hash, never as typed. A full bucket
// has no row: a row goes once its bucket is full again (when it is next
// written, or by sweep()), so the table holds only the keys spending in
// the last period.

#include "store/database.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace pib::store {

struct BucketRule {
  std::string kind; // which limit: "send", "login-name", ...
  double capacity;
  std::chrono::milliseconds period;
};

// One key's bucket, read and locked inside a write transaction and brought
// up to `now_ms`; save() writes it back.
class Bucket {
public:
  Bucket(Connection &c, const BucketRule &rule, std::string_view key, std::int64_t now_ms);

  bool full() const { return tokens_ >= rule_.capacity; }
  // Spends a token; false, and nothing spent, when none is left.
  bool take();
  // One token back, never past full.
  void give_back();
  // Full again.
  void reset() { tokens_ = rule_.capacity; }
  // Whole seconds until a token is back (0 when there is one).
  long long seconds_until_token() const;
  void save();

private:
  Connection &c_;
  const BucketRule &rule_;
  std::string key_;
  std::int64_t now_ms_;
  double tokens_;
};

// A limit whose every call is a transaction of its own.
class Limiter {
public:
  Limiter(Database &db, BucketRule rule) : db_(db), rule_(std::move(rule)) {}

  struct Taken {
    bool allowed = false;
    long long wait_seconds = 0; // when refused: until a token is back, at least 1
  };
  Taken take(std::string_view key, std::chrono::system_clock::time_point now);
  void give_back(std::string_view key, std::chrono::system_clock::time_point now);

private:
  Database &db_;
  BucketRule rule_;
};

// Deletes the rows of every bucket full again by `now_ms`; how many went.
long long sweep_buckets(Database &db, std::int64_t now_ms);

// The stored form of a key: a hash, fixed in length whatever was typed.
std::string bucket_key(std::string_view key);

} // namespace pib::store
