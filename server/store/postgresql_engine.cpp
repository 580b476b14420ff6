// PostgreSQL behind Database, through libpq. Each connection prepares the
// statements it runs once and keeps them; every session has the statement
// timeout, and a bound on how long it may sit in an open transaction, so
// that a process that stops answering cannot hold rows for long. A lost
// connection (the server restarted, the network cut) makes the statement
// fail with Unavailable; the pool drops it and the next transaction
// connects anew.

#include "store/engines.h"
#include "store/pool.h"
#include "text.h"

#include <libpq-fe.h>


#include <cstring>
#include <string>
#include <unordered_map>

namespace pib::store {

namespace {

// Type ids of the parameters (pg_type.h).
constexpr Oid int8_oid = 20;
constexpr Oid bytea_oid = 17;

// The first line of libpq's message: it names the server, never the
// password.
std::string first_line(const char *message) {
  std::string text = message ? message : "";
  if (const std::size_t end = text.find('\n'); end != std::string::npos)
    text.resize(end);
  return text.empty() ? std::string("no reason given") : text;
}

// `message` without the password `url` may hold (user:PASSWORD@ or
// password=...), as typed and as decoded: libpq may quote the address it
// could not read.
std::string without_password(std::string message, const std::string &url) {
  std::vector<std::string> secrets;
  const std::size_t scheme = url.find("://");
  const std::size_t at = url.rfind('@', url.find('/', scheme == std::string::npos ? 0 : scheme + 3));
  if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
    const std::string user_info = url.substr(scheme + 3, at - scheme - 3);
    if (const std::size_t colon = user_info.find(':'); colon != std::string::npos)
      secrets.push_back(user_info.substr(colon + 1));
  }
  for (std::size_t key = url.find("password="); key != std::string::npos;
       key = url.find("password=", key + 1))
    secrets.push_back(url.substr(key + 9, url.find_first_of("& ", key + 9) - key - 9));
  for (const std::string &secret : secrets) {
    if (secret.empty())
      continue;
    for (const std::string &form : {secret, percent_decode(secret, false)}) {
      for (std::size_t found; !form.empty() && (found = message.find(form)) != std::string::npos;)
        message.replace(found, form.size(), "***");
    }
  }
  return message;
}

bool is_unavailable_state(std::string_view state) {
  // Connection faults, the server shutting down or starting, a statement
  // cancelled at its timeout, a lock not had in time, out of resources.
  return state.starts_with("08") || state.starts_with("57") || state.starts_with("53") ||
         state == "55P03" || state == "58000" || state == "58030";
}

class PgConnection : public Connection {
public:
  PgConnection(const std::string &url, const DatabaseOptions &options) {
    const std::string timeout =
        std::to_string(std::max<long long>(1, (options.connect_timeout.count() + 999) / 1000));
    // The session's own bounds, sent with the start-up packet.
    const std::string settings =
        "-c statement_timeout=" + std::to_string(options.statement_timeout.count()) +
        " -c lock_timeout=" + std::to_string(options.statement_timeout.count()) +
        " -c idle_in_transaction_session_timeout=" +
        std::to_string(std::max<long long>(10000, 4 * options.statement_timeout.count()));
    const char *keys[] = {"dbname", "connect_timeout", "application_name", "options",
                          "keepalives_idle", "keepalives_interval", "keepalives_count", nullptr};
    const char *values[] = {url.c_str(), timeout.c_str(), "pib-content-server", settings.c_str(),
                            "30", "10", "3", nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      const std::string why =
          without_password(first_line(conn_ ? PQerrorMessage(conn_) : "out of memory"), url);
      PQfinish(conn_);
      conn_ = nullptr;
      throw Unavailable(why);
    }
  }
  ~PgConnection() override { PQfinish(conn_); }

  Engine engine() const override { return Engine::PostgreSQL; }
  bool healthy() const override { return conn_ && PQstatus(conn_) == CONNECTION_OK && !broken_; }

  void lock(LockKey key) override {
    exec("SELECT pg_advisory_xact_lock($1)", {static_cast<long long>(key)});
  }

  void begin(bool) override {
    plain("BEGIN");
    in_transaction_ = true;
  }
  void commit() override {
    in_transaction_ = false;
    plain("COMMIT");
  }
  void rollback() override {
    if (!in_transaction_ || !healthy())
      return;
    in_transaction_ = false;
    PGresult *res = PQexec(conn_, "ROLLBACK");
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
      broken_ = true;
    PQclear(res);
  }

