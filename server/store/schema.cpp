#include "store/schema.h"

#include <string>
#include <vector>

namespace pib::store {

namespace {

// Each migration is a list of statements, written for both engines; in
// them {ID} is an increasing whole-number key and {BLOB} a column of bytes.
// Add a migration at the end; never change one that has shipped.
const std::vector<std::vector<const char *>> &migrations() {
  static const std::vector<std::vector<const char *>> all = {
      // 1: the first shared store.
      {
          // Community (and staff) accounts: names matched without regard to
          // ASCII case through name_key; argon2id hashes, never passwords.
          "CREATE TABLE accounts ("
          " name_key TEXT PRIMARY KEY,"
          " name TEXT NOT NULL,"
          " password_hash TEXT NOT NULL,"
          " role TEXT NOT NULL DEFAULT 'user',"
          " created_ms BIGINT NOT NULL)",
          // Token buckets of the per-client limits (sign-in tries, uploads,
          // sends, registrations), keyed by a hash of the name or address.
          // A bucket with no row is full; full_ms is when a row's bucket is
          // full again, after which the row may go.
          "CREATE TABLE buckets ("
          " kind TEXT NOT NULL,"
          " key TEXT NOT NULL,"
          " tokens DOUBLE PRECISION NOT NULL,"
          " updated_ms BIGINT NOT NULL,"
          " full_ms BIGINT NOT NULL,"
          " PRIMARY KEY (kind, key))",
          "CREATE INDEX buckets_full ON buckets (full_ms)",
          // Analytics hits, oldest first by id; day: days since 1970 (UTC)
          // of the hit's arrival; fields: the hit as a JSON object.
          "CREATE TABLE hits ("
          " id {ID},"
          " day INTEGER NOT NULL,"
          " view TEXT NOT NULL,"
          " fields TEXT NOT NULL)",
          "CREATE INDEX hits_day ON hits (day)",
          // Hits a day per view, counted as they come: each hit adds one to
          // one of a few shards of its (day, view), so that hits of one view
          // from many processes do not all wait for one row.
          "CREATE TABLE view_counts ("
          " day INTEGER NOT NULL,"
          " view TEXT NOT NULL,"
          " shard INTEGER NOT NULL,"
          " hits BIGINT NOT NULL,"
          " PRIMARY KEY (day, view, shard))",
          // Photos waiting for their send.
          "CREATE TABLE uploads ("
          " name TEXT PRIMARY KEY,"
          " address TEXT NOT NULL,"
          " saved_ms BIGINT NOT NULL,"
          " photo {BLOB} NOT NULL)",
          "CREATE INDEX uploads_saved ON uploads (saved_ms)",
          "CREATE INDEX uploads_address ON uploads (address)",
          // Composed messages waiting for delivery. A worker claims one by
          // setting lease_ms (until when it is the worker's) and
          // lease_token (whose it is); one whose lease ran out is free again.
          "CREATE TABLE mail_queue ("
          " id {ID},"
          " kind TEXT NOT NULL,"
          " sender TEXT NOT NULL,"
          " recipient TEXT NOT NULL,"
          " message {BLOB} NOT NULL,"
          " token TEXT NOT NULL,"
          " queued_ms BIGINT NOT NULL,"
          " tries INTEGER NOT NULL DEFAULT 0,"
          " not_before_ms BIGINT NOT NULL,"
          " lease_ms BIGINT NOT NULL DEFAULT 0,"
          " lease_token TEXT)",
          "CREATE INDEX mail_queue_due ON mail_queue (not_before_ms)",
      },
      // 2: the studio.
      {
          // The daily counts by the language each hit named too ("en",
          // "cy", or "" for none): the table made again with lang in its key.
          "CREATE TABLE view_counts_by_language ("
          " day INTEGER NOT NULL,"
          " view TEXT NOT NULL,"
          " lang TEXT NOT NULL DEFAULT '',"
          " shard INTEGER NOT NULL,"
          " hits BIGINT NOT NULL,"
          " PRIMARY KEY (day, view, lang, shard))",
          "INSERT INTO view_counts_by_language (day, view, lang, shard, hits)"
          " SELECT day, view, '', shard, hits FROM view_counts",
          "DROP TABLE view_counts",
          "ALTER TABLE view_counts_by_language RENAME TO view_counts",
          // Staff sessions of the studio: id is a hash of the token only the
          // browser holds; staff_key the staff name in lower case; times in
          // milliseconds since 1970 of the studio's clock.
          "CREATE TABLE studio_sessions ("
          " id TEXT PRIMARY KEY,"
          " staff_key TEXT NOT NULL,"
          " staff TEXT NOT NULL,"
          " began_ms BIGINT NOT NULL,"
          " used_ms BIGINT NOT NULL)",
          "CREATE INDEX studio_sessions_staff ON studio_sessions (staff_key)",
      },
  };
  return all;
}

std::string for_engine(Engine engine, std::string sql) {
  auto replace = [&sql](std::string_view from, std::string_view to) {
    for (std::size_t at; (at = sql.find(from)) != std::string::npos;)
      sql.replace(at, from.size(), to);
  };
  const bool pg = engine == Engine::PostgreSQL;
  replace("{ID}", pg ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"
                     : "INTEGER PRIMARY KEY AUTOINCREMENT");
  replace("{BLOB}", pg ? "BYTEA" : "BLOB");
  return sql;
}

} // namespace

int newest_schema_version() { return static_cast<int>(migrations().size()); }

int current_schema_version(Connection &c) {
  const bool pg = c.engine() == Engine::PostgreSQL;
  const Result table =
      c.exec(pg ? "SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema()"
                  " AND tablename = 'schema_version'"
                : "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
  if (table.empty())
    return 0;
  const Result version = c.exec("SELECT version FROM schema_version");
  return version.empty() ? 0 : static_cast<int>(version.integer(0, 0));
}

void migrate(Connection &c) {
  c.lock(LockKey::Migrations);
  int version = current_schema_version(c);
  if (version > newest_schema_version())
    throw Failure("the state store has schema version " + std::to_string(version) +
                  ", newer than this program's " + std::to_string(newest_schema_version()));
  if (version == newest_schema_version())
    return;
  if (version == 0) {
    c.exec("CREATE TABLE schema_version (version INTEGER NOT NULL)");
    c.exec("INSERT INTO schema_version (version) VALUES (0)");
  }
  for (; version < newest_schema_version(); ++version) {
    for (const char *statement : migrations()[static_cast<std::size_t>(version)])
      c.exec(for_engine(c.engine(), statement));
  }
  c.exec("UPDATE schema_version SET version = $1", {version});
}

} // namespace pib::store
