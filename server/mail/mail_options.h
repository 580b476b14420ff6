#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace pib::mail {

struct MailOptions {
  std::string outbox;   // empty: outbox/ in the state folder
  std::string smtp_url; // empty: messages go to the outbox
  std::string mail_from = "pib@localhost";
  std::string studio_address = "studio@localhost"; // empty: no studio copies
  std::chrono::seconds upload_expiry{3600};         // an upload never sent
  std::chrono::seconds outbox_expiry{7 * 24 * 3600}; // a message written to the outbox
  std::size_t rate = 30; // uploads, and sends, per client address per hour
  std::size_t attempts = 8;                // delivery tries of a queued message
  std::chrono::seconds retry_delay{60};    // the first wait after a failed try
  // How long a worker holds a message it claimed: past any delivery's
  // length (an SMTP session ends within 120 s).
  std::chrono::seconds lease{300};
};

// A photo must be smaller than this many bytes.
inline constexpr std::size_t max_photo_bytes = 2048000;
// The upload's whole body: the photo and the multipart framing.
inline constexpr std::size_t max_upload_body = max_photo_bytes + 64 * 1024;

inline constexpr std::size_t max_rate_option = 100000;
inline constexpr long long max_upload_expiry_option = 7 * 24 * 3600;
inline constexpr long long max_outbox_expiry_option = 366LL * 24 * 3600;
inline constexpr std::size_t max_attempts_option = 100;
inline constexpr long long max_retry_delay_option = 3600;
inline constexpr long long max_lease_option = 3600;
// The shortest lease with --smtp-url: longer than an SMTP session may last.
inline constexpr long long min_smtp_lease = 130;

} // namespace pib::mail
