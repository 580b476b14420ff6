// Analytics endpoints of the content server.
//
// POST /analytics/collect
//   Body: application/x-www-form-urlencoded fields, as the app's analytics
//   client sends them: v (view name), tid (tracking id), t (client time in
//   ms), optionally dp, cd or any other field. Fields in the query string
//   are merged in; body fields win. The whole field map is stored.
//   204 on success, 400 when no field is given, 413 for a body over 64 KB,
//   415 for multipart bodies.
//
// GET /analytics/views
//   200, application/json: an array of the hits received so far, oldest
//   first, each an object with one string member per field, names sorted:
//     [{"t":"1700000000000","tid":"PIB-LOCAL-1","v":"home"}, ...]
//   Hits live in memory only; the oldest are dropped beyond 10000.
//
// Field values never reach the request log.

#include "analytics.h"

#include <httplib.h>

#include <utility>

namespace pib {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string decode_form_component(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() &&
               hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 +
                               hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Length of the valid UTF-8 sequence at the start of `s` (non-ASCII lead
// byte), or 0 when it is malformed, overlong or a surrogate.
std::size_t utf8_sequence_length(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0)
      low = 0xa0;
    else if (lead == 0xed)
      high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0)
      low = 0x90;
    else if (lead == 0xf4)
      high = 0x8f;
  } else {
    return 0;
  }
  if (s.size() < length || byte(1) < low || byte(1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf)
      return 0;
  }
  return length;
}

} // namespace

FormFields parse_form(std::string_view body) {
  FormFields fields;
  while (!body.empty()) {
    std::size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view()
                                         : body.substr(amp + 1);
    std::size_t eq = pair.find('=');
    std::string name = decode_form_component(pair.substr(0, eq));
    if (name.empty())
      continue;
    std::string value = eq == std::string_view::npos
                            ? std::string()
                            : decode_form_component(pair.substr(eq + 1));
    fields.insert_or_assign(std::move(name), std::move(value));
  }
  return fields;
}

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

AnalyticsStore::AnalyticsStore(std::size_t capacity)
    : capacity_(capacity == 0 ? 1 : capacity) {}

void AnalyticsStore::record(FormFields hit) {
  std::lock_guard lock(mutex_);
  if (hits_.size() == capacity_)
    hits_.pop_front();
  hits_.push_back(std::move(hit));
}

std::size_t AnalyticsStore::size() const {
  std::lock_guard lock(mutex_);
  return hits_.size();
}

std::string AnalyticsStore::to_json() const {
  std::lock_guard lock(mutex_);
  std::string out = "[";
  for (const FormFields &hit : hits_) {
    if (out.size() > 1)
      out += ",\n";
    out += '{';
    bool first = true;
    for (const auto &[name, value] : hit) {
      if (!first)
        out += ',';
      first = false;
      out += json_string(name);
      out += ':';
      out += json_string(value);
    }
    out += '}';
  }
  out += "]\n";
  return out;
}

void register_analytics_routes(httplib::Server &server,
                               AnalyticsStore &store) {
  server.Post("/analytics/collect", [&store](const httplib::Request &req,
                                             httplib::Response &res,
                                             const httplib::ContentReader
                                                 &read) {
    if (req.is_multipart_form_data()) {
      res.status = 415;
      return;
    }
    // A Content-Length over the payload limit makes the library skip the
    // body and set 413; chunked bodies are counted here.
    std::string body;
    bool too_large = false;
    bool complete = read([&](const char *data, std::size_t length) {
      if (length > max_analytics_body - body.size()) {
        too_large = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    if (too_large) {
      res.status = 413;
      res.set_header("Connection", "close");
      return;
    }
    if (!complete) {
      if (res.status == -1) // not already set by the library (413, 400)
        res.status = 400;
      return;
    }

    FormFields hit = parse_form(body);
    for (const auto &[name, value] : req.params) {
      if (!name.empty())
        hit.emplace(name, value);
    }
    if (hit.empty()) {
      res.status = 400;
      return;
    }
    store.record(std::move(hit));
    res.status = 204;
  });

  server.Get("/analytics/views",
             [&store](const httplib::Request &, httplib::Response &res) {
               res.set_content(store.to_json(), "application/json");
             });
}

} // namespace pib
