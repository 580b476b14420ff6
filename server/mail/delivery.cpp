/*
 * Delivers a composed message either to a folder or to an SMTP server, behind one interface. Both
 * ways sort a failure into permanent, where another try would end the same, or not, and report it
 * in the returned result. The SMTP side reads its URL once at construction to settle the
 * encryption rule, then opens a new libcurl session for each message, which pulls the text through
 * a read callback and polls the abandon flag through a progress callback.
 */
#include "mail/delivery.h"

#include "private_files.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace fs = std::filesystem;

namespace pib::mail {

namespace {

class OutboxDelivery : public Delivery {
public:
  explicit OutboxDelivery(fs::path folder) : folder_(std::move(folder)) {}

  DeliveryResult deliver(std::string_view, std::string_view, std::string_view message,
                         std::string_view id, const std::atomic<bool> &) override {
    // The id becomes a file name, so only digits, a to f and hyphens pass: no slash or full stop
    // can lead out of the folder. A bad id is permanent because every try carries the same one; a
    // failed write below is not, as the disk may recover.
    if (id.empty() || id.size() > 64 ||
        !std::all_of(id.begin(), id.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
        }))
      return {false, true, "a queued message has a bad name"};
    std::error_code ec;
    if (write_private_file(folder_, std::string(id) + ".eml", message, ec))
      return {true, false, {}};
    return {false, false, "cannot write to the outbox: " + ec.message()};
  }

private:
  fs::path folder_;
};

struct CurlUrl {
  CURLU *handle = curl_url();
  ~CurlUrl() { curl_url_cleanup(handle); }
  // Gives an empty string for a part the URL lacks, which is_smtp_url relies on to tell that no
  // user or password is there. libcurl allocates the text, so curl_free must release it once
  // copied.
  std::string part(CURLUPart which) const {
    char *text = nullptr;
    if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || !text)
      return {};
    std::string out(text);
    curl_free(text);
    return out;
  }
};

bool is_loopback_host(const std::string &host) {
  return host == "localhost" || host == "[::1]" || host == "::1" ||
         host.starts_with("127.");
}

class SmtpDelivery : public Delivery {
public:
  SmtpDelivery(std::string url, std::string user, std::string password)
      : url_(std::move(url)), user_(std::move(user)),
        password_(std::move(password)) {
    CurlUrl parsed;
    curl_url_set(parsed.handle, CURLUPART_URL, url_.c_str(), 0);
    tls_ = parsed.part(CURLUPART_SCHEME) == "smtps";
    loopback_ = is_loopback_host(parsed.part(CURLUPART_HOST));
  }
  ~SmtpDelivery() override {
    // Unlike a plain fill just before the memory is freed, sodium_memzero is not optimised away.
    sodium_memzero(password_.data(), password_.size());
  }

  DeliveryResult deliver(std::string_view sender, std::string_view recipient,
                         std::string_view message, std::string_view,
                         const std::atomic<bool> &abandon) override {
    CURL *curl = curl_easy_init();
    if (!curl)
      return {false, false, "cannot start an SMTP session"};
    const std::string from = "<" + std::string(sender) + ">";
    curl_slist *recipients =
        curl_slist_append(nullptr, ("<" + std::string(recipient) + ">").c_str());
    // libcurl keeps only a pointer to this reader, and to the recipient list, so both must outlive
    // curl_easy_perform.
    Reader reader{message};

    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which would not suit a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // Seconds for the whole transfer, the connection's 10 included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Reader::read);
    curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
    // Progress reports are off by default, and without them the abandon callback would not be
    // called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &abandoned);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abandon);
    if (!tls_) // STARTTLS: required off the loopback, taken when offered on it
      curl_easy_setopt(curl, CURLOPT_USE_SSL,
                       loopback_ ? CURLUSESSL_TRY : CURLUSESSL_ALL);
    if (!user_.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
    }

    const CURLcode code = curl_easy_perform(curl);
    long reply = 0;
    // The last reply code must be read before the handle is cleaned up; it stays 0 if the server
    // never answered.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (code == CURLE_OK)
      return {true, false, {}};
    // A 550 is permanent and adds "(reply 550)" to the error; a 451, a timeout before any reply or
    // a refused connection leaves the message open to another try.
    DeliveryResult result{false, reply >= 500 && reply < 600,
                          std::string("SMTP: ") + curl_easy_strerror(code)};
    if (reply != 0)
      result.error += " (reply " + std::to_string(reply) + ")";
    return result;
  }

private:
  // A non-zero return makes libcurl abort the transfer, so curl_easy_perform comes back with an
  // error.
  static int abandoned(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
  }
  struct Reader {
    std::string_view rest;
    static std::size_t read(char *buffer, std::size_t size, std::size_t count,
                            void *self) {
      auto *reader = static_cast<Reader *>(self);
      // Hands over what fits and moves on: 10 bytes through a 4-byte buffer go as 4, 4, 2, then 0,
      // which tells libcurl the message has ended.
      const std::size_t n = std::min(size * count, reader->rest.size());
      reader->rest.copy(buffer, n);
      reader->rest.remove_prefix(n);
      return n;
    }
  };

  std::string url_;
  std::string user_;
  std::string password_;
  bool tls_ = false;
  bool loopback_ = false;
};

} // namespace

std::unique_ptr<Delivery> make_outbox_delivery(fs::path folder) {
  return std::make_unique<OutboxDelivery>(std::move(folder));
}

std::unique_ptr<Delivery> make_smtp_delivery(std::string url, std::string user,
                                             std::string password) {
  return std::make_unique<SmtpDelivery>(std::move(url), std::move(user),
                                        std::move(password));
}

bool is_smtp_url(std::string_view url) {
  for (char c : url) {
    // Without the cast, bytes above 127 would be negative where char is signed and fail as control
    // characters. Refusing the zero byte also means c_str() below shows libcurl the whole text.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return false;
  }
  CurlUrl parsed;
  if (!parsed.handle ||
      curl_url_set(parsed.handle, CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return false;
  const std::string scheme = parsed.part(CURLUPART_SCHEME);
  return (scheme == "smtp" || scheme == "smtps") &&
         !parsed.part(CURLUPART_HOST).empty() &&
         parsed.part(CURLUPART_USER).empty() &&
         parsed.part(CURLUPART_PASSWORD).empty();
}

} // namespace pib::mail
