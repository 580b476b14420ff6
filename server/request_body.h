#pragma once

#include <cstddef>
#include <string>

namespace httplib {
class ContentReader;
struct Request;
struct Response;
} // namespace httplib

namespace pib {

struct RequestBody {
  enum class Outcome {
    Complete, // `bytes` holds the whole body
    TooLarge, // over the route's limit; nothing kept
    Multipart, // multipart/form-data where the route takes none; dropped
    Broken,   // the client stopped or sent a malformed body
  };
  Outcome outcome = Outcome::Broken;
  std::string bytes;
};

// Reads a request body through a handler's content reader, keeping at most
// `max` bytes. A longer body is still read to its end (the library stops
// at max_request_body), so that the refusal reaches a client that is still
// sending instead of a reset connection.
// The library hands multipart bodies only to a multipart reader: they are
// read and dropped.
RequestBody read_request_body(const httplib::Request &req,
                              const httplib::ContentReader &read,
                              const httplib::Response &res, std::size_t max);

// Reads and drops a body the route has no use for.
void discard_request_body(const httplib::Request &req,
                          const httplib::ContentReader &read,
                          const httplib::Response &res);

// Answers a body that is not Complete: 413 (and closes the connection),
// 415 or 400, unless the library has already set a status. `content` and `type`
// become the reply's body when given.
void refuse_request_body(const RequestBody &body, httplib::Response &res,
                         const std::string &content = {},
                         const std::string &type = "text/plain");

} // namespace pib
