#include "studio/sessions.h"

#include "private_files.h"
#include "sqlite_statement.h"

#include <sodium.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pib::studio {

namespace {

constexpr std::size_t token_bytes = 32;

std::string keyed_hash(std::string_view key, std::string_view message) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(message.data()),
                     message.size(), reinterpret_cast<const unsigned char *>(key.data()),
                     key.size());
  return to_hex({reinterpret_cast<const char *>(out), sizeof out});
}

// What the file keeps of a token.
std::string stored_id(std::string_view raw) { return keyed_hash({}, raw); }
std::string form_token_of(std::string_view raw) { return keyed_hash(raw, "pib studio form"); }

} // namespace

std::string to_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> from_hex(std::string_view hex, std::size_t size) {
  if (hex.size() != size * 2)
    return std::nullopt;
  std::string out(size, '\0');
  auto digit = [](char c) {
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

Sessions::Sessions(fs::path database, std::int64_t idle, std::int64_t lifetime)
    : path_(std::move(database)), idle_(idle), lifetime_(lifetime) {}

Sessions::~Sessions() { sqlite3_close(db_); }

bool Sessions::ready() {
  if (db_)
    return true;
  std::error_code ec;
  if (!make_private_dir(path_.parent_path(), ec))
    return false;
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return false;
  ::close(fd);
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(db_, 5000) != SQLITE_OK ||
      sqlite3_exec(db_,
                   "CREATE TABLE IF NOT EXISTS sessions ("
                   " id TEXT NOT NULL PRIMARY KEY,"
                   " staff TEXT NOT NULL COLLATE NOCASE,"
                   " began INTEGER NOT NULL,"
                   " used INTEGER NOT NULL)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

std::optional<Sessions::Opened> Sessions::open(std::string_view staff, std::int64_t now) {
  std::string raw(token_bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  std::lock_guard lock(mutex_);
  if (!ready())
    return std::nullopt;
  Statement ended(db_, "DELETE FROM sessions WHERE used < ?1 OR began < ?2 OR began > ?3");
  ended.bind(1, static_cast<long long>(now - idle_));
  ended.bind(2, static_cast<long long>(now - lifetime_));
  ended.bind(3, static_cast<long long>(now + idle_)); // from a clock that ran ahead
  ended.step();
  Statement insert(db_, "INSERT INTO sessions (id, staff, began, used) VALUES (?1, ?2, ?3, ?3)");
  insert.bind(1, stored_id(raw));
  insert.bind(2, staff);
  insert.bind(3, static_cast<long long>(now));
  if (insert.step() != SQLITE_DONE)
    return std::nullopt;
  Statement oldest(db_, "DELETE FROM sessions WHERE staff = ?1 AND id NOT IN"
                        " (SELECT id FROM sessions WHERE staff = ?1"
                        "  ORDER BY began DESC, rowid DESC LIMIT ?2)");
  oldest.bind(1, staff);
  oldest.bind(2, static_cast<long long>(max_per_staff));
  oldest.step();
  Opened opened{to_hex(raw), form_token_of(raw)};
  sodium_memzero(raw.data(), raw.size());
  return opened;
}

std::optional<Sessions::Session> Sessions::find(std::string_view token, std::int64_t now) {
  std::optional<std::string> raw = from_hex(token, token_bytes);
  if (!raw)
    return std::nullopt;
  const std::string id = stored_id(*raw);
  std::lock_guard lock(mutex_);
  if (!ready())
    return std::nullopt;
  std::string staff;
  std::int64_t began = 0, used = 0;
  {
    Statement select(db_, "SELECT staff, began, used FROM sessions WHERE id = ?1");
    select.bind(1, id);
    if (select.step() != SQLITE_ROW)
      return std::nullopt;
    staff = select.text(0);
    began = select.number(1);
    used = select.number(2);
  }
  if (now - used > idle_ || now - began > lifetime_ || now < began - idle_) {
    Statement erase(db_, "DELETE FROM sessions WHERE id = ?1");
    erase.bind(1, id);
    erase.step();
    return std::nullopt;
  }
  Session session{std::move(staff), form_token_of(*raw)};
  if (now > used) {
    Statement touch(db_, "UPDATE sessions SET used = ?2 WHERE id = ?1");
    touch.bind(1, id);
    touch.bind(2, static_cast<long long>(now));
    touch.step();
  }
  return session;
}

void Sessions::close(std::string_view token) {
  std::optional<std::string> raw = from_hex(token, token_bytes);
  if (!raw)
    return;
  std::lock_guard lock(mutex_);
  if (!ready())
    return;
  Statement erase(db_, "DELETE FROM sessions WHERE id = ?1");
  erase.bind(1, stored_id(*raw));
  erase.step();
}

void Sessions::close_all(std::string_view staff) {
  std::lock_guard lock(mutex_);
  if (!ready())
    return;
  Statement erase(db_, "DELETE FROM sessions WHERE staff = ?1");
  erase.bind(1, staff);
  erase.step();
}

} // namespace pib::studio
