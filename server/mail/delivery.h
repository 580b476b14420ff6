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
  // `id` names the message, the same at every try of it.
  virtual DeliveryResult deliver(std::string_view sender, std::string_view recipient,
                                 std::string_view message, std::string_view id,
                                 const std::atomic<bool> &abandon) = 0;
};

// Writes each message as "<id>.eml" into a folder (the queue's ids are
// "<UTC date>-<time>-<random>" of when it was queued), atomically, so the
// whole product runs on one machine; a message delivered again takes the
// place of its earlier copy.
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
