#pragma once

#include "text.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pib {

class Router;
class WorkPool;
namespace store {
class Database;
}

// Largest hit: a screen view (name, tracking id, time) takes well under
// this. Larger bodies, and hits whose field names and values together
// (query string included) are larger, get 413 and are not kept.
inline constexpr std::size_t max_analytics_body = 512;

// How long hits are kept by default, in days after the day they came.
inline constexpr int default_retention_days = 90;
inline constexpr int max_retention_days = 36500;
// Anyone may post hits: past this many kept (about 200 bytes each in the
// store) new ones are refused until the retention has made room.
inline constexpr std::size_t default_max_hits = 20000000;
inline constexpr std::size_t max_hits_option = 1000000000;

// Hits per page of GET /analytics/views: the default and the largest
// accepted `limit`.
inline constexpr std::size_t default_views_page = 100;
inline constexpr std::size_t max_views_page = 1000;

// Escapes `text` as a JSON string literal, quotes included. Bytes that are
// not valid UTF-8 become U+FFFD.
std::string json_string(std::string_view text);

// A whole number from 1 to `max` in decimal digits, nothing else.
std::optional<std::size_t> parse_count(std::string_view text, std::size_t max);

// The bytes of all field names and values together.
std::size_t field_bytes(const FormFields &fields);

// Days asked of GET /analytics/daily at once, and its rows at most.
inline constexpr long long max_daily_span = 366;
inline constexpr std::size_t max_daily_rows = 20000;

// One page of the kept hits, oldest first.
struct ViewsPage {
  std::string json;      // JSON array of objects, one string member per field
  std::size_t total = 0; // hits kept
  bool more = false;     // a later page holds hits
};

// Hits of one view on one day.
struct DailyCount {
  long long day; // days since 1970-01-01 (UTC)
  std::string view;
  long long hits;
  std::string language = {}; // language_counts(): "en", "cy", or "" when the hit named none
};

// The analytics hits in the state store, oldest first, each stored before
// it is answered, with a count a day per view (the `v` field: which
// screen, song, game or story) kept as they come. Their number is bounded
// by their age (apply_retention() deletes whole days) and by `max_hits`
// (check_room() looks now and then; past it record() refuses). Thread-safe;
// throws store::Unavailable when the store cannot be reached.
class AnalyticsStore {
public:
  explicit AnalyticsStore(store::Database &db, std::size_t max_hits = default_max_hits)
      : db_(db), max_hits_(max_hits) {}

  // False, and nothing stored, while the store holds max_hits or more.
  bool record(const FormFields &hit, std::chrono::system_clock::time_point now);
  // Counts what is kept (all processes' hits) and so whether record() may store.
  void check_room();
  std::size_t size();
  // Page `page` (from 1) of `limit` hits; past the end the array is empty.
  ViewsPage page(std::size_t page, std::size_t limit);
  // The counts of days first_day to last_day, by day then view; at most
  // max_rows of them.
  std::vector<DailyCount> daily_counts(long long first_day, long long last_day,
                                       std::size_t max_rows = max_daily_rows);
  // The same, by the language each hit named (its `lang` field) too.
  std::vector<DailyCount> language_counts(long long first_day, long long last_day,
                                          std::size_t max_rows = max_daily_rows);
  // Deletes the hits and counts of the days before `days` days before
  // now's; how many hits went. Counts go first, then hits in batches, so
  // no transaction is long.
  std::size_t apply_retention(std::chrono::system_clock::time_point now, int days);

private:
  std::vector<DailyCount> counts(long long first_day, long long last_day, std::size_t max_rows,
                                 bool by_language);
  store::Database &db_;
  std::size_t max_hits_;
  std::atomic<bool> full_{false};
};

// Days since 1970-01-01 (UTC) of `when`.
long long day_number(std::chrono::system_clock::time_point when);
// "YYYY-MM-DD" of a day number, and back (nullopt for anything else).
std::string day_text(long long day);
std::optional<long long> parse_day(std::string_view text);

// The time a hit is counted on; the system's clock unless a test sets one.
using Now = std::function<std::chrono::system_clock::time_point()>;

// Installs POST /analytics/collect, GET /analytics/views and GET
// /analytics/daily, their store work on `pool`.
void register_analytics_routes(Router &router, AnalyticsStore &store,
                               std::shared_ptr<WorkPool> pool, Now now = {});

} // namespace pib
