#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace pib {

using FormFields = std::map<std::string, std::string>;

// Largest accepted body of an analytics hit; larger ones get 413.
inline constexpr std::size_t max_analytics_body = 64 * 1024;

// Decodes an application/x-www-form-urlencoded body: '&'-separated
// name=value pairs, '+' as space, %XX escapes. A malformed escape is kept
// as typed; pairs with an empty name are skipped; a repeated name keeps
// its last value.
FormFields parse_form(std::string_view body);

// Escapes `text` as a JSON string literal, quotes included. Bytes that are
// not valid UTF-8 become U+FFFD.
std::string json_string(std::string_view text);

// In-memory record of analytics hits, oldest first, bounded in size.
class AnalyticsStore {
public:
  explicit AnalyticsStore(std::size_t capacity = 10000);

  void record(FormFields hit);
  std::size_t size() const;
  // The hits as a JSON array of objects, one string member per field.
  std::string to_json() const;

private:
  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::deque<FormFields> hits_;
};

// Installs POST /analytics/collect and GET /analytics/views.
void register_analytics_routes(httplib::Server &server,
                               AnalyticsStore &store);

} // namespace pib
