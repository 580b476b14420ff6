#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace pib::community {

// Accounts of the community site in an SQLite file: user names (matched
// without regard to ASCII case) and argon2id password hashes from
// libsodium, never the passwords. Each account has a role: a community
// user, or staff of the studio; a name is one account, of one role, and
// every call works on the accounts of the role it is given. The file is made by the first account
// added; until then there are simply no accounts. Thread-safe; other
// processes (the account commands) may change the file meanwhile.
class AccountStore {
public:
  explicit AccountStore(std::filesystem::path database);
  ~AccountStore();
  AccountStore(const AccountStore &) = delete;
  AccountStore &operator=(const AccountStore &) = delete;

  enum class Role { User, Staff };
  enum class Change { Done, Exists, Missing, BadName, BadPassword, Failed };
  Change add(std::string_view name, std::string_view password, Role role = Role::User);
  Change remove(std::string_view name, Role role = Role::User);
  // A new password for an account of `role`.
  Change set_password(std::string_view name, std::string_view password,
                      Role role = Role::User);
  // Every name of `role`, sorted; nullopt when the file cannot be read.
  std::optional<std::vector<std::string>> names(Role role = Role::User);
  // Whether `name` is an account of `role`.
  bool has(std::string_view name, Role role);

  // The user name as stored when `password` is that user's and the account
  // has `role`; nullopt for a wrong password, an unknown user and another
  // role alike, which cost as much: a hash is checked either way.
  std::optional<std::string> check(std::string_view name, std::string_view password,
                                   Role role = Role::User);

  // 2 to 32 characters: letters (ASCII, Latin-1 and Latin Extended, the
  // Welsh ẁ ẃ ẅ ỳ), digits, and inside the name spaces, '.', '-', '_' and
  // apostrophes (' and ’).
  static bool is_valid_name(std::string_view name);
  // 6 to 1024 bytes.
  static bool is_valid_password(std::string_view password);

private:
  bool open(bool create); // mutex held
  std::optional<std::string> stored_hash(std::string_view name, Role role,
                                         std::string &stored_name);
  const std::string &dummy_hash();

  std::filesystem::path path_;
  std::mutex mutex_;
  sqlite3 *db_ = nullptr;
  std::once_flag dummy_once_;
  std::string dummy_hash_;
};

} // namespace pib::community
