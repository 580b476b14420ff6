/*
 * Serves the two routes of the photo e-mail. An upload passes the rate limit and the JPEG check
 * and is saved under a name; a send gives that name back, and one transaction takes the photo and
 * queues the messages made from it. Delivery is left to the queue's worker, which is woken after
 * the commit. Apart from the routes, start() clears leftovers, moves old queue files into the
 * store and runs a thread that sweeps expired uploads. The rate limits, uploads and queue all work
 * on the same database.
 */
#include "mail/mail_service.h"

#include "console.h"
#include "http.h"
#include "mail/address.h"
#include "mail/jpeg.h"
#include "mail/message.h"
#include "multipart.h"
#include "private_files.h"
#include "request_body.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace pib::mail {

namespace {

using Clock = std::chrono::system_clock;

// The rate is spread over one hour, given in milliseconds: 30 means 30 per 3,600,000 ms.
store::BucketRule hourly(const char *kind, std::size_t rate) {
  return {kind, static_cast<double>(rate),
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(1))};
}

// The form must carry all of these, include_kelpo too when its answer is "no". The same list
// drives the text checks, so a name added here is both required and checked.
constexpr std::array send_fields = {"to_email", "from_email", "message",
                                    "subject",  "attachment", "include_kelpo"};

// The queue is full: the send's transaction is rolled back (the upload stays).
struct QueueFull {};

void answer(Response &res, int status, const std::string &body) {
  res.status = status;
  res.set_content(body, "text/plain; charset=utf-8");
}

} // namespace

// Presence comes first because the later checks read fields with at(), which throws for a missing
// name. The first failing check decides the reason.
std::optional<std::string> refuse_send_fields(const FormFields &fields) {
  for (const char *name : send_fields) {
    if (!fields.contains(name))
      return "missing_field";
  }
  auto field = [&fields](const char *name) -> const std::string & { return fields.at(name); };
  if (!is_photo_address(field("to_email")) || !is_photo_address(field("from_email")))
    return "invalid_address";
  // The header fields one line each: a line break could start a header of
  // its own. The message goes base64-encoded in the body, where line breaks
  // are text.
  for (const char *name : send_fields) {
    const bool body_text = std::string_view(name) == "message";
    if (!(body_text ? is_multiline_text(field(name)) : is_single_line_text(field(name))))
      return "invalid_field";
  }
  const std::string &kelpo = field("include_kelpo");
  // Limits are in bytes, not characters: a subject of 256 bytes passes and one of 257 does not,
  // and a letter outside ASCII takes two or more in UTF-8.
  if (field("subject").size() > max_subject_bytes ||
      field("message").size() > max_message_bytes || (kelpo != "yes" && kelpo != "no"))
    return "invalid_field";
  // Only the form of the name is checked here; whether such an upload is waiting is found out when
  // send() takes it.
  if (!UploadStore::is_upload_name(field("attachment")))
    return "invalid_attachment";
  return std::nullopt;
}

fs::path outbox_folder(const MailOptions &options, const fs::path &state_dir) {
  return options.outbox.empty() ? state_dir / "outbox" : fs::path(options.outbox);
}

std::unique_ptr<Delivery> make_delivery(const MailOptions &options,
                                        const fs::path &state_dir) {
  if (options.smtp_url.empty())
    return make_outbox_delivery(outbox_folder(options, state_dir));
  // getenv gives null for an unset variable, which becomes an empty string below.
  const char *user = std::getenv("PIB_SMTP_USER");
  const char *password = std::getenv("PIB_SMTP_PASSWORD");
  return make_smtp_delivery(options.smtp_url, user ? user : "",
                            password ? password : "");
}

// Members are built in the order the header declares them, so options_ is ready before the
// uploads, queue and limiters read it. The parameter `options` has been moved from by then and
// must not be used in their place.
MailService::MailService(MailOptions options, const fs::path &state_dir, store::Database &db,
                         std::shared_ptr<WorkPool> store_pool, std::unique_ptr<Delivery> delivery)
    : options_(std::move(options)), db_(db), store_pool_(std::move(store_pool)),
      spool_(state_dir / "mail" / "uploads"), legacy_queue_(state_dir / "mail" / "queue"),
      uploads_(db, options_.upload_expiry, waiting_uploads),
      queue_(db, std::move(delivery), options_.attempts, options_.retry_delay,
             max_queued_messages, options_.lease),
      upload_limit_(db, hourly("upload", options_.rate)),
      send_limit_(db, hourly("send", options_.rate)),
      outbox_(options_.smtp_url.empty() ? outbox_folder(options_, state_dir) : fs::path()) {}

// Ends the sweeping thread before any member is destroyed, since it uses uploads_. The queue's
// worker is stopped by the queue's own destructor afterwards.
MailService::~MailService() {
  {
    std::lock_guard lock(expiry_mutex_);
    stopping_ = true;
  }
  expiry_wake_.notify_all();
  if (expiry_.joinable())
    expiry_.join();
}

