#pragma once

// The two engines behind Database (store/database.h). Each throws
// Unavailable when it cannot be reached now, and Failure for anything else.

#include "store/database.h"

namespace pib::store {

// The SQLite file options.sqlite_file (made, mode 0600, in a folder made
// mode 0700, when missing), in write-ahead-log mode.
std::unique_ptr<Database> open_sqlite(const DatabaseOptions &options);

// PostgreSQL through libpq at options.url.
std::unique_ptr<Database> open_postgresql(const DatabaseOptions &options);

} // namespace pib::store
