#pragma once

// Requests, replies and routes of the content server, apart from the
// connection handling (http_server.h): what an endpoint sees.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pib {

class WorkPool;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The first value of `name` (ASCII case-insensitive) in `headers`, or null.
const std::string *find_header(const HeaderList &headers, std::string_view name);

// A request body written to a file as it came instead of held in memory:
// a temporary file (mode 0600, named as write_private_file's are) in a
// route's spool folder, removed with this object.
class BodyFile {
public:
  // A new empty file in `folder` (made when missing); null with `ec` set
  // when it cannot be made.
  static std::unique_ptr<BodyFile> create(const std::filesystem::path &folder,
                                          std::error_code &ec);
  ~BodyFile();
  BodyFile(const BodyFile &) = delete;
  BodyFile &operator=(const BodyFile &) = delete;

  // Writes `size` more bytes; false on a write error.
  bool append(const char *data, std::size_t size);
  std::uint64_t size() const { return size_; }
  // Once the body is whole: maps the file for bytes(); false when it cannot.
  bool finish();
  // The whole body, read-only, while this lives (after finish()).
  std::string_view bytes() const;

private:
  BodyFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::filesystem::path path_;
  std::uint64_t size_ = 0;
  void *map_ = nullptr;
};

struct Request {
  std::string method;
  std::string target; // as sent
  std::string path;   // of the target, percent-decoded once
  std::multimap<std::string, std::string> params; // of the query, decoded
  HeaderList headers;
  std::string remote_addr;
  std::string body;
  // Instead of `body`, on a route that spools its bodies.
  std::shared_ptr<BodyFile> body_file;
  // The body was over the route's limit and was not read.
  bool body_too_large = false;

  // The body, wherever it is.
  std::string_view body_bytes() const;

  bool has_header(std::string_view name) const;
  // The first value, or empty.
  std::string get_header_value(std::string_view name) const;
  bool has_param(const std::string &name) const;
  // The first value, or empty.
  std::string get_param_value(const std::string &name) const;
  bool is_multipart_form_data() const;
};

// An open file sent as a reply's body: `length` bytes from `offset`.
class FileBody {
public:
  FileBody(int fd, std::uint64_t offset, std::uint64_t length)
      : fd_(fd), offset_(offset), length_(length) {}
  ~FileBody();
  FileBody(const FileBody &) = delete;
  FileBody &operator=(const FileBody &) = delete;
  int fd() const { return fd_; }
  // Sends only `length` bytes from `offset` instead.
  void select(std::uint64_t offset, std::uint64_t length) {
    offset_ = offset;
    length_ = length;
  }
  std::uint64_t offset() const { return offset_; }
  std::uint64_t length() const { return length_; }

private:
  int fd_;
  std::uint64_t offset_;
  std::uint64_t length_;
};

struct Response {
  int status = 200;
  HeaderList headers; // besides Content-Type and Content-Length
  std::string content_type;
  std::string body;
  std::unique_ptr<FileBody> file; // instead of `body` when set

  // Replaces any earlier value of `name`.
  void set_header(std::string_view name, std::string value);
  bool has_header(std::string_view name) const;
  std::string get_header_value(std::string_view name) const;
  void set_content(std::string content, std::string type);
  void set_file(std::unique_ptr<FileBody> body, std::string type);
  void set_redirect(std::string location, int status);
  // Bytes of the body (of the file's part, when sent from a file).
  std::uint64_t body_length() const;
};

// The query of a request target ("a=1&b=%20"), split on '&' and decoded;
// pairs without '=' have an empty value.
std::multimap<std::string, std::string> parse_query(std::string_view query);

// The reason phrase of a status code, "Unknown" for codes never sent.
std::string_view status_text(int status);

using Handler = std::function<void(const Request &, Response &)>;

// Thrown by a handler when a service it needs cannot serve now (the state
// store down or restarting): the reply is 503 with Retry-After, at once.
struct ServiceUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The slow rest of a request, handed on by a staged handler: `run` fills
// the reply on `pool` (the route's pool when null), and may hand on one
// more stage to run the same way (on another pool: a password's hash
// after the store counted the try) by returning it. While a stage's pool
// queue is full, its `busy` fills the reply instead, at once, on a reply
// already set to 503 with Retry-After (and undoes what was counted, if it
// must), on the thread that queued the stage.
struct Deferred {
  std::function<Deferred(Response &)> run;
  std::function<void(Response &)> busy;
  std::shared_ptr<WorkPool> pool;
};
// Runs on the connection thread and answers there what costs little (a
// refusal, a limit), leaving `run` empty; or returns the slow rest.
using StagedHandler = std::function<Deferred(const Request &, Response &)>;

struct Route {
  Handler handler;
  // Largest body read for the handler; a longer one is not read and the
  // handler sees body_too_large (and the connection closes after).
  std::size_t max_body = 0;
  // Runs off the connection threads: the handler may wait (disk, mail).
  bool blocking = false;
  // Instead of `handler`: a staged handler whose slow part runs on a pool
  // of its own, so that it neither waits behind nor delays other routes.
  StagedHandler staged;
  std::shared_ptr<WorkPool> pool;
  // When set, the body is written to a BodyFile in this folder as it
  // comes, rather than held in memory.
  std::filesystem::path spool;
};

// Routes by method and exact path; HEAD takes the GET routes. GET paths
// without a route of their own go to the fallback.
class Router {
public:
  void get(std::string path, Handler handler);
  void post(std::string path, std::size_t max_body, Handler handler,
            bool blocking = false);
  void post(std::string path, std::size_t max_body, StagedHandler handler,
            std::shared_ptr<WorkPool> pool);
  // A handler run whole on `pool` (503 with Retry-After while its queue
  // is full).
  void post_on_pool(std::string path, std::size_t max_body, Handler handler,
                    std::shared_ptr<WorkPool> pool);
  void get(std::string path, StagedHandler handler, std::shared_ptr<WorkPool> pool);
  void get_on_pool(std::string path, Handler handler, std::shared_ptr<WorkPool> pool);
  // A route whose bodies are spooled to `folder`, its handler run on `pool`.
  void post_spooled(std::string path, std::size_t max_body, std::filesystem::path folder,
                    Handler handler, std::shared_ptr<WorkPool> pool);
  void get_fallback(Handler handler);
  // GET, HEAD and POST requests whose path starts with `prefix` and that
  // have no route of their own, each as a staged route on `pool` (GET
  // paths before the fallback).
  void prefix(std::string prefix, std::size_t max_body, StagedHandler handler,
              std::shared_ptr<WorkPool> pool);

  // The route for `method` and `path`, or null.
  const Route *find(std::string_view method, const std::string &path) const;
  // The pools the routes run on, each once.
  std::vector<WorkPool *> pools() const;

private:
  std::unordered_map<std::string, Route> get_;
  std::unordered_map<std::string, Route> post_;
  std::vector<std::pair<std::string, Route>> prefixes_;
  Route fallback_;
};

} // namespace pib
