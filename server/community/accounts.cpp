#include "community/accounts.h"

#include "private_files.h"
#include "sqlite_statement.h"
#include "text.h"

#include <sodium.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <semaphore>

namespace fs = std::filesystem;

namespace pib::community {

namespace {

// Each hash check takes crypto_pwhash_MEMLIMIT_INTERACTIVE (64 MiB): at
// most this many run at once, whatever the number of requests.
std::counting_semaphore<2> hashing_slots(2);

struct HashingSlot {
  HashingSlot() { hashing_slots.acquire(); }
  ~HashingSlot() { hashing_slots.release(); }
};

// The hash of a random password nobody knows, with the parameters of
// crypto_pwhash_str_alg below: an unknown user costs one check like any
// other. Made afresh when the library's parameters have changed.
constexpr const char *built_in_dummy_hash =
    "$argon2id$v=19$m=65536,t=2,p=1$khFJuubTcq4Wp4vKinWU4Q$"
    "vJkUe6ZF8+fTxTtfQpdITLcAcGTjRq7Gu4/VgRd0Xm8";

bool hash_password(std::string_view password, std::string &hash) {
  char out[crypto_pwhash_STRBYTES];
  HashingSlot slot;
  if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return false;
  hash = out;
  return true;
}

bool verify_password(const std::string &hash, std::string_view password) {
  HashingSlot slot;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(),
                                  password.size()) == 0;
}

std::string_view role_text(AccountStore::Role role) {
  return role == AccountStore::Role::Staff ? "staff" : "user";
}

bool is_name_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') ||
         (c >= 0xc0 && c <= 0x24f && c != 0xd7 && c != 0xf7) ||
         (c >= 0x1e80 && c <= 0x1e85) || c == 0x1ef2 || c == 0x1ef3;
}

bool is_name_joiner(char32_t c) {
  return c == ' ' || c == '.' || c == '-' || c == '_' || c == '\'' || c == 0x2019;
}

} // namespace

AccountStore::AccountStore(fs::path database) : path_(std::move(database)) {}

AccountStore::~AccountStore() { sqlite3_close(db_); }

