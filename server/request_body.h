#pragma once

#include <cstddef>
#include <string>

namespace pib {

struct Request;
struct Response;

struct RequestBody {
  enum class Outcome {
    Complete,  // `bytes` holds the whole body
    TooLarge,  // over the route's limit; nothing kept
    Multipart, // multipart/form-data where the route takes none; dropped
  };
  Outcome outcome = Outcome::Complete;
  std::string bytes;
};

// The body of a request to a route that reads up to `max` bytes (a longer
// one was left unread by the server). Multipart bodies are dropped.
RequestBody read_request_body(const Request &req, std::size_t max);

// Answers a body that is not Complete: 413 (and closes the connection) or
// 415. `content` and `type` become the reply's body when given.
void refuse_request_body(const RequestBody &body, Response &res,
                         const std::string &content = {},
                         const std::string &type = "text/plain");

} // namespace pib
