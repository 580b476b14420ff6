/*
 * Carries composed messages from the mail_queue table to a Delivery. Senders insert rows inside
 * their own transactions; one worker thread then repeats claim, deliver and settle. Claim and
 * settle are separate transactions, so none is held open by this code while a delivery runs. What
 * links them is the random lease token that claim writes into the row and settle asks for again.
 * The mutex covers stopping_ and arrived_, while abandon_ and dropped_ are atomics because they
 * are used without it.
 */
#include "mail/mail_queue.h"

#include "console.h"
#include "private_files.h"

#include <algorithm>
#include <ctime>

namespace pib::mail {

namespace {

constexpr std::chrono::seconds longest_delay = std::chrono::hours(1);
// An idle worker looks for messages other processes queued this often.
constexpr auto poll_interval = std::chrono::seconds(1);
// After a failure of the store: the wait before the worker tries it again.
constexpr auto store_pause = std::chrono::milliseconds(500);

// The outbox name of a message: its queued time and token, the same at
// every try, so a delivery repeated writes the same file.
std::string message_id(std::int64_t queued_ms, const std::string &token) {
  // Whole seconds in UTC, so the name does not depend on the server's time zone: queued_ms
  // 86400000 gives "19700102-000000-" and the token. The token tells apart messages queued within
  // the same second.
  const std::time_t seconds = static_cast<std::time_t>(queued_ms / 1000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  return std::string(stamp) + "-" + token;
}

} // namespace

// A copy of the claimed row, usable after the claim's transaction has ended. tries counts the
// failed tries before this one.
struct MailQueue::Claim {
  long long id;
  std::string kind, sender, recipient, message, id_text;
  std::size_t tries;
  std::string lease_token;
  std::int64_t lease_until;
};

MailQueue::MailQueue(store::Database &db, std::unique_ptr<Delivery> delivery,
                     std::size_t attempts, std::chrono::seconds retry_delay,
                     std::size_t max_queued, std::chrono::seconds lease)
    : db_(db), delivery_(std::move(delivery)), attempts_(std::max<std::size_t>(attempts, 1)),
      retry_delay_(retry_delay), max_queued_(max_queued), lease_(lease) {}

MailQueue::~MailQueue() {
  {
    // Set under the mutex, so the change cannot fall between the worker's check of its wait
    // condition and its going to sleep, where the notification would be missed.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  abandon_ = true;
  wake_.notify_all();
  // Not joinable when start() was never called.
  if (worker_.joinable())
    worker_.join();
}

std::chrono::seconds MailQueue::delay_after(std::size_t tries) const {
  // With a retry_delay of 60 s: 60 after the first failed try, 120 after the second, 1920 after
  // the sixth; the seventh reaches 3840 and is cut to 3600. Doubling stops once the hour is
  // passed, so a large number of tries cannot overflow it.
  std::chrono::seconds delay = retry_delay_;
  for (std::size_t i = 1; i < tries && delay < longest_delay; ++i)
    delay *= 2;
  return std::min(delay, longest_delay);
}

MailQueue::Queued MailQueue::enqueue(store::Connection &c, std::string_view kind,
                                     std::string_view sender, std::string_view recipient,
                                     std::string_view message,
                                     std::chrono::system_clock::time_point now) {
  // Counted under the queue's lock, so the bound holds across processes.
  c.lock(store::LockKey::MailQueue);
  // Each row counts, also those being delivered or waiting for another try. With a bound of 512,
  // the message that finds 511 rows goes in and the next is refused.
  if (static_cast<std::size_t>(c.exec("SELECT COUNT(*) FROM mail_queue").integer(0, 0)) >=
      max_queued_)
    return Queued::Full;
  const std::int64_t now_ms = store::epoch_ms(now);
  // $6 fills both times, so a new message is due at once.
  c.exec("INSERT INTO mail_queue (kind, sender, recipient, message, token, queued_ms,"
         " not_before_ms) VALUES ($1, $2, $3, $4, $5, $6, $6)",
         {kind, sender, recipient, store::Param::blob(message), random_hex(4), now_ms});
  return Queued::Yes;
}

void MailQueue::wake() {
  {
    std::lock_guard lock(mutex_);
    arrived_ = true;
  }
  wake_.notify_all();
}

MailQueue::Counts MailQueue::counts() {
  return db_.transact(store::Database::Mode::Read, [](store::Connection &c) {
    // On an empty table SUM and MIN give NULL: the first is turned into 0, the second leaves
    // oldest unset.
    const store::Result row = c.exec(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN tries > 0 THEN 1 ELSE 0 END), 0), MIN(queued_ms)"
        " FROM mail_queue");
    Counts out;
    out.waiting = static_cast<std::size_t>(row.integer(0, 0));
    out.retrying = static_cast<std::size_t>(row.integer(0, 1));
    if (!row.is_null(0, 2))
      out.oldest = std::chrono::system_clock::time_point(std::chrono::milliseconds(row.integer(0, 2)));
    return out;
  });
}

void MailQueue::start() {
  // Call once: assigning to a std::thread that is still joinable terminates the process.
  worker_ = std::thread([this] { run(); });
}

std::optional<MailQueue::Claim> MailQueue::claim(std::chrono::system_clock::time_point now) {
  const std::int64_t now_ms = store::epoch_ms(now);
  return db_.transact(store::Database::Mode::Write, [&](store::Connection &c) -> std::optional<Claim> {
    // A row is free when its lease time has passed. Settling writes 0 there, so a message to be
    // retried waits for not_before_ms alone, and one left by a dead worker comes back by itself
    // when the lease runs out.
    const store::Result row = c.exec(
        "SELECT id, kind, sender, recipient, message, tries, queued_ms, token FROM mail_queue"
        " WHERE not_before_ms <= $1 AND lease_ms <= $1 ORDER BY id LIMIT 1" +
            std::string(c.skip_locked()),
        {now_ms});
    if (row.empty())
      return std::nullopt;
    Claim claim{row.integer(0, 0),
                row.text(0, 1),
                row.text(0, 2),
                row.text(0, 3),
                row.text(0, 4),
                message_id(row.integer(0, 6), row.text(0, 7)),
                static_cast<std::size_t>(row.integer(0, 5)),
                random_hex(8),
                now_ms + lease_.count() * 1000};
    // The new token replaces that of an expired lease, so the former holder's settle no longer
    // matches the row.
    c.exec("UPDATE mail_queue SET lease_ms = $2, lease_token = $3 WHERE id = $1",
           {claim.id, claim.lease_until, claim.lease_token});
    return claim;
  });
}

void MailQueue::settle(const Claim &claim, const DeliveryResult &result) {
  // Includes the try just made: with 8 attempts, a claim that read 7 makes 8 here, and a failure
  // is then final.
  const std::size_t tries = claim.tries + 1;
  std::string sql;
  std::int64_t not_before = 0;
  if (abandon_) {
    // Stopping: the message is free again at once, the try not counted.
    sql = "UPDATE mail_queue SET lease_ms = 0, lease_token = NULL WHERE id = $1 AND lease_token = $2";
  } else if (result.delivered || result.permanent || tries >= attempts_) {
    if (!result.delivered) {
      ++dropped_;
      report_error("mail delivery failed: " + claim.kind + " is dropped after " +
                   std::to_string(tries) + (tries == 1 ? " try: " : " tries: ") + result.error);
    }
    sql = "DELETE FROM mail_queue WHERE id = $1 AND lease_token = $2";
  } else {
    const std::chrono::seconds delay = delay_after(tries);
    report_error("mail delivery failed: " + claim.kind + " is tried again in " +
                 std::to_string(delay.count()) + " s: " + result.error);
    // Counted from the end of the try, not from the claim, so a slow delivery does not use up its
    // own delay.
    not_before = store::epoch_ms(std::chrono::system_clock::now()) + delay.count() * 1000;
    sql = "UPDATE mail_queue SET tries = tries + 1, not_before_ms = $3, lease_ms = 0,"
          " lease_token = NULL WHERE id = $1 AND lease_token = $2";
  }
  // The outcome must reach the store: tried again while the lease lasts.
  for (;;) {
    try {
      const long long changed = db_.transact(store::Database::Mode::Write, [&](store::Connection &c) {
        return c.exec(sql, {claim.id, claim.lease_token, not_before}).changed();
      });
      // No row matched the id and token: the lease ran out and the row was claimed anew or is
      // gone.
      if (changed == 0 && !abandon_)
        report_error("mail delivery: " + claim.kind + " outlived its lease");
      return;
    } catch (const std::exception &error) {
      // Past the lease another worker may have the row, so there is no point in insisting; a
      // stopping process does not wait for the store either.
      if (abandon_ || store::epoch_ms(std::chrono::system_clock::now()) >= claim.lease_until) {
        report_error(std::string("mail delivery: the outcome of a try could not be stored: ") +
                     error.what());
        return;
      }
      std::this_thread::sleep_for(store_pause);
    }
  }
}

bool MailQueue::deliver_one(std::chrono::system_clock::time_point now) {
  const std::optional<Claim> claimed = claim(now);
  if (!claimed)
    return false;
  const DeliveryResult result = delivery_->deliver(claimed->sender, claimed->recipient,
                                                   claimed->message, claimed->id_text, abandon_);
  settle(*claimed, result);
  return true;
}

void MailQueue::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Cleared before looking at the table, not after: a wake() that comes during the look sets it
    // again, and the wait below then returns at once.
    arrived_ = false;
    lock.unlock();
    bool delivered = false;
    bool failed = false;
    try {
      delivered = deliver_one(std::chrono::system_clock::now());
    } catch (const std::exception &) {
      failed = true; // the store is down: said by the store, tried again shortly
    }
    lock.lock();
    // True means a message was handled, even if its delivery failed. The next is tried without a
    // pause, so a backlog is worked off in one go.
    if (delivered)
      continue;
    // Woken by a message of this process, or to look for others'.
    wake_.wait_for(lock, failed ? std::chrono::milliseconds(store_pause) : poll_interval,
                   [this] { return stopping_ || arrived_; });
  }
}

} // namespace pib::mail
