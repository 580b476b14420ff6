// SQLite behind Database: one file, several connections (one a thread at a
// time), in write-ahead-log mode so that reads go on beside a write. A
// write transaction starts IMMEDIATE, taking the file's write lock at once,
// so two writers never deadlock on an upgrade; waits for that lock, and any
// statement, end within the statement timeout.

#include "private_files.h"
#include "store/engines.h"
#include "store/pool.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <string>
#include <thread>
#include <unordered_map>

namespace pib::store {

namespace {

class SqliteConnection : public Connection {
public:
  SqliteConnection(const std::filesystem::path &file, std::chrono::milliseconds timeout)
      : timeout_(timeout) {
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw Failure("cannot open " + file.string() + ": " + why);
    }
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
    // Long statements are interrupted at their deadline.
    sqlite3_progress_handler(db_, 1000, &SqliteConnection::overdue, this);
    // Switching a new file to the log takes it whole; another process
    // doing the same at that moment is waited for (the busy handler is not
    // asked here).
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      try {
        exec_plain("PRAGMA journal_mode = WAL");
        break;
      } catch (const Unavailable &) {
        if (std::chrono::steady_clock::now() > until) {
          sqlite3_close(db_);
          throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    exec_plain("PRAGMA synchronous = FULL");
    exec_plain("PRAGMA foreign_keys = ON");
  }
  ~SqliteConnection() override {
    for (auto &[sql, statement] : statements_)
      sqlite3_finalize(statement);
    sqlite3_close(db_);
  }

  Engine engine() const override { return Engine::SQLite; }
  bool healthy() const override { return db_ != nullptr; }
  void lock(LockKey) override {}

  void begin(bool write) override {
    exec_plain(write ? "BEGIN IMMEDIATE" : "BEGIN");
    in_transaction_ = true;
  }
  void commit() override {
    exec_plain("COMMIT");
    in_transaction_ = false;
  }
  void rollback() override {
    if (in_transaction_ && sqlite3_get_autocommit(db_) == 0)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    in_transaction_ = false;
  }

  Result exec(std::string_view sql, const Params &params) override {
    deadline_ = std::chrono::steady_clock::now() + timeout_;
    sqlite3_stmt *statement = prepare(sql);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const std::string name = "$" + std::to_string(i + 1);
      const int index = sqlite3_bind_parameter_index(statement, name.c_str());
      if (index == 0)
        continue; // not used by this statement
      const Param &p = params[i];
      switch (p.kind) {
      case Param::Kind::Null:
        sqlite3_bind_null(statement, index);
        break;
      case Param::Kind::Integer:
        sqlite3_bind_int64(statement, index, p.integer);
        break;
      // An empty view may have no data at all, which the library would bind as null.
      case Param::Kind::Text:
        sqlite3_bind_text64(statement, index, p.text.data() ? p.text.data() : "", p.text.size(),
                            SQLITE_STATIC, SQLITE_UTF8);
        break;
      case Param::Kind::Blob:
        sqlite3_bind_blob64(statement, index, p.text.data() ? p.text.data() : "", p.text.size(),
                            SQLITE_STATIC);
        break;
      }
    }
    Result result;
    const int columns = sqlite3_column_count(statement);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      auto &row = result.rows().emplace_back();
      row.reserve(static_cast<std::size_t>(columns));
      for (int k = 0; k < columns; ++k) {
        switch (sqlite3_column_type(statement, k)) {
        case SQLITE_NULL:
          row.emplace_back();
          break;
        case SQLITE_INTEGER:
          row.emplace_back(std::to_string(sqlite3_column_int64(statement, k)));
          break;
        default: {
          const void *bytes = sqlite3_column_blob(statement, k);
          const int size = sqlite3_column_bytes(statement, k);
          row.emplace_back(std::string(static_cast<const char *>(bytes),
                                       static_cast<std::size_t>(size)));
        }
        }
      }
    }
    if (step != SQLITE_DONE) {
      const int code = sqlite3_extended_errcode(db_);
      const std::string why = sqlite3_errmsg(db_);
      sqlite3_reset(statement);
      fail(code, why);
    }
    result.set_changed(sqlite3_changes64(db_));
    sqlite3_reset(statement);
    return result;
  }

private:
  static int overdue(void *self) {
    return std::chrono::steady_clock::now() > static_cast<SqliteConnection *>(self)->deadline_;
  }

  [[noreturn]] void fail(int code, const std::string &why) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_INTERRUPT:
      throw Unavailable("the state store is busy: " + why);
    case SQLITE_CONSTRAINT:
      throw Failure(why, code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY);
    default:
      throw Failure(why);
    }
  }

  void exec_plain(const char *sql) {
    deadline_ = std::chrono::steady_clock::now() + timeout_;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      fail(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
  }

  sqlite3_stmt *prepare(std::string_view sql) {
    std::string key(sql);
    if (auto found = statements_.find(key); found != statements_.end())
      return found->second;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
      fail(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
    // The statements a program uses are few; a bound keeps it so.
    if (statements_.size() >= 256) {
      for (auto &[text, old] : statements_)
        sqlite3_finalize(old);
      statements_.clear();
    }
    statements_.emplace(std::move(key), statement);
    return statement;
  }

  sqlite3 *db_ = nullptr;
  std::chrono::milliseconds timeout_;
  std::chrono::steady_clock::time_point deadline_{};
  bool in_transaction_ = false;
  std::unordered_map<std::string, sqlite3_stmt *> statements_;
};

} // namespace

std::unique_ptr<Database> open_sqlite(const DatabaseOptions &options) {
  const std::filesystem::path file = options.sqlite_file;
  std::error_code ec;
  if (!make_private_dir(file.parent_path(), ec))
    throw Failure("cannot make the folder of " + file.string() + ": " + ec.message());
  // Made for this user alone, whatever the umask (the library gives its
  // log the same mode), before any connection opens it: closing a
  // descriptor of the file later would drop the process's locks on it.
  if (!std::filesystem::exists(file, ec)) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST)
      throw Failure("cannot make " + file.string());
    if (fd >= 0)
      ::close(fd);
  }
  const auto timeout = options.statement_timeout;
  return std::make_unique<PooledDatabase>(Engine::SQLite, options, [file, timeout] {
    return std::make_unique<SqliteConnection>(file, timeout);
  });
}

} // namespace pib::store
