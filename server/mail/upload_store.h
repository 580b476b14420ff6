#pragma once

#include "store/database.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pib::mail {

// How many uploads may wait for their send, and how they are made room for.
struct UploadLimits {
  std::size_t max_kept = 256; // in all; more are refused until some go
  std::size_t max_per_address = 8; // from one client address
  // Under pressure, once this many wait, uploads not sent within
  // pressure_age are deleted, oldest first, to make room.
  std::size_t high_water = 192;
  std::chrono::seconds pressure_age{120};
};

// Photos uploaded for an e-mail, in the state store under a name the store
// makes (32 random hex digits and ".jpg"), until a send takes it (from any
// process on the store) or it expires. The limits count what the store
// holds, under the store's upload lock, so they hold across processes.
// Thread-safe; throws store::Unavailable when the store cannot be reached.
class UploadStore {
public:
  using Clock = std::chrono::system_clock;

  UploadStore(store::Database &db, std::chrono::seconds expiry, UploadLimits limits);

  struct Saved {
    enum class Outcome {
      Stored,
      Full,        // max_kept wait, none of them past pressure_age
      AddressFull, // max_per_address wait from this address
      Failed,
    };
    Outcome outcome = Outcome::Failed;
    std::string name;          // when Stored
    long long retry_after = 0; // seconds until there is room, when full
  };
  // Stores `bytes` from client `address` under a new name.
  Saved save(std::string_view bytes, const std::string &address, Clock::time_point now);

  // A name of the form save() makes: nothing else names an upload.
  static bool is_upload_name(std::string_view name);

  // Takes the upload out of the store inside the caller's transaction:
  // its bytes, or nullopt when there is no such upload (or a concurrent
  // take got it first). Rolled back with the transaction.
  static std::optional<std::string> take(store::Connection &c, std::string_view name);
  // The same in a transaction of its own.
  std::optional<std::string> take(std::string_view name);

  // Deletes uploads saved before `now` - expiry; returns how many went.
  std::size_t sweep(Clock::time_point now);

  std::size_t count();
  // The oldest waiting upload's time, when one waits.
  std::optional<Clock::time_point> oldest();
  std::chrono::seconds expiry() const { return expiry_; }

private:
  store::Database &db_;
  std::chrono::seconds expiry_;
  UploadLimits limits_;
};

} // namespace pib::mail