void MailService::take_legacy_files() {
  std::error_code ec;
  for (fs::directory_iterator it(spool_, ec), end; !ec && it != end; it.increment(ec)) {
    if (UploadStore::is_upload_name(it->path().filename().string()))
      fs::remove(it->path(), ec); // a photo nobody can send any more
  }
  // "kind K\nfrom S\nto R\n\n" and the message, one file each.
  std::size_t taken = 0;
  // A missing folder sets ec, and the loop does not run.
  for (fs::directory_iterator it(legacy_queue_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->path().filename().string().starts_with("m-") || !it->is_regular_file(ec))
      continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string fields[3];
    std::size_t pos = 0;
    bool whole = true;
    for (auto [key, field] : {std::pair{"kind ", &fields[0]}, std::pair{"from ", &fields[1]},
                              std::pair{"to ", &fields[2]}}) {
      // Traced on "kind a", "from b", "to c", an empty line and the text: the first line break is
      // at 6, so the field is the one byte at 5 and pos becomes 7; after the third line pos is 19,
      // the empty line's break, and the message starts at 20.
      const std::size_t end_of_line = bytes.find('\n', pos);
      const std::size_t length = std::char_traits<char>::length(key);
      // Once one line fails, whole stays false and the file is not queued. pos is at most the size
      // of bytes, which compare and substr accept without throwing.
      whole = whole && end_of_line != std::string::npos && bytes.compare(pos, length, key) == 0;
      if (!whole)
        break;
      *field = bytes.substr(pos + length, end_of_line - pos - length);
      pos = end_of_line + 1;
    }
    if (whole && bytes.compare(pos, 1, "\n") == 0 && is_plain_address(fields[1]) &&
        is_plain_address(fields[2]) && is_single_line_text(fields[0])) {
      // The file is deleted after this transaction has returned, so if the store throws here the
      // message is still on disk.
      const auto queued = db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
        return queue_.enqueue(c, fields[0], fields[1], fields[2],
                              std::string_view(bytes).substr(pos + 1), std::chrono::system_clock::now());
      });
      if (queued == MailQueue::Queued::Full)
        continue; // kept for the next start
      ++taken;
    }
    fs::remove(it->path(), ec);
  }
  if (taken > 0)
    report_error("took " + std::to_string(taken) + " queued e-mails of an earlier version into the store");
}

void MailService::start() {
  // What a killed run left half-written goes; the rest is taken in.
  if (!outbox_.empty())
    remove_temporary_files(outbox_);
  // The clearing and the taking in come before the worker starts, so the worker finds the old
  // messages already queued and nothing it is writing gets cleared away.
  remove_temporary_files(spool_);
  take_legacy_files();
  queue_.start();
  // A quarter of the expiry, kept within 1 to 60 s: 3600 s gives 900, cut to 60; 2 s gives 0 in
  // whole seconds, raised to 1 so that the thread does not spin.
  const auto interval = std::clamp<std::chrono::seconds>(
      options_.upload_expiry / 4, std::chrono::seconds(1), std::chrono::seconds(60));
  expiry_ = std::thread([this, interval] {
    std::unique_lock lock(expiry_mutex_);
    while (!stopping_) {
      // Released during the sweep, so that the destructor can set stopping_ without waiting for
      // the store; the loop sees it before the next wait.
      lock.unlock();
      try {
        uploads_.sweep(std::chrono::system_clock::now());
      } catch (const std::exception &) {
        // The store is down: said by the store, swept next time.
      }
      lock.lock();
      expiry_wake_.wait_for(lock, interval, [this] { return stopping_; });
    }
  });
}

MailService::Reply MailService::upload(const std::string &client,
                                       const UploadedFiles &files) {
  // Taken before the other checks, so refused uploads count against the address too.
  if (const auto taken = upload_limit_.take(client, Clock::now()); !taken.allowed)
    return {429, "error=rate_limited", taken.wait_seconds};
  if (files.count != 1) // none, or two: which one?
    return {400, "error=no_file"};
  if (files.too_large)
    return {413, "error=too_large"};
  if (!is_jpeg(files.data))
    return {415, "error=not_jpeg"};
  UploadStore::Saved saved =
      uploads_.save(files.data, client, std::chrono::system_clock::now());
  // There is no default: Failed leaves the switch and ends in the 500 below, as would an outcome
  // not listed.
  switch (saved.outcome) {
  case UploadStore::Saved::Outcome::Stored:
    return {200, "fileName=" + saved.name};
  case UploadStore::Saved::Outcome::AddressFull:
    return {429, "error=rate_limited", saved.retry_after};
  case UploadStore::Saved::Outcome::Full:
    return {503, "error=busy", saved.retry_after};
  case UploadStore::Saved::Outcome::Failed:
    break;
  }
  report_error("cannot store an upload");
  return {500, "error=server"};
}

