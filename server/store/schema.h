#pragma once

// The store's schema, made and moved forward by the server itself.

#include "store/database.h"

namespace pib::store {

// Brings the schema to the newest version, one migration at a time, in the
// caller's write transaction, holding the migration lock: of two processes
// starting at once, the second finds the work done. A store newer than
// this program (a version it does not know) is refused.
void migrate(Connection &c);

// The version in force, 0 for a new store.
int current_schema_version(Connection &c);

// The newest version this program knows.
int newest_schema_version();

} // namespace pib::store
