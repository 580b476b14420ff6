#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pib::mail {

// What one photo e-mail says. Every text is UTF-8 (checked by the caller):
// the header fields one line each, the text any number of lines (it goes
// base64-encoded in the body); the addresses are plain.
struct PhotoMail {
  std::string sender;   // From: the server's own address
  std::string to;       // To
  std::string reply_to; // Reply-To: the child's address
  std::string subject;
  std::string text;
  std::string_view jpeg;
};

// The whole message, CRLF line ends: headers (a subject outside ASCII as
// RFC 2047 encoded words), then multipart/mixed with the text and the
// photo as "pib-photo.jpg", both in base64. `token` (hex) makes the
// boundary and the Message-ID unique.
std::string compose_message(const PhotoMail &mail,
                            std::chrono::system_clock::time_point date,
                            std::string_view token);

// RFC 5322 date in UTC: "Tue, 01 Aug 2023 10:00:00 +0000".
std::string mail_date(std::chrono::system_clock::time_point date);

// Base64 in lines of 76 characters, each ended by CRLF.
std::string base64_lines(std::string_view bytes);

} // namespace pib::mail
