/*
 * Runs units of work on pooled connections and reads their results, whichever engine is behind
 * them. Database::run() acquires a connection, wraps the work in a transaction unless the mode is
 * Statement, and releases the connection on every path, retrying some failures. PooledDatabase
 * opens connections on demand up to a limit, and its mutex guards the idle list, the open count
 * and the reconnect state. Database::open() picks the engine and migrates the schema before
 * handing the database out.
 */
#include "store/database.h"

#include "console.h"
#include "store/engines.h"
#include "store/pool.h"
#include "store/schema.h"

#include <charconv>

namespace pib::store {

namespace {

// The wait after a failed connect before the next is tried.
constexpr auto reconnect_pause = std::chrono::milliseconds(250);

} // namespace

bool Result::is_null(std::size_t row, std::size_t column) const {
  return !rows_.at(row).at(column).has_value();
}

const std::string &Result::text(std::size_t row, std::size_t column) const {
  // Static because a reference is returned; NULL and an empty string look the same here, and
  // is_null() tells them apart.
  static const std::string empty;
  const Cell &cell = rows_.at(row).at(column);
  return cell ? *cell : empty;
}

// Reads leading digits only: "12.5" gives 12, while NULL, text without a number and an overflowing
// value give 0.
long long Result::integer(std::size_t row, std::size_t column) const {
  const std::string &cell = text(row, column);
  long long value = 0;
  std::from_chars(cell.data(), cell.data() + cell.size(), value);
  return value;
}

std::string_view Connection::for_update() const {
  // SQLite has no FOR UPDATE clause, so callers append an empty string there.
  return engine() == Engine::PostgreSQL ? " FOR UPDATE" : "";
}

std::string_view Connection::skip_locked() const {
  return engine() == Engine::PostgreSQL ? " FOR UPDATE SKIP LOCKED" : "";
}

bool is_database_url(std::string_view url) {
  return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::int64_t epoch_ms(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

// The work may run up to three times, each on a newly acquired connection, so effects outside the
// transaction can repeat. A failure to acquire is thrown at once, being outside the try.
void Database::run(Mode mode, const std::function<void(Connection &)> &work) {
  // A deadlock broken by the engine, or a connection found dead at the
  // start: the transaction again, twice at most.
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<Connection> connection = acquire();
    bool begun = false;
    try {
      if (mode != Mode::Statement)
        connection->begin(mode == Mode::Write);
      // Set before the work starts: from here on an Unavailable is passed to the caller and never
      // retried, even in Statement mode.
      begun = true;
      work(*connection);
      if (mode != Mode::Statement)
        connection->commit();
      release(std::move(connection));
      return;
    } catch (const Failure &failure) {
      connection->rollback();
      release(std::move(connection));
      if (attempt < 2 && retry_after_failure(failure))
        continue;
      throw;
    } catch (const Unavailable &) {
      // A connection found dead at its first statement (kept from before
      // the engine restarted) is dropped and another tried; a busy store is
      // not asked again.
      const bool dead = !connection->healthy();
      connection->rollback();
      release(std::move(connection));
      if (!begun && dead && attempt < 2)
        continue;
      throw;
    } catch (...) {
      connection->rollback();
      release(std::move(connection));
      throw;
    }
  }
}

int Database::schema_version() {
  return transact(Mode::Read, [](Connection &c) { return current_schema_version(c); });
}

std::unique_ptr<Database> Database::open(const DatabaseOptions &options, std::string &error) {
  std::unique_ptr<Database> db;
  try {
    if (options.url.empty())
      db = open_sqlite(options);
    else
      db = open_postgresql(options);
    // Migration needs a working connection, so an unreachable store is reported here through
    // `error` and a null result.
    db->transact(Mode::Write, [](Connection &c) { migrate(c); });
  } catch (const std::exception &failure) {
    error = failure.what();
    return nullptr;
  }
  return db;
}

// No connection is made yet; the limit is at least 1, as with 0 every acquire() would wait and
// time out.
PooledDatabase::PooledDatabase(Engine engine, const DatabaseOptions &options, Connect connect)
    : Database(engine), connect_(std::move(connect)),
      max_(std::max<std::size_t>(options.connections, 1)), wait_(options.wait_timeout) {}

PooledDatabase::~PooledDatabase() = default;

void PooledDatabase::report(bool reachable, const std::string &why) {
  // The mutex is held.
  if (reachable == !reported_down_)
    return;
  reported_down_ = !reachable;
  report_error(reachable ? std::string("the state store is reachable again")
                         : "the state store cannot be reached: " + why);
}

std::unique_ptr<Connection> PooledDatabase::acquire() {
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  for (;;) {
    if (!idle_.empty()) {
      std::unique_ptr<Connection> connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
    if (open_ < max_) {
      // Within the pause after a failed connect, callers fail at once instead of each trying the
      // store again.
      if (std::chrono::steady_clock::now() < retry_at_)
        throw Unavailable("the state store cannot be reached");
      // The slot is counted before unlocking, so other threads cannot exceed max_ while this one
      // connects.
      ++open_;
      lock.unlock();
      try {
        std::unique_ptr<Connection> connection = connect_();
        lock.lock();
        report(true, {});
        return connection;
      } catch (const std::exception &failure) {
        lock.lock();
        --open_;
        retry_at_ = std::chrono::steady_clock::now() + reconnect_pause;
        report(false, failure.what());
        // A waiter wakes to the freed slot and, during the pause, fails promptly rather than
        // waiting out its deadline.
        freed_.notify_one();
        throw Unavailable(failure.what());
      }
    }
    // A timeout counts only if there is still no idle connection and no free slot; otherwise the
    // loop goes round again.
    if (freed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        open_ >= max_)
      throw Unavailable("every connection to the state store is busy");
  }
}

void PooledDatabase::release(std::unique_ptr<Connection> connection) {
  if (!connection)
    return;
  const bool healthy = connection->healthy();
  if (!healthy)
    connection.reset(); // closed off the lock
  std::lock_guard lock(mutex_);
  if (healthy)
    idle_.push_back(std::move(connection));
  else
    --open_;
  // Either outcome helps a waiter: an idle connection to take, or a slot to open one in.
  freed_.notify_one();
}

bool PooledDatabase::retry_after_failure(const Failure &failure) const { return failure.retry; }

} // namespace pib::store
