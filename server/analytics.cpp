// Analytics endpoints of the content server. Anyone may post, so what is
// kept is bounded: hits are small and the store drops the oldest.
//
// POST /analytics/collect
//   Body: application/x-www-form-urlencoded fields, as the app's analytics
//   client sends them: v (view name), tid (tracking id), t (client time in
//   ms), optionally dp, cd or any other field. Fields in the query string
//   are merged in; body fields win. The whole field map is stored.
//   204 on success, 400 when no field is given, 413 for a body over 512
//   bytes or fields (names and values, query included) over 512 bytes,
//   415 for multipart bodies, 503 with Retry-After while the store holds
//   --analytics-max-hits hits.
//
// GET /analytics/views[?page=P][&limit=N]
//   200, application/json: page P (from 1, default 1) of N hits (1 to
//   1000, default 100) of those kept, oldest first, each an object with one
//   string member per field, names sorted:
//     [{"t":"1700000000000","tid":"PIB-LOCAL-1","v":"home"}, ...]
//   X-Total-Count: the hits kept. When a later page holds hits, a Link
//   header names it: </analytics/views?page=P+1&limit=N>; rel="next".
//   400 for any other page or limit.
//
// GET /analytics/daily[?from=YYYY-MM-DD][&to=YYYY-MM-DD]
//   200, application/json: the hits a day per view from `from` to `to`
//   (UTC days; default: the last 30 days to today), by day then view:
//     [{"day":"2025-01-06","view":"screen_intro","hits":120}, ...]
//   400 for a bad date, `to` before `from`, or more than 366 days.
//
// Every accepted hit is in the state store before its 204, and its day's
// count with it; hits are kept --analytics-retention days (AnalyticsStore).
// The store's work runs on the store's pool: 503 with Retry-After while
// its queue is full or the store cannot be reached.
//
// Field values never reach the request log.

#include "analytics.h"

#include "http.h"
#include "request_body.h"
#include "store/database.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>

namespace pib {

std::string json_string(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t length = utf8_sequence_length(text.substr(i));
      if (length == 0) {
        out += "\xef\xbf\xbd";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20 || c == 0x7f) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xf];
      } else {
        out += static_cast<char>(c);
      }
    }
    ++i;
  }
  out += '"';
  return out;
}

std::optional<std::size_t> parse_count(std::string_view text,
                                       std::size_t max) {
  std::size_t value = 0;
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
      value < 1 || value > max)
    return std::nullopt;
  return value;
}

std::size_t field_bytes(const FormFields &fields) {
  std::size_t total = 0;
  for (const auto &[name, value] : fields)
    total += name.size() + value.size();
  return total;
}

namespace {

std::string hit_json(const FormFields &hit) {
  std::string out = "{";
  for (const auto &[name, value] : hit) {
    if (out.size() > 1)
      out += ',';
    out += json_string(name);
    out += ':';
    out += json_string(value);
  }
  out += '}';
  return out;
}

} // namespace

namespace {

// Shards of one day's count of one view (see store/schema.cpp).
constexpr unsigned count_shards = 64;
// Hits deleted by one transaction of apply_retention().
constexpr long long retention_batch = 5000;

// The view's name as stored: valid UTF-8, control characters and broken
// bytes as U+FFFD.
std::string plain_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : utf8_sequence_length(text.substr(i));
    if (length == 0 || c < 0x20 || c == 0x7f) {
      out += "\xef\xbf\xbd";
      i += length == 0 ? 1 : length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

} // namespace

long long day_number(std::chrono::system_clock::time_point when) {
  return std::chrono::floor<std::chrono::days>(when).time_since_epoch().count();
}

std::string day_text(long long day) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()),
                unsigned(date.day()));
  return text;
}

std::optional<long long> parse_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    return std::nullopt;
  auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9')
        return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (!year || !month || !day)
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{unsigned(*month)},
                                         std::chrono::day{unsigned(*day)}};
  if (!date.ok())
    return std::nullopt;
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

void AnalyticsStore::check_room() { full_ = size() >= max_hits_; }

