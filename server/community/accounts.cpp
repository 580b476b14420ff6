/*
 * Keeps accounts as rows found by lowercased name and role, with an Argon2id hash in place of the
 * password. Adding or changing a password checks the input, then hashes, then opens a write
 * transaction; check() reads the stored hash and verifies against it, or against a dummy when
 * there is none. Hashing and verifying share one process-wide semaphore, so a caller may wait for
 * a slot. Changes report store failures as a Change value, while check() lets them through as
 * exceptions.
 */
#include "community/accounts.h"

#include "private_files.h"
#include "store/database.h"
#include "text.h"

#include <sodium.h>

#include <chrono>
#include <semaphore>

namespace pib::community {

namespace {

// Each hash check takes crypto_pwhash_MEMLIMIT_INTERACTIVE (64 MiB): at
// most this many run at once, whatever the number of requests.
std::counting_semaphore<2> hashing_slots(2);

// Holds a slot for its scope, so every return path frees it. A thread that has one must not take
// another: two threads doing so would wait for each other forever.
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

// The result string carries the algorithm, its parameters and the salt, so verify_password() needs
// nothing else. On failure, such as too little memory, `hash` keeps its old value, which
// dummy_hash() relies on.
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

// ASCII letters and digits, and further Latin letters; 0xd7 and 0xf7, the multiplication and
// division signs, lie inside that range and are left out.
bool is_name_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') ||
         (c >= 0xc0 && c <= 0x24f && c != 0xd7 && c != 0xf7) ||
         (c >= 0x1e80 && c <= 0x1e85) || c == 0x1ef2 || c == 0x1ef3;
}

bool is_name_joiner(char32_t c) {
  // 0x2019 is the typographic apostrophe, which many keyboards put in for the plain one.
  return c == ' ' || c == '.' || c == '-' || c == '_' || c == '\'' || c == 0x2019;
}

// These words are stored in the role column and matched by the queries below; changing one would
// hide the accounts already stored.
std::string_view role_name(Role role) { return role == Role::Staff ? "staff" : "user"; }

} // namespace

AccountStore::AccountStore(store::Database &db) : db_(db) {}

bool AccountStore::is_valid_name(std::string_view name) {
  std::size_t count = 0;
  char32_t last = 0;
  const bool letters = for_each_code_point(name, [&](char32_t c) {
    // A joiner needs a letter somewhere before it: "O'Neil" passes, "-al" fails at its first
    // character.
    if (!is_name_letter(c) && !(count > 0 && is_name_joiner(c)))
      return false;
    ++count;
    last = c;
    // Ends the walk at the 33rd code point, however long the input is.
    return count <= 32;
  });
  // The length is in code points, not bytes; `last` catches a joiner at the end, as in "Al-".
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
  // Hashed before the transaction opens, so that no write transaction stays open during the wait
  // for a slot.
  if (!hash_password(password, hash))
    return Change::Failed;
  try {
    db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
      c.exec("INSERT INTO accounts (name_key, name, password_hash, role, created_ms)"
             " VALUES ($1, $2, $3, $4, $5)",
             {ascii_lower(name), name, hash, role_name(role),
              store::epoch_ms(std::chrono::system_clock::now())});
    });
  } catch (const store::Failure &failure) {
    // No lookup comes first: a taken name shows as a unique violation, even when two adds of it
    // run at once.
    return failure.unique ? Change::Exists : Change::Failed;
  }
  return Change::Done;
}

AccountStore::Change AccountStore::set_password(std::string_view name,
                                                std::string_view password, Role role) {
  if (!is_valid_password(password))
    return Change::BadPassword;
  // Spares an unknown account the cost of a hash.
  if (!has(name, role))
    return Change::Missing;
  std::string hash;
  if (!hash_password(password, hash))
    return Change::Failed;
  try {
    const long long changed =
        db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
          return c.exec("UPDATE accounts SET password_hash = $1 WHERE name_key = $2 AND role = $3",
                        {hash, ascii_lower(name), role_name(role)})
              .changed();
        });
    // No row changed means the account went after has() had seen it.
    return changed > 0 ? Change::Done : Change::Missing;
  } catch (const store::Failure &) {
    return Change::Failed;
  }
}

bool AccountStore::has(std::string_view name, Role role) {
  if (!is_valid_name(name))
    return false;
  try {
    return db_.transact(store::Database::Mode::Read, [&](store::Connection &c) {
      return !c.exec("SELECT 1 FROM accounts WHERE name_key = $1 AND role = $2",
                     {ascii_lower(name), role_name(role)})
                  .empty();
    });
  } catch (const store::Failure &) {
    // A failed read looks the same to the caller as a missing account.
    return false;
  }
}

AccountStore::Change AccountStore::remove(std::string_view name, Role role) {
  try {
    const long long gone = db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
      return c.exec("DELETE FROM accounts WHERE name_key = $1 AND role = $2",
                    {ascii_lower(name), role_name(role)})
          .changed();
    });
    // The name is not validated here; one that add() would refuse matches no row and gives
    // Missing.
    return gone > 0 ? Change::Done : Change::Missing;
  } catch (const store::Failure &) {
    return Change::Failed;
  }
}

std::optional<std::vector<std::string>> AccountStore::names(Role role) {
  try {
    return db_.transact(store::Database::Mode::Read, [&](store::Connection &c) {
      const store::Result rows =
          c.exec("SELECT name FROM accounts WHERE role = $1 ORDER BY name_key", {role_name(role)});
      std::vector<std::string> out;
      for (std::size_t i = 0; i < rows.size(); ++i)
        out.push_back(rows.text(i, 0));
      return out;
    });
  } catch (const store::Failure &) {
    // Sets a failed read apart from a role without accounts, which gives an empty vector.
    return std::nullopt;
  }
}

std::optional<std::string> AccountStore::stored_hash(std::string_view name, Role role,
                                                     std::string &stored_name) {
  // Failures are not caught, so nullopt means only that there is no such account.
  const store::Result row = db_.transact(store::Database::Mode::Read, [&](store::Connection &c) {
    return c.exec("SELECT name, password_hash FROM accounts WHERE name_key = $1 AND role = $2",
                  {ascii_lower(name), role_name(role)});
  });
  if (row.empty())
    return std::nullopt;
  stored_name = row.text(0, 0);
  return row.text(0, 1);
}

const std::string &AccountStore::dummy_hash() {
  // Threads that arrive during the first call wait for it, and later ones only read the string. If
  // the fresh hash cannot be made, the built-in one stays.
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
  // Names that are never account names (bad UTF-8, a NUL) are not looked up.
  const std::optional<std::string> hash =
      is_valid_name(name) ? stored_hash(name, role, stored_name) : std::nullopt;
  if (!hash) {
    // The result is dropped, as only the time spent matters. dummy_hash() returns, its own slot
    // freed, before verify_password() takes one.
    verify_password(dummy_hash(), password);
    return std::nullopt;
  }
  if (!verify_password(*hash, password))
    return std::nullopt;
  // The spelling kept in the accounts row, which may differ in case from the name given.
  return stored_name;
}

} // namespace pib::community
