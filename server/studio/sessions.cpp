/*
 * Opens, looks up and ends staff sessions kept as rows in the database. The raw random token is
 * the root of everything: its hash is the row's id, and a second hash keyed by it is the form
 * token, so find() can rebuild both from the cookie's hex alone. Times arrive in seconds and are
 * stored in milliseconds. open() also clears out dead rows, while find() drops an ended one when
 * it meets it.
 */
#include "studio/sessions.h"

#include "store/database.h"
#include "text.h"

#include <sodium.h>

namespace pib::studio {

namespace {

constexpr std::size_t token_bytes = 32;

// The store's times are milliseconds; the studio's clock gives seconds.
long long ms(std::int64_t seconds) { return static_cast<long long>(seconds) * 1000; }

// With an empty key this is libsodium's plain generic hash; otherwise the key must have a length
// the library accepts, as the 32-byte token does.
std::string keyed_hash(std::string_view key, std::string_view message) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(message.data()),
                     message.size(), reinterpret_cast<const unsigned char *>(key.data()),
                     key.size());
  return to_hex({reinterpret_cast<const char *>(out), sizeof out});
}

// What the store keeps of a token.
std::string stored_id(std::string_view raw) { return keyed_hash({}, raw); }
// The fixed message keeps this value apart from stored_id(), so knowing a row's id does not give
// the form token.
std::string form_token_of(std::string_view raw) { return keyed_hash(raw, "pib studio form"); }

} // namespace

std::string to_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Read as unsigned so that bytes from 0x80 up don't become negative indexes; 0xaf gives "af".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> from_hex(std::string_view hex, std::size_t size) {
  // The length is settled first, which keeps the index 2 * i + 1 below in range.
  if (hex.size() != size * 2)
    return std::nullopt;
  std::string out(size, '\0');
  auto digit = [](char c) {
    // Only lower case is taken, matching to_hex(), so a token has a single accepted spelling. For
    // "1f" the result is 1 * 16 + 15 = 31.
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const int high = digit(hex[2 * i]), low = digit(hex[2 * i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    out[i] = static_cast<char>(high * 16 + low);
  }
  return out;
}

Sessions::Sessions(store::Database &db, std::int64_t idle, std::int64_t lifetime)
    : db_(db), idle_(idle), lifetime_(lifetime) {}

std::optional<Sessions::Opened> Sessions::open(std::string_view staff, std::int64_t now) {
  std::string raw(token_bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  const std::string id = stored_id(raw);
  const std::string staff_key = ascii_lower(staff);
  try {
    db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
      // Sweeps out ended sessions of all staff, using the same limits as find().
      c.exec("DELETE FROM studio_sessions WHERE used_ms < $1 OR began_ms < $2 OR began_ms > $3",
             {ms(now - idle_), ms(now - lifetime_), ms(now + idle_)}); // from a clock that ran ahead
      c.exec("INSERT INTO studio_sessions (id, staff_key, staff, began_ms, used_ms)"
             " VALUES ($1, $2, $3, $4, $4)",
             {id, staff_key, staff, ms(now)});
      // Runs after the insert in the same transaction, so the new row counts towards the cap.
      c.exec("DELETE FROM studio_sessions WHERE staff_key = $1 AND id NOT IN"
             " (SELECT id FROM studio_sessions WHERE staff_key = $1"
             "  ORDER BY began_ms DESC, id DESC LIMIT $2)",
             {staff_key, static_cast<long long>(max_per_staff)});
    });
  } catch (const store::Failure &) {
    // The raw token is wiped on both ways out; on success only the hex and the form token leave.
    sodium_memzero(raw.data(), raw.size());
    return std::nullopt;
  }
  Opened opened{to_hex(raw), form_token_of(raw)};
  sodium_memzero(raw.data(), raw.size());
  return opened;
}

std::optional<Sessions::Session> Sessions::find(std::string_view token, std::int64_t now) {
  std::optional<std::string> raw = from_hex(token, token_bytes);
  if (!raw)
    return std::nullopt;
  const std::string id = stored_id(*raw);
  // Check and update share one write transaction, so the row can't change between them.
  const std::optional<std::string> staff =
      db_.transact(store::Database::Mode::Write, [&](store::Connection &c) -> std::optional<std::string> {
        const store::Result row = c.exec(
            "SELECT staff, began_ms, used_ms FROM studio_sessions WHERE id = $1", {id});
        if (row.empty())
          return std::nullopt;
        const std::int64_t began = row.integer(0, 1), used = row.integer(0, 2);
        // A session exactly at a limit still lives. One that began more than `idle` ahead of this
        // clock is ended too, since its age could not be judged.
        if (ms(now) - used > ms(idle_) || ms(now) - began > ms(lifetime_) ||
            ms(now) < began - ms(idle_)) {
          c.exec("DELETE FROM studio_sessions WHERE id = $1", {id});
          return std::nullopt;
        }
        // A caller with a slightly earlier `now` must not move the last use backwards.
        if (ms(now) > used)
          c.exec("UPDATE studio_sessions SET used_ms = $2 WHERE id = $1", {id, ms(now)});
        return row.text(0, 0);
      });
  if (!staff)
    return std::nullopt;
  return Session{*staff, form_token_of(*raw)};
}

void Sessions::close(std::string_view token) {
  std::optional<std::string> raw = from_hex(token, token_bytes);
  if (!raw)
    return;
  db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
    c.exec("DELETE FROM studio_sessions WHERE id = $1", {stored_id(*raw)});
  });
}

// Matches the lower-cased name, as open() stores it, so the spelling used at sign-in doesn't
// matter.
void Sessions::close_all(std::string_view staff) {
  db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
    c.exec("DELETE FROM studio_sessions WHERE staff_key = $1", {ascii_lower(staff)});
  });
}

} // namespace pib::studio
