/*
 * Ties a sqlite3_stmt to an object's lifetime: parameters are bound by index from 1, step() runs
 * the statement, and text() and number() read the current row by column from 0.
 */
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace pib {

// One prepared SQLite statement with its parameters bound in order.
class Statement {
public:
  Statement(sqlite3 *db, const char *sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
      statement_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(statement_); }
  // A copy would finalize the same sqlite3_stmt twice.
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  bool ok() const { return statement_ != nullptr; }
  void bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before step().
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
  void bind(int index, long long value) { sqlite3_bind_int64(statement_, index, value); }
  int step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
  std::string text(int column) const {
    const auto *value = sqlite3_column_text(statement_, column);
    // NULL reads as an empty string; the length is asked for after the text, whose conversion
    // could change it.
    return value ? std::string(reinterpret_cast<const char *>(value),
                               static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                 : std::string();
  }
  long long number(int column) const { return sqlite3_column_int64(statement_, column); }

private:
  sqlite3_stmt *statement_ = nullptr;
};

} // namespace pib
