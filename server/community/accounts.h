#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pib::store {
class Database;
}

namespace pib::community {

// Who an account is for: a community user, or staff who run the service.
enum class Role { User, Staff };

// Accounts of the community site in the state store: user names (matched
// without regard to ASCII case) and argon2id password hashes from
// libsodium, never the passwords. A name is one account, of one role, and
// every call works on the accounts of the role it is given. Thread-safe;
// other processes (the account commands, other servers on the same store)
// may change them meanwhile. A store that cannot be reached throws
// store::Unavailable.
class AccountStore {
public:
  explicit AccountStore(store::Database &db);
  AccountStore(const AccountStore &) = delete;
  AccountStore &operator=(const AccountStore &) = delete;

  using Role = community::Role;
  enum class Change { Done, Exists, Missing, BadName, BadPassword, Failed };
  Change add(std::string_view name, std::string_view password, Role role = Role::User);
  Change remove(std::string_view name, Role role = Role::User);
  // A new password for an account of `role`.
  Change set_password(std::string_view name, std::string_view password,
                      Role role = Role::User);
  // Every name of `role`, sorted; nullopt when the store cannot be read.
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
  std::optional<std::string> stored_hash(std::string_view name, Role role,
                                         std::string &stored_name);
  const std::string &dummy_hash();

  store::Database &db_;
  std::once_flag dummy_once_;
  std::string dummy_hash_;
};

} // namespace pib::community