bool AccountStore::open(bool create) {
  if (db_)
    return true;
  std::error_code ec;
  if (!create && !fs::exists(path_, ec))
    return false;
  if (create && !make_private_dir(path_.parent_path(), ec))
    return false;
  if (create) {
    // Made for this user alone, whatever the umask; the library gives its
    // journal the same mode.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
      return false;
    ::close(fd);
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW;
  if (create)
    flags |= SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 5000);
  if (sqlite3_exec(db_,
                   "CREATE TABLE IF NOT EXISTS accounts ("
                   " name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,"
                   " password_hash TEXT NOT NULL,"
                   " created INTEGER NOT NULL,"
                   " role TEXT NOT NULL DEFAULT 'user')",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // Files from before roles: every account in them is a community user.
  // Another process may add the column meanwhile.
  auto has_roles = [this] {
    sqlite3_stmt *probe = nullptr;
    const bool ok = sqlite3_prepare_v2(db_, "SELECT role FROM accounts LIMIT 0", -1, &probe,
                                       nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    return ok;
  };
  if (!has_roles() &&
      sqlite3_exec(db_, "ALTER TABLE accounts ADD COLUMN role TEXT NOT NULL DEFAULT 'user'",
                   nullptr, nullptr, nullptr) != SQLITE_OK &&
      !has_roles()) {
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

bool AccountStore::is_valid_name(std::string_view name) {
  std::size_t count = 0;
  char32_t last = 0;
  const bool letters = for_each_code_point(name, [&](char32_t c) {
    if (!is_name_letter(c) && !(count > 0 && is_name_joiner(c)))
      return false;
    ++count;
    last = c;
    return count <= 32;
  });
  return letters && count >= 2 && !is_name_joiner(last);
}

bool AccountStore::is_valid_password(std::string_view password) {
  return password.size() >= 6 && password.size() <= 1024;
}

AccountStore::Change AccountStore::add(std::string_view name, std::string_view password,
                                       Role role) {
  if (!is_valid_name(name))
    return Change::BadName;
  if (!is_valid_password(password))
    return Change::BadPassword;
  std::string hash;
  if (!hash_password(password, hash))
    return Change::Failed;
  std::lock_guard lock(mutex_);
  if (!open(true))
    return Change::Failed;
  Statement insert(db_, "INSERT INTO accounts (name, password_hash, created, role)"
                        " VALUES (?1, ?2, ?3, ?4)");
  insert.bind(4, role_text(role));
  insert.bind(1, name);
  insert.bind(2, hash);
  insert.bind(3, static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count()));
  switch (insert.step()) {
  case SQLITE_DONE:
    return Change::Done;
  case SQLITE_CONSTRAINT:
    return Change::Exists;
  default:
    return Change::Failed;
  }
}

AccountStore::Change AccountStore::remove(std::string_view name, Role role) {
  std::lock_guard lock(mutex_);
  if (!open(false))
    return Change::Missing;
  Statement erase(db_, "DELETE FROM accounts WHERE name = ?1 AND role = ?2");
  erase.bind(1, name);
  erase.bind(2, role_text(role));
  if (erase.step() != SQLITE_DONE)
    return Change::Failed;
  return sqlite3_changes(db_) > 0 ? Change::Done : Change::Missing;
}

AccountStore::Change AccountStore::set_password(std::string_view name,
                                                std::string_view password, Role role) {
  if (!is_valid_password(password))
    return Change::BadPassword;
  if (!has(name, role))
    return Change::Missing;
  std::string hash;
  if (!hash_password(password, hash))
    return Change::Failed;
  std::lock_guard lock(mutex_);
  if (!open(false))
    return Change::Missing;
  Statement update(db_, "UPDATE accounts SET password_hash = ?1 WHERE name = ?2 AND role = ?3");
  update.bind(1, hash);
  update.bind(2, name);
  update.bind(3, role_text(role));
  if (update.step() != SQLITE_DONE)
    return Change::Failed;
  return sqlite3_changes(db_) > 0 ? Change::Done : Change::Missing;
}

bool AccountStore::has(std::string_view name, Role role) {
  std::lock_guard lock(mutex_);
  if (!open(false))
    return false;
  Statement select(db_, "SELECT 1 FROM accounts WHERE name = ?1 AND role = ?2");
  select.bind(1, name);
  select.bind(2, role_text(role));
  return select.step() == SQLITE_ROW;
}

std::optional<std::vector<std::string>> AccountStore::names(Role role) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  if (!open(false))
    return out;
  Statement select(db_, "SELECT name FROM accounts WHERE role = ?1 ORDER BY name");
  select.bind(1, role_text(role));
  int step;
  while ((step = select.step()) == SQLITE_ROW)
    out.push_back(select.text(0));
  if (step != SQLITE_DONE)
    return std::nullopt;
  return out;
}

std::optional<std::string> AccountStore::stored_hash(std::string_view name, Role role,
                                                     std::string &stored_name) {
  std::lock_guard lock(mutex_);
  if (!open(false))
    return std::nullopt;
  Statement select(db_, "SELECT name, password_hash FROM accounts WHERE name = ?1 AND role = ?2");
  select.bind(1, name);
  select.bind(2, role_text(role));
  if (select.step() != SQLITE_ROW)
    return std::nullopt;
  stored_name = select.text(0);
  return select.text(1);
}

const std::string &AccountStore::dummy_hash() {
  std::call_once(dummy_once_, [this] {
    dummy_hash_ = built_in_dummy_hash;
    if (crypto_pwhash_str_needs_rehash(dummy_hash_.c_str(),
                                       crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
      hash_password(random_hex(16), dummy_hash_);
  });
  return dummy_hash_;
}

std::optional<std::string> AccountStore::check(std::string_view name,
                                               std::string_view password, Role role) {
  std::string stored_name;
  const std::optional<std::string> hash = stored_hash(name, role, stored_name);
  if (!hash) {
    verify_password(dummy_hash(), password);
    return std::nullopt;
  }
  if (!verify_password(*hash, password))
    return std::nullopt;
  return stored_name;
}

} // namespace pib::community
