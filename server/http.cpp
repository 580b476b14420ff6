/*
 * Holds the data of requests and replies and picks the route that answers. Header lookups on both
 * sides go through find_header, so names match in any case. A spooled body passes through BodyFile
 * in a fixed order: create, append for each piece, finish, then bytes, which body_bytes reads in
 * place of the in-memory body. A reply has either a body or a file, and each setter clears the
 * other. Router's registration methods fill the tables, wrapping a plain handler as a single stage
 * where it must run on a pool, and find searches them in a fixed order.
 */
#include "http.h"

#include "private_files.h"
#include "text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

namespace pib {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Folds only A to Z, whatever the locale; other bytes must match exactly.
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

} // namespace

// The pointer leads into `headers`, so it holds only until that list is changed or destroyed.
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
  // Only the start is compared, because parameters follow the type: "Multipart/Form-Data;
  // boundary=x" matches.
  return ascii_lower(get_header_value("Content-Type")).starts_with("multipart/form-data");
}

std::string_view Request::body_bytes() const {
  // A spooled body that is not yet finished reads as empty here, the same as one with no bytes.
  return body_file ? body_file->bytes() : std::string_view(body);
}

std::unique_ptr<BodyFile> BodyFile::create(const std::filesystem::path &folder,
                                           std::error_code &ec) {
  if (!make_private_dir(folder, ec))
    return nullptr;
  std::filesystem::path path = folder / (std::string(temporary_prefix) + random_hex(8));
  // O_EXCL makes a name that already exists an error instead of opening, and later removing,
  // somebody else's file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return nullptr;
  }
  return std::unique_ptr<BodyFile>(new BodyFile(fd, std::move(path)));
}

// The mapping is released with size_ as its length, so nothing may be appended once finish() has
// mapped the file.
BodyFile::~BodyFile() {
  if (map_)
    ::munmap(map_, size_);
  ::close(fd_);
  ::unlink(path_.c_str());
}

bool BodyFile::append(const char *data, std::size_t size) {
  while (size > 0) {
    // write() may take less than it was given: of 16384 bytes it might take 10000, and the next
    // turn then offers the remaining 6384. size_ grows by what was really written, so it stays
    // right even when a later write fails.
    const ssize_t wrote = ::write(fd_, data, size);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
    size_ += static_cast<std::uint64_t>(wrote);
  }
  return true;
}

bool BodyFile::finish() {
  // mmap refuses a length of zero, so an empty body succeeds without a map and bytes() gives an
  // empty view. A second call keeps the first map.
  if (map_ || size_ == 0)
    return true;
  void *map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (map == MAP_FAILED)
    return false;
  map_ = map;
  return true;
}

std::string_view BodyFile::bytes() const {
  return map_ ? std::string_view(static_cast<const char *>(map_), size_) : std::string_view();
}

FileBody::~FileBody() { ::close(fd_); }

void Response::set_header(std::string_view name, std::string value) {
  // Replaces the value in place: the header keeps its position and the spelling of its first use.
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
  // body_length() prefers a file over the body, so an earlier file has to go; this also closes its
  // descriptor.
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
    // A multimap keeps repeated names: "a=1&a=2" gives two entries for a.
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
  // Assigning a fresh Route clears whatever an earlier registration of this path set, such as a
  // pool or spool folder, so that no old setting mixes with the new handler.
  Route &route = get_[std::move(path)] = Route{};
  route.handler = std::move(handler);
}

void Router::post(std::string path, std::size_t max_body, Handler handler, bool blocking) {
  Route &route = post_[std::move(path)] = Route{};
  route.handler = std::move(handler);
  route.max_body = max_body;
  route.blocking = blocking;
}

void Router::post(std::string path, std::size_t max_body, StagedHandler handler,
                  std::shared_ptr<WorkPool> pool) {
  Route &route = post_[std::move(path)] = Route{};
  route.max_body = max_body;
  route.staged = std::move(handler);
  route.pool = std::move(pool);
}

namespace {

// A handler as one stage: the request lives as long as its stages run.
StagedHandler whole_on_pool(Handler handler) {
  return [handler = std::move(handler)](const Request &req, Response &) {
    // The stage refers to the handler stored in the route's closure and to the request, so both
    // must stay in place until it has run. The empty Deferred it returns ends the chain; the empty
    // `busy` and null pool leave the plain 503 and the route's own pool in force.
    return Deferred{[&handler, &req](Response &out) {
                      handler(req, out);
                      return Deferred{};
                    },
                    {},
                    {}};
  };
}

} // namespace

void Router::post_on_pool(std::string path, std::size_t max_body, Handler handler,
                          std::shared_ptr<WorkPool> pool) {
  post(std::move(path), max_body, whole_on_pool(std::move(handler)), std::move(pool));
}

void Router::get(std::string path, StagedHandler handler, std::shared_ptr<WorkPool> pool) {
  Route &route = get_[std::move(path)] = Route{};
  route.staged = std::move(handler);
  route.pool = std::move(pool);
}

void Router::get_on_pool(std::string path, Handler handler, std::shared_ptr<WorkPool> pool) {
  get(std::move(path), whole_on_pool(std::move(handler)), std::move(pool));
}

void Router::post_spooled(std::string path, std::size_t max_body, std::filesystem::path folder,
                          Handler handler, std::shared_ptr<WorkPool> pool) {
  // The path is copied here because the next line looks it up again. The spool folder must be set
  // second, since registering replaces the whole route.
  post_on_pool(path, max_body, std::move(handler), std::move(pool));
  post_[path].spool = std::move(folder);
}

std::vector<WorkPool *> Router::pools() const {
  std::vector<WorkPool *> out;
  auto add = [&](const Route &route) {
    // Routes without a pool are skipped, and one shared by several routes is listed once. The
    // pointers stay owned by the routes.
    if (route.pool && std::find(out.begin(), out.end(), route.pool.get()) == out.end())
      out.push_back(route.pool.get());
  };
  for (const auto *routes : {&get_, &post_}) {
    for (const auto &[path, route] : *routes)
      add(route);
  }
  for (const auto &[prefix, route] : prefixes_)
    add(route);
  return out;
}

void Router::get_fallback(Handler handler) {
  fallback_ = Route{};
  fallback_.handler = std::move(handler);
}

void Router::prefix(std::string prefix, std::size_t max_body, StagedHandler handler,
                    std::shared_ptr<WorkPool> pool) {
  Route route;
  route.max_body = max_body;
  route.staged = std::move(handler);
  route.pool = std::move(pool);
  // Appended, never replaced: if the same prefix is registered twice, the earlier route keeps
  // winning in find().
  prefixes_.emplace_back(std::move(prefix), std::move(route));
}

// An exact path wins over prefixes, and prefixes are tried in order of registration, not by
// length: with "/a/" added before "/a/b/", a request for "/a/b/c" takes "/a/". The result points
// into this router, so the routes must not change while it is in use.
const Route *Router::find(std::string_view method, const std::string &path) const {
  const bool get = method == "GET" || method == "HEAD";
  if (!get && method != "POST")
    return nullptr;
  const auto &exact = get ? get_ : post_;
  if (auto it = exact.find(path); it != exact.end())
    return &it->second;
  for (const auto &[prefix, route] : prefixes_) {
    if (path.starts_with(prefix))
      return &route;
  }
  // Without a fallback its handler is empty and the answer is null; an unmatched POST gets null
  // either way.
  return get && fallback_.handler ? &fallback_ : nullptr;
}

} // namespace pib