bool AnalyticsStore::record(const FormFields &hit, std::chrono::system_clock::time_point now) {
  if (full_)
    return false;
  const std::string json = hit_json(hit);
  const auto found = hit.find("v");
  const std::string view = plain_text(found == hit.end() ? std::string_view() : found->second);
  const long long day = day_number(now);
  const long long shard = randombytes_uniform(count_shards);
  // The app's language when the hit names one; counted apart.
  const auto lang = hit.find("lang");
  const std::string_view language =
      lang != hit.end() && (lang->second == "en" || lang->second == "cy") ? std::string_view(lang->second)
                                                                          : std::string_view();
  static constexpr const char *count =
      "INSERT INTO view_counts (day, view, lang, shard, hits) VALUES ($1, $2, $5, $4, 1)"
      " ON CONFLICT (day, view, lang, shard) DO UPDATE SET hits = view_counts.hits + 1";
  const store::Params params{day, view, json, shard, language};
  if (db_.engine() == store::Engine::PostgreSQL) {
    // Both in one statement, a transaction by itself: the most hits an
    // engine shared by many servers can take.
    db_.transact(store::Database::Mode::Statement, [&](store::Connection &c) {
      c.exec(std::string("WITH hit AS (INSERT INTO hits (day, view, fields) VALUES ($1, $2, $3)) ") +
                 count,
             params);
    });
    return true;
  }
  db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
    c.exec("INSERT INTO hits (day, view, fields) VALUES ($1, $2, $3)", params);
    c.exec(count, params);
  });
  return true;
}

namespace {

std::size_t total_hits(store::Connection &c) {
  return static_cast<std::size_t>(
      c.exec("SELECT COALESCE(SUM(hits), 0) FROM view_counts").integer(0, 0));
}

} // namespace

std::size_t AnalyticsStore::size() {
  return db_.transact(store::Database::Mode::Read, [](store::Connection &c) { return total_hits(c); });
}

ViewsPage AnalyticsStore::page(std::size_t page, std::size_t limit) {
  return db_.transact(store::Database::Mode::Read, [&](store::Connection &c) {
    ViewsPage out;
    out.total = total_hits(c);
    out.json = "[";
    // Pages past the end are empty; the test keeps (page - 1) * limit from
    // overflowing.
    if (page > 0 && limit > 0 && page - 1 < out.total / limit + 1) {
      const std::size_t first = (page - 1) * limit;
      if (first < out.total) {
        const store::Result rows =
            c.exec("SELECT fields FROM hits ORDER BY id LIMIT $1 OFFSET $2",
                   {static_cast<long long>(limit), static_cast<long long>(first)});
        for (std::size_t i = 0; i < rows.size(); ++i) {
          if (i > 0)
            out.json += ",\n";
          out.json += rows.text(i, 0);
        }
        out.more = first + rows.size() < out.total;
      }
    }
    out.json += "]\n";
    return out;
  });
}

std::vector<DailyCount> AnalyticsStore::daily_counts(long long first_day, long long last_day,
                                                     std::size_t max_rows) {
  return counts(first_day, last_day, max_rows, false);
}

std::vector<DailyCount> AnalyticsStore::language_counts(long long first_day, long long last_day,
                                                         std::size_t max_rows) {
  return counts(first_day, last_day, max_rows, true);
}

std::vector<DailyCount> AnalyticsStore::counts(long long first_day, long long last_day,
                                               std::size_t max_rows, bool by_language) {
  // The column list is one of two fixed texts; the days and the limit are bound.
  const std::string keys = by_language ? "day, view, lang" : "day, view";
  const std::string sql = "SELECT " + keys + ", SUM(hits) FROM view_counts WHERE day >= $1 AND day <= $2"
                          " GROUP BY " + keys + " ORDER BY " + keys + " LIMIT $3";
  return db_.transact(store::Database::Mode::Read, [&](store::Connection &c) {
    const store::Result rows = c.exec(sql, {first_day, last_day, static_cast<long long>(max_rows)});
    std::vector<DailyCount> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      out.push_back({rows.integer(i, 0), rows.text(i, 1), rows.integer(i, by_language ? 3 : 2),
                     by_language ? rows.text(i, 2) : std::string()});
    return out;
  });
}

