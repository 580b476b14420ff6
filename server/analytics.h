#pragma once

#include "text.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pib {

class Router;

// Largest hit: a screen view (name, tracking id, time) takes well under
// this. Larger bodies, and hits whose field names and values together
// (query string included) are larger, get 413 and are not kept.
inline constexpr std::size_t max_analytics_body = 512;

// What the store keeps by default: the oldest hits are dropped beyond
// either bound. The byte bound counts the stored JSON text.
inline constexpr std::size_t default_max_hits = 10000;
inline constexpr std::size_t default_max_kept_bytes = 4 * 1024 * 1024;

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

// One page of the kept hits, oldest first.
struct ViewsPage {
  std::string json;      // JSON array of objects, one string member per field
  std::size_t total = 0; // hits kept
  bool more = false;     // a later page holds hits
};

// In-memory record of analytics hits, oldest first, bounded in count and
// in bytes: a new hit drops the oldest ones it has no room for.
class AnalyticsStore {
public:
  explicit AnalyticsStore(std::size_t max_hits = default_max_hits,
                          std::size_t max_bytes = default_max_kept_bytes);

  // False, and nothing changes, when the hit alone exceeds the byte bound.
  bool record(const FormFields &hit);
  std::size_t size() const;
  std::size_t bytes() const; // JSON text kept
  // Page `page` (from 1) of `limit` hits; past the end the array is empty.
  ViewsPage page(std::size_t page, std::size_t limit) const;

private:
  mutable std::mutex mutex_;
  std::size_t max_hits_;
  std::size_t max_bytes_;
  std::size_t bytes_ = 0;
  std::deque<std::string> hits_; // each one JSON object
};

// Called with each hit kept, on a connection thread.
using HitObserver = std::function<void(const FormFields &hit)>;

// Installs POST /analytics/collect and GET /analytics/views.
void register_analytics_routes(Router &router,
                               AnalyticsStore &store, HitObserver observer = {});

} // namespace pib
