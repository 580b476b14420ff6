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
//   415 for multipart bodies.
//
// GET /analytics/views[?page=P][&limit=N]
//   200, application/json: page P (from 1, default 1) of N hits (1 to
//   1000, default 100) of those kept, oldest first, each an object with one
//   string member per field, names sorted:
//     [{"t":"1700000000000","tid":"PIB-LOCAL-1","v":"home"}, ...]
//   X-Total-Count: the hits kept. When a later page holds hits, a Link
//   header names it: </analytics/views?page=P+1&limit=N>; rel="next".
//   400 for any other page or limit. Hits live in memory only; the oldest
//   are dropped beyond 10000 hits or 4 MiB of JSON text.
//
// Field values never reach the request log.

#include "analytics.h"

#include "http.h"
#include "request_body.h"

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

AnalyticsStore::AnalyticsStore(std::size_t max_hits, std::size_t max_bytes)
    : max_hits_(max_hits == 0 ? 1 : max_hits), max_bytes_(max_bytes) {}

bool AnalyticsStore::record(const FormFields &hit) {
  std::string json = hit_json(hit);
  if (json.size() > max_bytes_)
    return false;
  std::lock_guard lock(mutex_);
  while (!hits_.empty() && (hits_.size() >= max_hits_ ||
                            json.size() > max_bytes_ - bytes_)) {
    bytes_ -= hits_.front().size();
    hits_.pop_front();
  }
  bytes_ += json.size();
  hits_.push_back(std::move(json));
  return true;
}

std::size_t AnalyticsStore::size() const {
  std::lock_guard lock(mutex_);
  return hits_.size();
}

std::size_t AnalyticsStore::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

ViewsPage AnalyticsStore::page(std::size_t page, std::size_t limit) const {
  if (page == 0 || limit == 0)
    return {"[]\n", size(), false};
  std::lock_guard lock(mutex_);
  ViewsPage out;
  out.total = hits_.size();
  // Pages past the end are empty; the test keeps (page - 1) * limit from
  // overflowing.
  const std::size_t first = page - 1 > hits_.size() / limit
                                ? hits_.size()
                                : (page - 1) * limit;
  const std::size_t end = first + std::min(limit, hits_.size() - first);
  out.more = end < hits_.size();
  std::size_t length = 3;
  for (std::size_t i = first; i < end; ++i)
    length += hits_[i].size() + 2;
  out.json.reserve(length);
  out.json = "[";
  for (std::size_t i = first; i < end; ++i) {
    if (i > first)
      out.json += ",\n";
    out.json += hits_[i];
  }
  out.json += "]\n";
  return out;
}

void register_analytics_routes(Router &router, AnalyticsStore &store, HitObserver observer) {
  router.post("/analytics/collect", max_analytics_body, [&store, observer](const Request &req,
                                                                           Response &res) {
    RequestBody body = read_request_body(req, max_analytics_body);
    if (body.outcome != RequestBody::Outcome::Complete) {
      refuse_request_body(body, res);
      return;
    }

    FormFields hit = parse_form(body.bytes);
    for (const auto &[name, value] : req.params) {
      if (!name.empty())
        hit.emplace(name, value);
    }
    if (hit.empty()) {
      res.status = 400;
      return;
    }
    if (field_bytes(hit) > max_analytics_body || !store.record(hit)) {
      res.status = 413;
      return;
    }
    if (observer)
      observer(hit);
    res.status = 204;
  });

  router.get("/analytics/views", [&store](const Request &req, Response &res) {
    // An absent parameter takes its default.
    auto param = [&req](const char *name, std::size_t fallback,
                        std::size_t max) -> std::optional<std::size_t> {
      if (!req.has_param(name))
        return fallback;
      return parse_count(req.get_param_value(name), max);
    };
    const auto page =
        param("page", 1, std::numeric_limits<std::size_t>::max());
    const auto limit = param("limit", default_views_page, max_views_page);
    if (!page || !limit) {
      res.status = 400;
      res.set_content("page: a whole number from 1; limit: 1 to " +
                          std::to_string(max_views_page) + "\n",
                      "text/plain; charset=utf-8");
      return;
    }
    ViewsPage views = store.page(*page, *limit);
    res.set_header("X-Total-Count", std::to_string(views.total));
    if (views.more)
      res.set_header("Link", "</analytics/views?page=" +
                                 std::to_string(*page + 1) +
                                 "&limit=" + std::to_string(*limit) +
                                 ">; rel=\"next\"");
    res.set_content(std::move(views.json), "application/json");
  });
}

} // namespace pib
