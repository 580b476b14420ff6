#include "http.h"

#include "text.h"

#include <unistd.h>

#include <algorithm>

namespace pib {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

} // namespace

const std::string *find_header(const HeaderList &headers, std::string_view name) {
  for (const auto &[key, value] : headers) {
    if (same_name(key, name))
      return &value;
  }
  return nullptr;
}

bool Request::has_header(std::string_view name) const {
  return find_header(headers, name) != nullptr;
}

std::string Request::get_header_value(std::string_view name) const {
  const std::string *value = find_header(headers, name);
  return value ? *value : std::string();
}

bool Request::has_param(const std::string &name) const {
  return params.find(name) != params.end();
}

std::string Request::get_param_value(const std::string &name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

bool Request::is_multipart_form_data() const {
  return ascii_lower(get_header_value("Content-Type")).starts_with("multipart/form-data");
}

FileBody::~FileBody() { ::close(fd_); }

void Response::set_header(std::string_view name, std::string value) {
  for (auto &[key, old] : headers) {
    if (same_name(key, name)) {
      old = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::string(name), std::move(value));
}

bool Response::has_header(std::string_view name) const {
  return find_header(headers, name) != nullptr;
}

std::string Response::get_header_value(std::string_view name) const {
  const std::string *value = find_header(headers, name);
  return value ? *value : std::string();
}

void Response::set_content(std::string content, std::string type) {
  body = std::move(content);
  content_type = std::move(type);
  file.reset();
}

void Response::set_file(std::unique_ptr<FileBody> body_file, std::string type) {
  body.clear();
  file = std::move(body_file);
  content_type = std::move(type);
}

void Response::set_redirect(std::string location, int code) {
  status = code;
  set_header("Location", std::move(location));
}

std::uint64_t Response::body_length() const {
  return file ? file->length() : body.size();
}

std::multimap<std::string, std::string> parse_query(std::string_view query) {
  std::multimap<std::string, std::string> params;
  for_each_form_pair(query, [&](std::string name, std::string value) {
    params.emplace(std::move(name), std::move(value));
  });
  return params;
}

std::string_view status_text(int status) {
  switch (status) {
  case 100: return "Continue";
  case 200: return "OK";
  case 204: return "No Content";
  case 206: return "Partial Content";
  case 301: return "Moved Permanently";
  case 302: return "Found";
  case 303: return "See Other";
  case 304: return "Not Modified";
  case 400: return "Bad Request";
  case 403: return "Forbidden";
  case 404: return "Not Found";
  case 405: return "Method Not Allowed";
  case 408: return "Request Timeout";
  case 409: return "Conflict";
  case 413: return "Content Too Large";
  case 415: return "Unsupported Media Type";
  case 416: return "Range Not Satisfiable";
  case 422: return "Unprocessable Content";
  case 429: return "Too Many Requests";
  case 431: return "Request Header Fields Too Large";
  case 500: return "Internal Server Error";
  case 501: return "Not Implemented";
  case 502: return "Bad Gateway";
  case 503: return "Service Unavailable";
  default: return "Unknown";
  }
}

void Router::get(std::string path, Handler handler) {
  get_[std::move(path)] = Route{std::move(handler), 0, false, {}, nullptr};
}

void Router::post(std::string path, std::size_t max_body, Handler handler, bool blocking) {
  post_[std::move(path)] = Route{std::move(handler), max_body, blocking, {}, nullptr};
}

void Router::post(std::string path, std::size_t max_body, StagedHandler handler,
                  std::shared_ptr<WorkPool> pool) {
  post_[std::move(path)] = Route{{}, max_body, false, std::move(handler), std::move(pool)};
}

std::vector<WorkPool *> Router::pools() const {
  std::vector<WorkPool *> out;
  for (const auto &[path, route] : post_) {
    if (route.pool && std::find(out.begin(), out.end(), route.pool.get()) == out.end())
      out.push_back(route.pool.get());
  }
  return out;
}

void Router::get_fallback(Handler handler) {
  fallback_ = Route{std::move(handler), 0, false, {}, nullptr};
}

const Route *Router::find(std::string_view method, const std::string &path) const {
  if (method == "GET" || method == "HEAD") {
    auto it = get_.find(path);
    if (it != get_.end())
      return &it->second;
    return fallback_.handler ? &fallback_ : nullptr;
  }
  if (method == "POST") {
    auto it = post_.find(path);
    return it == post_.end() ? nullptr : &it->second;
  }
  return nullptr;
}

} // namespace pib
