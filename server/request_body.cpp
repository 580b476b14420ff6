/*
 * Sorts a request body into complete, too large or multipart, and answers the latter two; size is
 * tested first, so an oversized multipart body gets 413.
 */
#include "request_body.h"

#include "http.h"

namespace pib {

RequestBody read_request_body(const Request &req, std::size_t max) {
  RequestBody body;
  if (req.body_too_large || req.body.size() > max)
    body.outcome = RequestBody::Outcome::TooLarge;
  else if (req.is_multipart_form_data())
    body.outcome = RequestBody::Outcome::Multipart;
  else
    body.bytes = req.body;
  return body;
}

void refuse_request_body(const RequestBody &body, Response &res,
                         const std::string &content, const std::string &type) {
  res.status = body.outcome == RequestBody::Outcome::TooLarge ? 413 : 415;
  // The unread rest of the body would otherwise be taken for the next request.
  if (res.status == 413)
    res.set_header("Connection", "close");
  if (!content.empty())
    res.set_content(content, type);
}

} // namespace pib
