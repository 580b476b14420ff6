#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pib::store {
class Database;
}

namespace pib::studio {

// Staff sessions of the studio in the state store, so that every server
// process on it knows them. A session is named by a random token from
// libsodium (32 bytes, in hex), which only the browser holds: the store
// keeps a hash of it. Its form token (against cross-site
// requests) is derived from the token, so it is never stored either. A
// session ends `idle` seconds after its last use and `lifetime` seconds
// after it began, whichever comes first. Thread-safe; a store that cannot
// be reached throws store::Unavailable.
class Sessions {
public:
  // `idle` and `lifetime` in seconds, as the times given below.
  Sessions(store::Database &db, std::int64_t idle, std::int64_t lifetime);
  Sessions(const Sessions &) = delete;
  Sessions &operator=(const Sessions &) = delete;

  struct Opened {
    std::string token;
    std::string form_token;
  };
  // A new session for `staff`; nullopt when it cannot be stored.
  std::optional<Opened> open(std::string_view staff, std::int64_t now);

  struct Session {
    std::string staff;
    std::string form_token;
  };
  // The live session of `token` (its last use now); nullopt for an unknown,
  // malformed or ended one.
  std::optional<Session> find(std::string_view token, std::int64_t now);
  void close(std::string_view token);
  // Ends every session of `staff` (removed, or a new password).
  void close_all(std::string_view staff);

  // Most sessions one staff member holds at once; the oldest end first.
  static constexpr int max_per_staff = 16;

private:
  store::Database &db_;
  std::int64_t idle_;
  std::int64_t lifetime_;
};

// The hex form of `bytes`, and back (nullopt unless exactly `size` bytes).
std::string to_hex(std::string_view bytes);
std::optional<std::string> from_hex(std::string_view hex, std::size_t size);

} // namespace pib::studio
