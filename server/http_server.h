#pragma once

// HTTP/1.1 over TCP for a Router: kept-alive connections, requests
// answered in order (pipelined ones too), each connection held by an event
// loop rather than a thread, so slow clients cannot take the server's
// threads. Handlers marked blocking run on a pool of their own; staged ones
// run their slow part on the route's own pool, answered 503 with
// Retry-After at once while its queue is full.
//
// Framing faults are answered at once and the connection closed: a bad,
// negative or conflicting Content-Length, or a Transfer-Encoding other
// than chunked, 400; a body over the route's limit, the handler's reply
// (413) without reading the body; a header over its size limit, 431; a
// header or body not in within its deadline, 408.
//
// Bodies in flight are held to the limits' body budget, in all and per
// client address: a body is given its declared length (a chunked one grows
// a step at a time) before any of it is read, and one without room gets
// 503 with Retry-After and the connection closed. A route with a spool
// folder has its bodies written there as they come, not held in memory.

#include "connections.h"
#include "http.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pib {

// Called once per reply, just before it is sent, on a connection thread;
// `bytes` is the body's length (0 for HEAD). For a request that could not
// be read, `request` has an empty method and path.
using RequestLog = std::function<void(const Request &request, int status,
                                      std::uint64_t bytes)>;

class HttpServer {
public:
  // `threads`: connection threads, 0 for one per core this process may use (its affinity
  // mask); the pool of blocking handlers is sized from those cores too.
  HttpServer(Router router, ConnectionLimits limits, RequestLog log,
             unsigned threads = 0);
  ~HttpServer(); // stops
  HttpServer(const HttpServer &) = delete;
  HttpServer &operator=(const HttpServer &) = delete;

  // Listens on a numeric address and port (0: any free port). Returns the
  // port, or 0 with `error` set to an errno value.
  int listen(const std::string &host, int port, int &error);
  // Serves on threads of its own until stop().
  void start();
  // Stops listening, drops the connections and waits for running handlers.
  void stop();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace pib