// retry_after is set only with a 429; the caller starts it at 0. A full queue leaves by the
// QueueFull exception instead of a Reply, and the caller turns it into an answer.
MailService::Reply MailService::send(const std::string &client, const std::string &body,
                                     long long &retry_after) {
  if (const auto taken = send_limit_.take(client, Clock::now()); !taken.allowed) {
    retry_after = taken.wait_seconds;
    return {429, "rate_limited"};
  }
  FormFields fields = parse_form(body);
  if (const std::optional<std::string> refused = refuse_send_fields(fields))
    return {400, *refused};
  // All fields are known to be present by now, so the [] lookups from here on add no empty
  // entries.
  const std::string &kelpo = fields["include_kelpo"];
  // The upload is taken and the messages queued in one transaction: both,
  // or (the store failing, the process killed) neither.
  const Reply reply = db_.transact(store::Database::Mode::Write, [&](store::Connection &c) -> Reply {
    // Taking the upload removes it within this transaction, so a second send with the same name
    // gets 404 once this one is committed.
    std::optional<std::string> photo = UploadStore::take(c, fields["attachment"]);
    if (!photo)
      return {404, "unknown_attachment"};
    PhotoMail mail{options_.mail_from, fields["to_email"], fields["from_email"],
                   fields["subject"], fields["message"], *photo};
    const auto now = std::chrono::system_clock::now();
    // Throwing, not returning a Reply, is what undoes the take above; a plain return would end the
    // transaction normally with the photo gone and nothing queued.
    if (queue_.enqueue(c, "the friend's e-mail", mail.sender, mail.to,
                       compose_message(mail, now, random_hex(16)), now) == MailQueue::Queued::Full)
      throw QueueFull{};
    if (kelpo == "yes" && !options_.studio_address.empty()) {
      // The same mail with another recipient, composed anew because the message is built from
      // mail.to, and with a random value of its own.
      mail.to = options_.studio_address;
      queue_.enqueue(c, "the studio copy", mail.sender, mail.to,
                     compose_message(mail, now, random_hex(16)), now);
    }
    return {200, "1"};
  });
  // After the commit: a worker woken sooner could look before the rows are visible, and then sleep
  // until its next poll.
  if (reply.status == 200)
    queue_.wake();
  return reply;
}

void MailService::register_routes(Router &router) {
  // Both work on the store: on its pool. The upload's body is written to
  // the spool folder as it comes.
  router.post_spooled(
      "/php/upload.php", max_upload_body, spool_,
      [this](const Request &req, Response &res) {
        if (req.body_too_large) {
          res.set_header("Connection", "close");
          answer(res, 413, "error=too_large");
          return;
        }
        // Another content type and a body that cannot be parsed both end as nullopt, and get the
        // same 400.
        const auto parts = req.is_multipart_form_data()
                               ? parse_multipart(req.get_header_value("Content-Type"), req.body_bytes())
                               : std::nullopt;
        if (!parts) {
          answer(res, 400, "error=not_multipart");
          return;
        }
        // Only "Filedata" is kept, and no more of it than a photo may have.
        UploadedFiles files;
        for (const FormPart &part : *parts) {
          // The count goes up only for parts of the right name. A second one is counted but not
          // kept, which is enough for upload() to refuse the request.
          if (part.name != "Filedata" || ++files.count > 1)
            continue;
          // The limit itself is already too much: 2,047,999 bytes pass, 2,048,000 do not. The
          // body's limit of 2,113,536 leaves room for the framing around a photo of the largest
          // size.
          if (part.data.size() >= max_photo_bytes)
            files.too_large = true;
          else
            files.data = part.data;
        }
        const Reply reply = upload(req.remote_addr, files);
        if (reply.retry_after > 0)
          res.set_header("Retry-After", std::to_string(reply.retry_after));
        answer(res, reply.status, reply.body);
      },
      store_pool_);

  router.post_on_pool(
      "/php/send.php", max_send_body,
      [this](const Request &req, Response &res) {
        RequestBody body = read_request_body(req, max_send_body);
        if (body.outcome != RequestBody::Outcome::Complete) {
          refuse_request_body(body, res,
                              body.outcome == RequestBody::Outcome::TooLarge ? "too_large"
                                                                             : "not_a_form");
          return;
        }
        long long retry_after = 0;
        // The answer for a full queue, set beforehand: when QueueFull is caught, send() has
        // assigned nothing and this stands. Other exceptions are not caught here and go on to the
        // router.
        Reply reply{503, "busy"};
        try {
          reply = send(req.remote_addr, body.bytes, retry_after);
        } catch (const QueueFull &) {
        }
        if (reply.status == 429)
          res.set_header("Retry-After", std::to_string(retry_after));
        answer(res, reply.status, reply.body);
      },
      store_pool_);
}

} // namespace pib::mail
