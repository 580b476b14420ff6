#pragma once

// The server's state store: one interface over two engines. SQLite, a file
// in the state folder, is the default and needs nothing set up; PostgreSQL
// (--database postgresql://...) lets several server processes, on one
// machine or many, share one state.
//
// Everything the server keeps goes through a Database: the accounts
// (community/accounts.h), the sign-in tries and the other per-client
// limits (store/buckets.h), the analytics hits and their daily counts
// (analytics.h), the photo uploads (mail/upload_store.h) and the mail
// queue (mail/mail_queue.h). Those classes write their SQL once, against
// Connection below; the few places where the engines differ are asked of
// the connection (for_update(), skip_locked(), lock()).
//
// SQL rules: placeholders $1, $2, ... (the same in both engines), every
// value bound as a Param, never spliced into the text; times are whole
// milliseconds since 1970 (UTC) given by the caller, so that tests choose
// them and every process reads the same.
//
// The schema is made and moved forward by the server itself at open, one
// numbered migration at a time (store/schema.cpp), inside one transaction
// that holds the store's migration lock: two processes starting at once
// migrate it once.
//
// Bounds: at most `connections` connections (each thread that works on
// the store takes one for a transaction and gives it back); a wait of at
// most wait_timeout for a free one; every statement ends within
// statement_timeout. Whatever the store cannot do now (the engine down or
// restarting, every connection busy, a lock held too long) throws
// Unavailable, which the HTTP layer answers 503 with Retry-After; a lost
// connection is made again by the next transaction that needs one.
//
// To keep something new: a migration at the end of store/schema.cpp (its
// tables, written for both engines), and a class of its own that takes a
// Database& and runs its statements in transact(); test it in
// tests/server/test_state_store.cpp, whose every case runs on both engines.
//
// Nothing here logs the connection string, which may hold a password.

#include "http.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pib::store {

enum class Engine { SQLite, PostgreSQL };

// The store cannot serve now; try again shortly.
struct Unavailable : ServiceUnavailable {
  using ServiceUnavailable::ServiceUnavailable;
};

// A statement failed for another reason. `unique` when it broke a
// uniqueness constraint (an account name taken); `retry` when the engine
// asks for the transaction again (a deadlock it broke).
struct Failure : std::runtime_error {
  Failure(const std::string &what, bool unique = false, bool retry = false)
      : std::runtime_error(what), unique(unique), retry(retry) {}
  bool unique;
  bool retry;
};

// A value bound to a placeholder. Text and blobs are viewed, not copied:
// they must outlive the call they are passed to.
struct Param {
  enum class Kind { Null, Integer, Text, Blob };
  Param(std::nullptr_t) {}
  Param(long long value) : kind(Kind::Integer), integer(value) {}
  Param(int value) : Param(static_cast<long long>(value)) {}
  Param(long value) : Param(static_cast<long long>(value)) {}
  Param(unsigned long value) : Param(static_cast<long long>(value)) {}
  Param(std::string_view value) : kind(Kind::Text), text(value) {}
  Param(const std::string &value) : Param(std::string_view(value)) {}
  Param(const char *value) : Param(std::string_view(value)) {}
  static Param blob(std::string_view bytes) {
    Param out(bytes);
    out.kind = Kind::Blob;
    return out;
  }

  Kind kind = Kind::Null;
  long long integer = 0;
  std::string_view text;
};

using Params = std::vector<Param>;

// The rows a statement returned, every cell as its text (integers in
// decimal, blobs as their bytes) or null.
class Result {
public:
  using Cell = std::optional<std::string>;
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  bool is_null(std::size_t row, std::size_t column) const;
  const std::string &text(std::size_t row, std::size_t column) const; // "" for null
  long long integer(std::size_t row, std::size_t column) const;       // 0 for null
  // Rows changed by an INSERT, UPDATE or DELETE.
  long long changed() const { return changed_; }

