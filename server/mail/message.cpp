#include "mail/message.h"

#include "mail/address.h"
#include "text.h"

#include <sodium.h>

#include <cstdio>
#include <ctime>

namespace pib::mail {

namespace {

// Standard base64 with padding, by libsodium.
std::string base64(std::string_view bytes) {
  constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(),
                    reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                    variant);
  out.resize(out.size() - 1); // the terminating NUL
  return out;
}

bool is_plain_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      return false;
  }
  return true;
}

// The subject's header value: as it is when short plain ASCII, else
// encoded words of at most 45 bytes each (whole UTF-8 sequences), folded.
// Plain text holding "=?" is encoded too: a reader would take it for the
// start of an encoded word and show something else than was typed.
std::string subject_value(std::string_view subject) {
  if (subject.size() <= 60 && is_plain_ascii(subject) &&
      subject.find("=?") == std::string_view::npos)
    return std::string(subject);
  std::string out;
  std::size_t pos = 0;
  while (pos < subject.size()) {
    std::size_t end = pos;
    while (end < subject.size()) {
      auto lead = static_cast<unsigned char>(subject[end]);
      std::size_t length = lead < 0x80 ? 1 : utf8_sequence_length(subject.substr(end));
      if (length == 0)
        length = 1;
      if (end + length - pos > 45)
        break;
      end += length;
    }
    if (!out.empty())
      out += "\r\n ";
    out += "=?UTF-8?B?" + base64(subject.substr(pos, end - pos)) + "?=";
    pos = end;
  }
  return out;
}

} // namespace

std::string base64_lines(std::string_view bytes) {
  const std::string flat = base64(bytes);
  std::string out;
  out.reserve(flat.size() + flat.size() / 76 * 2 + 2);
  for (std::size_t i = 0; i < flat.size(); i += 76) {
    out.append(flat, i, 76);
    out += "\r\n";
  }
  return out;
}

std::string mail_date(std::chrono::system_clock::time_point date) {
  // Fixed English names, as strftime would follow the locale; the order matches tm_wday and
  // tm_mon, both counted from 0.
  static constexpr const char *days[] = {"Sun", "Mon", "Tue", "Wed",
                                         "Thu", "Fri", "Sat"};
  static constexpr const char *months[] = {"Jan", "Feb", "Mar", "Apr",
                                           "May", "Jun", "Jul", "Aug",
                                           "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000",
                days[utc.tm_wday], utc.tm_mday, months[utc.tm_mon],
                utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string compose_message(const PhotoMail &mail,
                            std::chrono::system_clock::time_point date,
                            std::string_view token) {
  const std::string boundary = "pib-" + std::string(token);
  std::string domain(address_domain(mail.sender));
  if (domain.empty())
    domain = "localhost";

  // Every line end of the text (LF, CRLF or a lone CR) as CRLF, then the
  // signature (a lone CR at the text's end is a line end of its own).
  const std::string &text = mail.text;
  std::string crlf_text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    if (text[i] == '\n' || text[i] == '\r')
      crlf_text += "\r\n";
    else
      crlf_text += text[i];
  }
  if (!text.empty())
    crlf_text += "\r\n\r\n";
  crlf_text += "-- \r\nSent with the Pib app. / Anfonwyd gydag ap Pib.\r\n";

  std::string out;
  out.reserve(mail.jpeg.size() * 4 / 3 + 4096);
  out += "Date: " + mail_date(date) + "\r\n";
  out += "From: Pib <" + mail.sender + ">\r\n";
  out += "To: <" + mail.to + ">\r\n";
  out += "Reply-To: <" + mail.reply_to + ">\r\n";
  out += "Subject: " + subject_value(mail.subject.empty() ? "Pib" : mail.subject) + "\r\n";
  out += "Message-ID: <" + std::string(token) + "@" + domain + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
  out += "\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += "Content-Transfer-Encoding: base64\r\n\r\n";
  out += base64_lines(crlf_text);
  out += "--" + boundary + "\r\n";
  out += "Content-Type: image/jpeg; name=\"pib-photo.jpg\"\r\n";
  out += "Content-Disposition: attachment; filename=\"pib-photo.jpg\"\r\n";
  out += "Content-Transfer-Encoding: base64\r\n\r\n";
  out += base64_lines(mail.jpeg);
  out += "--" + boundary + "--\r\n";
  return out;
}

} // namespace pib::mail
