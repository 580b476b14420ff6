/*
 * Moves accounts from an old SQLite file into the state store in three steps: read every row into
 * memory, insert them in one transaction, then rename the file. A read that fails part way
 * therefore imports nothing.
 */
#include "community/legacy_accounts.h"

#include "console.h"
#include "store/database.h"
#include "text.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace pib::community {

bool import_legacy_accounts(const std::filesystem::path &file, store::Database &db) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return true;
  struct Account {
    std::string name, hash;
    long long created_s;
  };
  std::vector<Account> accounts;
  sqlite3 *old = nullptr;
  // NOFOLLOW makes a symbolic link fail to open, though is_regular_file above follows it; that
  // counts as unreadable.
  bool read = sqlite3_open_v2(file.c_str(), &old, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW,
                              nullptr) == SQLITE_OK;
  sqlite3_stmt *select = nullptr;
  read = read && sqlite3_prepare_v2(old, "SELECT name, password_hash, created FROM accounts", -1,
                                    &select, nullptr) == SQLITE_OK;
  int step = SQLITE_DONE;
  while (read && (step = sqlite3_step(select)) == SQLITE_ROW) {
    auto text = [select](int column) {
      const auto *value = sqlite3_column_text(select, column);
      return value ? std::string(reinterpret_cast<const char *>(value)) : std::string();
    };
    accounts.push_back({text(0), text(1), sqlite3_column_int64(select, 2)});
  }
  // The loop also ends on an error, and only SQLITE_DONE means that the last row was reached.
  read = read && step == SQLITE_DONE;
  // The statement goes before the connection, which will not close while one is open. Both calls
  // accept null, and a failed open can still leave a handle to close.
  sqlite3_finalize(select);
  sqlite3_close(old);
  if (!read) {
    report_error("cannot read the accounts of an earlier version in " + file.string());
    return false;
  }
  db.transact(store::Database::Mode::Write, [&](store::Connection &c) {
    for (const Account &account : accounts)
      c.exec("INSERT INTO accounts (name_key, name, password_hash, role, created_ms)"
             " VALUES ($1, $2, $3, 'user', $4) ON CONFLICT (name_key) DO NOTHING",
             {ascii_lower(account.name), account.name, account.hash, account.created_s * 1000});
  });
  // Renamed only after the transaction has returned, so if that throws, the file stays for another
  // run.
  std::filesystem::rename(file, file.string() + ".imported", ec);
  report_error("took " + std::to_string(accounts.size()) + " accounts of an earlier version into "
               "the state store");
  return true;
}

} // namespace pib::community
