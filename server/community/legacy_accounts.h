#pragma once

#include <filesystem>

namespace pib::store {
class Database;
}

namespace pib::community {

// Takes the accounts of an earlier version's file (community/accounts.sqlite
// in the state folder) into the state store, keeping names already there,
// then renames the file to "accounts.sqlite.imported"; nothing when there
// is no such file. False, with the file left, when it cannot be read.
bool import_legacy_accounts(const std::filesystem::path &file, store::Database &db);

} // namespace pib::community