  std::vector<std::vector<Cell>> &rows() { return rows_; }
  void set_changed(long long changed) { changed_ = changed; }

private:
  std::vector<std::vector<Cell>> rows_;
  long long changed_ = 0;
};

// Locks held by a transaction until it ends, across every process on the
// store, for work that must see and change a whole table at once (the
// upload limits count every waiting upload).
enum class LockKey : std::int64_t {
  Migrations = 0x70696201,
  Uploads = 0x70696202,
  MailQueue = 0x70696203,
};

// One connection to the store, lent to one thread for one transaction.
class Connection {
public:
  virtual ~Connection() = default;
  virtual Engine engine() const = 0;
  // Runs one statement with `params` bound to $1, $2, ...
  virtual Result exec(std::string_view sql, const Params &params = {}) = 0;
  // Holds `key` until the transaction ends (PostgreSQL: an advisory lock;
  // SQLite: a write transaction holds the whole file already).
  virtual void lock(LockKey key) = 0;

  // Appended to a SELECT whose rows the transaction will change: locks
  // them (PostgreSQL), or nothing where the write transaction has the
  // whole file (SQLite).
  std::string_view for_update() const;
  // The same, skipping rows that another transaction holds, so that
  // several workers each take a different row.
  std::string_view skip_locked() const;

  // Whether the connection can still be used; a broken one is dropped.
  virtual bool healthy() const = 0;
  virtual void begin(bool write) = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0; // never throws
};

struct DatabaseOptions {
  // postgresql://... (or postgres://, or a libpq "key=value" string);
  // empty for the SQLite file.
  std::string url;
  std::filesystem::path sqlite_file; // when url is empty
  std::size_t connections = 16;
  std::chrono::milliseconds statement_timeout{5000};
  std::chrono::milliseconds wait_timeout{2000};   // for a free connection
  std::chrono::milliseconds connect_timeout{3000}; // for a new one
};

// A URL the server accepts for --database: postgresql:// or postgres://.
bool is_database_url(std::string_view url);

class Database {
public:
  // Opens the store and brings its schema up to date; null with `error`
  // set (never holding the URL) when it cannot.
  static std::unique_ptr<Database> open(const DatabaseOptions &options, std::string &error);
  virtual ~Database() = default;

  Engine engine() const { return engine_; }

  // Statement: `work` runs a single statement, which is a transaction of
  // its own (no BEGIN and COMMIT around it: one round trip fewer each).
  enum class Mode { Read, Write, Statement };
  // Runs `work` in one transaction on a pooled connection and commits it;
  // rolls back and rethrows when `work` throws. `work` may be run again
  // when the engine asks for it (a deadlock broken), so it must leave
  // nothing behind but its result.
  template <class Work>
  auto transact(Mode mode, Work &&work) -> decltype(work(std::declval<Connection &>()));

  // The schema version in force.
  int schema_version();

protected:
  explicit Database(Engine engine) : engine_(engine) {}
  // A connection for one transaction: a free one, a new one while fewer
  // than `connections` are open, or one given back within wait_timeout;
  // Unavailable otherwise.
  virtual std::unique_ptr<Connection> acquire() = 0;
  // Gives it back; a broken one is dropped.
  virtual void release(std::unique_ptr<Connection> connection) = 0;
  // True when a failure (Failure's text) asks for the transaction again.
  virtual bool retry_after_failure(const Failure &failure) const = 0;

private:
  void run(Mode mode, const std::function<void(Connection &)> &work);
  Engine engine_;
};

template <class Work>
auto Database::transact(Mode mode, Work &&work) -> decltype(work(std::declval<Connection &>())) {
  using Out = decltype(work(std::declval<Connection &>()));
  if constexpr (std::is_void_v<Out>) {
    run(mode, [&](Connection &c) { work(c); });
  } else {
    std::optional<Out> out;
    run(mode, [&](Connection &c) { out.emplace(work(c)); });
    return std::move(*out);
  }
}

// Milliseconds since 1970 of a system clock time.
std::int64_t epoch_ms(std::chrono::system_clock::time_point when);

} // namespace pib::store
