#include "request_body.h"

#include "connections.h"

#include <httplib.h>

namespace pib {

RequestBody read_request_body(const httplib::Request &req,
                              const httplib::ContentReader &read,
                              const httplib::Response &res, std::size_t max) {
  RequestBody body;
  std::size_t seen = 0;
  bool too_large = false;
  if (req.is_multipart_form_data()) {
    const bool complete = read(
        [](const httplib::MultipartFormData &) { return true; },
        [&](const char *, std::size_t length) {
          seen += length;
          return seen <= max_request_body;
        });
    body.outcome = !complete && (res.status == 413 || seen > max_request_body)
                       ? RequestBody::Outcome::TooLarge
                       : RequestBody::Outcome::Multipart;
    return body;
  }
  bool complete = read([&](const char *data, std::size_t length) {
    seen += length;
    if (seen > max_request_body)
      return false; // a chunked body without end: give up on it
    if (too_large || length > max - body.bytes.size()) {
      too_large = true;
      body.bytes.clear();
      return true;
    }
    body.bytes.append(data, length);
    return true;
  });
  // A Content-Length over the library's limit makes it skip the body and
  // set 413 itself.
  if (too_large || seen > max_request_body || res.status == 413)
    body.outcome = RequestBody::Outcome::TooLarge;
  else if (complete)
    body.outcome = RequestBody::Outcome::Complete;
  if (body.outcome != RequestBody::Outcome::Complete)
    body.bytes.clear();
  return body;
}

void discard_request_body(const httplib::Request &req,
                          const httplib::ContentReader &read,
                          const httplib::Response &res) {
  read_request_body(req, read, res, 0);
}

void refuse_request_body(const RequestBody &body, httplib::Response &res,
                         const std::string &content, const std::string &type) {
  if (res.status == -1)
    res.status = body.outcome == RequestBody::Outcome::TooLarge    ? 413
                 : body.outcome == RequestBody::Outcome::Multipart ? 415
                                                                   : 400;
  if (res.status == 413)
    res.set_header("Connection", "close");
  if (!content.empty())
    res.set_content(content, type);
}

} // namespace pib
