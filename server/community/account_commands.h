#pragma once

#include <cstdio>
#include <string>

namespace pib::store {
class Database;
}

namespace pib::community {

// The *Staff commands work on the studio's staff accounts, the others on
// the community users.
enum class AccountCommand { None, Add, Remove, List, AddStaff, RemoveStaff, ListStaff };

// Runs one account command on the accounts in `db`; the exit code
// (0 done, 1 refused or failed). Add reads the password from standard
// input: asked twice without echo on a terminal, else the first line.
// Messages go to `out` and `err`; a password never does.
int run_account_command(AccountCommand command, const std::string &name,
                        store::Database &db, std::FILE *in,
                        std::FILE *out, std::FILE *err);

} // namespace pib::community
