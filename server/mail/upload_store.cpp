/*
 * Keeps uploaded photos as database rows between the upload and the send. save() makes the name
 * and inserts the row under a lock, after making room and testing the limits; take() removes the
 * row and hands back its photo. sweep() deletes what was not taken before the expiry. Times are
 * stored as milliseconds since the epoch.
 */
#include "mail/upload_store.h"

#include "private_files.h"

#include <algorithm>

namespace pib::mail {

namespace {

constexpr std::string_view upload_suffix = ".jpg";
constexpr std::size_t name_digits = 32;

// Rounds up, so a client does not come back too early: 1500 ms gives 2. A time already past gives
// 1.
long long seconds_until(std::int64_t when_ms, std::int64_t now_ms) {
  return std::max<long long>((when_ms - now_ms + 999) / 1000, 1);
}

} // namespace

UploadStore::UploadStore(store::Database &db, std::chrono::seconds expiry, UploadLimits limits)
    : db_(db), expiry_(expiry), limits_(limits) {}

UploadStore::Saved UploadStore::save(std::string_view bytes, const std::string &address,
                                     Clock::time_point now) {
  const std::int64_t now_ms = store::epoch_ms(now);
  const std::int64_t expiry_ms = expiry_.count() * 1000;
  const std::int64_t pressure_ms = std::chrono::milliseconds(limits_.pressure_age).count();
  std::string name = random_hex(name_digits / 2) + std::string(upload_suffix);
  return db_.transact(store::Database::Mode::Write, [&](store::Connection &c) -> Saved {
    // Every save counts the whole table: one at a time, across processes.
    c.lock(store::LockKey::Uploads);
    auto count = [&c] {
      return static_cast<std::size_t>(c.exec("SELECT COUNT(*) FROM uploads").integer(0, 0));
    };
    std::size_t waiting = count();
    // Under pressure the oldest uploads not sent in time make room.
    if (waiting >= limits_.high_water) {
      // One more than the surplus, to leave a place for the new upload: with 192 waiting and a
      // high water of 192, one goes.
      const long long excess = static_cast<long long>(waiting - limits_.high_water + 1);
      c.exec("DELETE FROM uploads WHERE name IN (SELECT name FROM uploads WHERE saved_ms <= $1"
             " ORDER BY saved_ms LIMIT $2)",
             {now_ms - pressure_ms, excess});
      // Counted again because uploads younger than the pressure age stay, so fewer than `excess`
      // may have gone.
      waiting = count();
    }
    const store::Result mine = c.exec(
        "SELECT COUNT(*), MIN(saved_ms) FROM uploads WHERE address = $1", {address});
    if (static_cast<std::size_t>(mine.integer(0, 0)) >= limits_.max_per_address) {
      // Room again when the oldest of this address's uploads expires.
      return {Saved::Outcome::AddressFull, {}, seconds_until(mine.integer(0, 1) + expiry_ms, now_ms)};
    }
    if (waiting >= limits_.max_kept) {
      const store::Result first = c.exec("SELECT MIN(saved_ms) FROM uploads");
      // The oldest upload can make room by pressure or by expiry, whichever comes first: at a
      // pressure age of 120 s and a longer expiry, one saved 50 s ago gives 70 s.
      const std::int64_t room =
          first.is_null(0, 0) ? now_ms : first.integer(0, 0) + std::min(pressure_ms, expiry_ms);
      return {Saved::Outcome::Full, {}, seconds_until(room, now_ms)};
    }
    c.exec("INSERT INTO uploads (name, address, saved_ms, photo) VALUES ($1, $2, $3, $4)",
           {name, address, now_ms, store::Param::blob(bytes)});
    return {Saved::Outcome::Stored, name, 0};
  });
}

bool UploadStore::is_upload_name(std::string_view name) {
  if (name.size() != name_digits + upload_suffix.size() || !name.ends_with(upload_suffix))
    return false;
  // Lower case alone passes. The size test above keeps begin() + name_digits inside the name.
  return std::all_of(name.begin(), name.begin() + name_digits, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

std::optional<std::string> UploadStore::take(store::Connection &c, std::string_view name) {
  // Any other text is turned down without a query.
  if (!is_upload_name(name))
    return std::nullopt;
  // Whoever deletes the row owns it: two sends naming one upload send it once.
  store::Result row = c.exec("DELETE FROM uploads WHERE name = $1 RETURNING photo", {name});
  if (row.empty())
    return std::nullopt;
  return std::move(*row.rows()[0][0]);
}

std::optional<std::string> UploadStore::take(std::string_view name) {
  return db_.transact(store::Database::Mode::Write,
                      [&](store::Connection &c) { return take(c, name); });
}

std::size_t UploadStore::sweep(Clock::time_point now) {
  // The comparison is strict: an upload exactly as old as the expiry stays until a later sweep.
  const std::int64_t cutoff = store::epoch_ms(now) - expiry_.count() * 1000;
  return static_cast<std::size_t>(
      db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
        return c.exec("DELETE FROM uploads WHERE saved_ms < $1", {cutoff}).changed();
      }));
}

std::size_t UploadStore::count() {
  return static_cast<std::size_t>(db_.transact(store::Database::Mode::Read, [](store::Connection &c) {
    return c.exec("SELECT COUNT(*) FROM uploads").integer(0, 0);
  }));
}

std::optional<UploadStore::Clock::time_point> UploadStore::oldest() {
  const store::Result first = db_.transact(store::Database::Mode::Read, [](store::Connection &c) {
    return c.exec("SELECT MIN(saved_ms) FROM uploads");
  });
  // MIN over an empty table still gives one row, holding null.
  if (first.is_null(0, 0))
    return std::nullopt;
  return Clock::time_point(std::chrono::milliseconds(first.integer(0, 0)));
}

} // namespace pib::mail