std::size_t AnalyticsStore::apply_retention(std::chrono::system_clock::time_point now, int days) {
  const long long keep_from = day_number(now) - days;
  db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
    c.exec("DELETE FROM view_counts WHERE day < $1", {keep_from});
  });
  std::size_t removed = 0;
  for (;;) {
    const long long gone = db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
      return c.exec("DELETE FROM hits WHERE id IN"
                    " (SELECT id FROM hits WHERE day < $1 ORDER BY id LIMIT $2)",
                    {keep_from, retention_batch})
          .changed();
    });
    removed += static_cast<std::size_t>(gone);
    if (gone < retention_batch)
      return removed;
  }
}

void register_analytics_routes(Router &router, AnalyticsStore &store,
                               std::shared_ptr<WorkPool> pool, Now now) {
  if (!now)
    now = &std::chrono::system_clock::now;
  // The checks here; the store's work on its pool.
  router.post(
      "/analytics/collect", max_analytics_body,
      [&store, now](const Request &req, Response &res) -> Deferred {
        RequestBody body = read_request_body(req, max_analytics_body);
        if (body.outcome != RequestBody::Outcome::Complete) {
          refuse_request_body(body, res);
          return {};
        }
        FormFields hit = parse_form(body.bytes);
        for (const auto &[name, value] : req.params) {
          if (!name.empty())
            hit.emplace(name, value);
        }
        if (hit.empty()) {
          res.status = 400;
          return {};
        }
        if (field_bytes(hit) > max_analytics_body) {
          res.status = 413;
          return {};
        }
        return {[&store, now, hit = std::move(hit)](Response &out) {
                  if (!store.record(hit, now())) {
                    out.status = 503; // full: room comes with the retention
                    out.set_header("Retry-After", "3600");
                    return Deferred{};
                  }
                  out.status = 204;
                  return Deferred{};
                },
                {},
                {}};
      },
      pool);

  router.get(
      "/analytics/views",
      [&store](const Request &req, Response &res) -> Deferred {
        // An absent parameter takes its default.
        auto param = [&req](const char *name, std::size_t fallback,
                            std::size_t max) -> std::optional<std::size_t> {
          if (!req.has_param(name))
            return fallback;
          return parse_count(req.get_param_value(name), max);
        };
        const auto page = param("page", 1, std::numeric_limits<std::size_t>::max());
        const auto limit = param("limit", default_views_page, max_views_page);
        if (!page || !limit) {
          res.status = 400;
          res.set_content("page: a whole number from 1; limit: 1 to " +
                              std::to_string(max_views_page) + "\n",
                          "text/plain; charset=utf-8");
          return {};
        }
        return {[&store, page = *page, limit = *limit](Response &out) {
                  ViewsPage views = store.page(page, limit);
                  out.set_header("X-Total-Count", std::to_string(views.total));
                  if (views.more)
                    out.set_header("Link", "</analytics/views?page=" + std::to_string(page + 1) +
                                               "&limit=" + std::to_string(limit) +
                                               ">; rel=\"next\"");
                  out.set_content(std::move(views.json), "application/json");
                  return Deferred{};
                },
                {},
                {}};
      },
      pool);

  router.get(
      "/analytics/daily",
      [&store, now](const Request &req, Response &res) -> Deferred {
        const long long today = day_number(now());
        auto day = [&req](const char *name, long long fallback) -> std::optional<long long> {
          return req.has_param(name) ? parse_day(req.get_param_value(name)) : fallback;
        };
        const auto to = day("to", today);
        const auto from = day("from", to ? *to - 29 : today);
        if (!from || !to || *to < *from || *to - *from >= max_daily_span) {
          res.status = 400;
          res.set_content("from, to: YYYY-MM-DD, to not before from, at most " +
                              std::to_string(max_daily_span) + " days\n",
                          "text/plain; charset=utf-8");
          return {};
        }
        return {[&store, from = *from, to = *to](Response &out) {
                  std::string json = "[";
                  for (const DailyCount &count : store.daily_counts(from, to)) {
                    if (json.size() > 1)
                      json += ",\n";
                    json += "{\"day\":\"" + day_text(count.day) + "\",\"view\":" +
                            json_string(count.view) +
                            ",\"hits\":" + std::to_string(count.hits) + "}";
                  }
                  json += "]\n";
                  out.set_content(std::move(json), "application/json");
                  return Deferred{};
                },
                {},
                {}};
      },
      pool);
}

} // namespace pib
