#pragma once

#include "mail/delivery.h"
#include "mail/mail_options.h"
#include "mail/mail_queue.h"
#include "mail/upload_store.h"
#include "store/buckets.h"
#include "text.h"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace pib {
class Router;
class WorkPool;
}

namespace pib::mail {

// The send's form: two addresses, subject, message and the rest.
inline constexpr std::size_t max_send_body = 16 * 1024;
inline constexpr std::size_t max_subject_bytes = 256;
inline constexpr std::size_t max_message_bytes = 4096;
// Uploads waiting for their send, in all and from one client address;
// more are refused until some go. Past the high-water mark, uploads not
// sent within the short age are deleted, oldest first, to make room.
inline constexpr UploadLimits waiting_uploads{256, 8, 192, std::chrono::seconds(120)};
// Messages waiting for delivery; sends are refused (busy) while so many wait.
inline constexpr std::size_t max_queued_messages = 512;

// The photo e-mail endpoints, their uploads (kept until sent or expired)
// and the messages of each send (until delivered, MailQueue) in the state
// store; an upload's body is written to mail/uploads/ of the state folder
// as it comes, and goes once it is stored. The store's work runs on the
// store's pool.
//
// POST /php/upload.php
//   multipart/form-data with a file part "Filedata": a JPEG (checked by its
//   bytes) under 2,048,000 bytes. 200 with "fileName=NAME" (URL-encoded
//   variables, text/plain), NAME being the server's name for the upload.
//   Refusals carry "error=CODE": 400 not_multipart or no_file, 413
//   too_large, 415 not_jpeg, 429 rate_limited (past --mail-rate, or while
//   8 uploads from this address wait for their send), 503 busy (256 wait
//   in all), 500 server; 429 and 503 with Retry-After.
//
// POST /php/send.php
//   URL-encoded to_email, from_email, message, subject, attachment (a NAME
//   from the upload) and include_kelpo ("yes" or "no"). Sends the photo to
//   to_email from the configured sender with from_email as Reply-To, and
//   with "yes" a copy to the studio address; the upload is gone after.
//   200 with exactly "1" once the friend's message is queued in the store,
//   in the transaction that takes the upload, at once: delivery follows
//   from the queue. Else a reason: 400
//   missing_field, invalid_address, invalid_field or invalid_attachment;
//   404 unknown_attachment; 413 too_large; 415 not_a_form; 429
//   rate_limited; 503 busy (the queue is full); 500 server. Both routes
//   get 503 with Retry-After while the store cannot be reached.
//
// Addresses and texts never reach a log line.
class MailService {
public:
  MailService(MailOptions options, const std::filesystem::path &state_dir,
              store::Database &db, std::shared_ptr<WorkPool> store_pool,
              std::unique_ptr<Delivery> delivery);
  ~MailService();

  void register_routes(Router &router);
  // Deletes the temporary files an earlier run left in the outbox and the
  // upload folder, and the uploads an earlier version kept there as files;
  // takes the messages of an earlier version's queue folder (mail/queue/)
  // into the store; then starts delivering the queue, and deleting expired
  // uploads now and then, each on a thread of its own, until destruction.
  void start();

  UploadStore &uploads() { return uploads_; }
  MailQueue &queue() { return queue_; }

private:
  struct Reply {
    int status;
    std::string body;
    long long retry_after = 0; // seconds, with 429 and 503 when known
  };
  struct UploadedFiles {
    int count = 0;          // "Filedata" parts
    bool too_large = false; // the photo, or the whole body
    std::string_view data;  // of the first one, in the request's body
  };
  void take_legacy_files();
  Reply upload(const std::string &client, const UploadedFiles &files);
  Reply send(const std::string &client, const std::string &body, long long &retry_after);

  MailOptions options_;
  store::Database &db_;
  std::shared_ptr<WorkPool> store_pool_;
  std::filesystem::path spool_; // upload bodies as they come
  std::filesystem::path legacy_queue_; // an earlier version's queue folder
  UploadStore uploads_;
  MailQueue queue_;
  store::Limiter upload_limit_;
  store::Limiter send_limit_;
  std::filesystem::path outbox_; // when the messages are delivered there

  std::mutex expiry_mutex_;
  std::condition_variable expiry_wake_;
  bool stopping_ = false;
  std::thread expiry_;
};

// The send's checks of its form, before its upload is looked up: nullopt when
// the fields may be sent, else the reason it is refused with 400
// (missing_field, invalid_address, invalid_field or invalid_attachment).
std::optional<std::string> refuse_send_fields(const FormFields &fields);

// The delivery the options ask for: SMTP to --smtp-url (user and password
// from PIB_SMTP_USER and PIB_SMTP_PASSWORD), else the outbox folder.
std::unique_ptr<Delivery> make_delivery(const MailOptions &options,
                                        const std::filesystem::path &state_dir);

// The outbox folder the options name, or outbox/ in the state folder.
std::filesystem::path outbox_folder(const MailOptions &options,
                                    const std::filesystem::path &state_dir);

} // namespace pib::mail
