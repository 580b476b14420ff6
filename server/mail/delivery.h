#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace pib::mail {

struct DeliveryResult {
  bool delivered = false;
  bool permanent = false; // refused for good: trying again would not help
  std::string error;      // why not, in words that carry no address
};

// Hands one composed message on. Setting `abandon` (from another thread)
// ends a delivery under way as soon as it can.
class Delivery {
public:
  virtual ~Delivery() = default;
  virtual DeliveryResult deliver(std::string_view sender, std::string_view recipient,
                                 std::string_view message,
                                 const std::atomic<bool> &abandon) = 0;
};

// Writes each message as "<UTC date>-<time>-<random>.eml" into a folder,
// atomically, so the whole product runs on one machine.
std::unique_ptr<Delivery> make_outbox_delivery(std::filesystem::path folder);

// Sends each message by SMTP through libcurl to `url` (smtp://HOST[:PORT]
// or smtps://...), logging in when `user` is not empty. A 5xx reply is a
// refusal for good. Off the loopback
// the session is always encrypted: smtps, or STARTTLS, which is then
// required. curl_global_init must have run.
std::unique_ptr<Delivery> make_smtp_delivery(std::string url, std::string user,
                                             std::string password);

// True for an smtp:// or smtps:// address with a host and no user name or
// password in it.
bool is_smtp_url(std::string_view url);

} // namespace pib::mail