  Result exec(std::string_view sql, const Params &params) override {
    const std::string &name = prepared(sql, params);
    std::vector<const char *> values(params.size());
    std::vector<int> lengths(params.size());
    std::vector<int> formats(params.size());
    // Numbers and text go as C strings (a text holding a NUL is refused:
    // it would be cut short), bytes as they are.
    std::vector<std::string> strings(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Param &p = params[i];
      switch (p.kind) {
      case Param::Kind::Null:
        values[i] = nullptr;
        break;
      case Param::Kind::Integer:
        strings[i] = std::to_string(p.integer);
        values[i] = strings[i].c_str();
        break;
      case Param::Kind::Text:
        if (!p.text.empty() && std::memchr(p.text.data(), 0, p.text.size()) != nullptr)
          throw Failure("a text value holds a NUL byte");
        strings[i].assign(p.text);
        values[i] = strings[i].c_str();
        break;
      case Param::Kind::Blob:
        values[i] = p.text.data() ? p.text.data() : "";
        lengths[i] = static_cast<int>(p.text.size());
        formats[i] = 1;
        break;
      }
    }
    PGresult *res = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()),
                                   values.data(), lengths.data(), formats.data(), 0);
    return take(res);
  }

private:
  // The name of `sql`'s prepared statement on this connection, prepared
  // now when it is new here.
  const std::string &prepared(std::string_view sql, const Params &params) {
    std::string key(sql);
    if (auto found = statements_.find(key); found != statements_.end())
      return found->second;
    if (statements_.size() >= 256) {
      plain("DEALLOCATE ALL");
      statements_.clear();
    }
    std::vector<Oid> types(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (params[i].kind == Param::Kind::Integer)
        types[i] = int8_oid;
      else if (params[i].kind == Param::Kind::Blob)
        types[i] = bytea_oid;
    }
    std::string name = "s" + std::to_string(++prepared_count_);
    take(PQprepare(conn_, name.c_str(), key.c_str(), static_cast<int>(types.size()),
                   types.data()));
    return statements_.emplace(std::move(key), std::move(name)).first->second;
  }

  void plain(const char *sql) { take(PQexec(conn_, sql)); }

  // The rows of `res`, which it frees; throws for an error.
  Result take(PGresult *res) {
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char *state_field = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
      const std::string state = state_field ? state_field : "";
      const std::string why =
          first_line(res ? PQresultErrorMessage(res) : PQerrorMessage(conn_));
      PQclear(res);
      if (PQstatus(conn_) != CONNECTION_OK || state.empty() || is_unavailable_state(state)) {
        if (PQstatus(conn_) != CONNECTION_OK || state.empty())
          broken_ = true;
        throw Unavailable(why);
      }
      throw Failure(why, state == "23505", state == "40001" || state == "40P01");
    }
    Result result;
    const int rows = PQntuples(res);
    const int columns = PQnfields(res);
    result.rows().reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      auto &row = result.rows().emplace_back();
      row.reserve(static_cast<std::size_t>(columns));
      for (int k = 0; k < columns; ++k) {
        if (PQgetisnull(res, r, k)) {
          row.emplace_back();
        } else if (PQftype(res, k) == bytea_oid) {
          std::size_t size = 0;
          unsigned char *bytes = PQunescapeBytea(
              reinterpret_cast<const unsigned char *>(PQgetvalue(res, r, k)), &size);
          if (!bytes) {
            PQclear(res);
            throw Failure("out of memory reading bytes");
          }
          row.emplace_back(std::string(reinterpret_cast<const char *>(bytes), size));
          PQfreemem(bytes);
        } else {
          row.emplace_back(std::string(PQgetvalue(res, r, k),
                                       static_cast<std::size_t>(PQgetlength(res, r, k))));
        }
      }
    }
    const char *changed = PQcmdTuples(res);
    result.set_changed(changed && *changed ? std::stoll(changed) : 0);
    PQclear(res);
    return result;
  }

  PGconn *conn_ = nullptr;
  bool broken_ = false;
  bool in_transaction_ = false;
  std::unordered_map<std::string, std::string> statements_;
  unsigned long prepared_count_ = 0;
};

class PgDatabase : public PooledDatabase {
public:
  PgDatabase(const DatabaseOptions &options)
      : PooledDatabase(Engine::PostgreSQL, options, [url = options.url, options] {
          return std::make_unique<PgConnection>(url, options);
        }) {}
};

} // namespace

std::unique_ptr<Database> open_postgresql(const DatabaseOptions &options) {
  return std::make_unique<PgDatabase>(options);
}

} // namespace pib::store
