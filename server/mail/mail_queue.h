#pragma once

#include "mail/delivery.h"
#include "store/database.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace pib::mail {

// Composed messages waiting for delivery, in the state store, worked by
// every server process on it. A worker claims the oldest message that is
// due in a short transaction, skipping rows another worker is claiming
// (FOR UPDATE SKIP LOCKED), and holds it by a lease: until the lease runs
// out no other worker takes it, so none is sent twice; a worker that dies
// leaves only its lease, after which another takes the message, so none is
// stranded. A send is answered once its messages are committed; delivery
// comes after.
//
// A try that fails for now (the relay down, a 4xx reply) is tried again
// after retry_delay, then twice that and so on up to an hour, until
// `attempts` tries in all; a message refused for good (a 5xx reply) or out
// of tries is dropped with a log line that names no address. A message is
// deleted once delivered.
//
// Delivered twice it could only be if a worker died between the relay's
// acceptance and the store's deletion; then the message goes again with
// the same Message-ID, and an outbox delivery writes the same file again.
class MailQueue {
public:
  // `lease`: how long a claimed message is the worker's; longer than any
  // delivery may take.
  MailQueue(store::Database &db, std::unique_ptr<Delivery> delivery, std::size_t attempts,
            std::chrono::seconds retry_delay, std::size_t max_queued,
            std::chrono::seconds lease);
  // Stops the worker; a delivery under way is abandoned, its lease given
  // up, and the message tried again.
  ~MailQueue();

  enum class Queued { Yes, Full };
  // Queues a message in the caller's write transaction (so that it goes
  // with what else the transaction does, or not at all). kind: what the
  // message is, for the log ("the friend's e-mail"). Call wake() once it
  // is committed.
  Queued enqueue(store::Connection &c, std::string_view kind, std::string_view sender,
                 std::string_view recipient, std::string_view message,
                 std::chrono::system_clock::time_point now);
  // Tells this process's worker that a message was committed.
  void wake();

  // Starts the worker.
  void start();

  struct Counts {
    std::size_t waiting = 0;  // all messages not yet delivered
    std::size_t retrying = 0; // of them, those that failed a try
    std::optional<std::chrono::system_clock::time_point> oldest; // queued first
  };
  Counts counts();
  std::size_t count() { return counts().waiting; }
  // Messages this process gave up on since it started (refused for good or
  // out of tries).
  std::size_t dropped() const { return dropped_; }

  // Claims, delivers and settles one message due at `now`; false when none
  // was due. The worker's step, for tests too.
  bool deliver_one(std::chrono::system_clock::time_point now);

  // The wait after `tries` failed tries: retry_delay doubled each time,
  // at most an hour.
  std::chrono::seconds delay_after(std::size_t tries) const;

private:
  struct Claim;
  std::optional<Claim> claim(std::chrono::system_clock::time_point now);
  void settle(const Claim &claim, const DeliveryResult &result);
  void run();

  store::Database &db_;
  std::unique_ptr<Delivery> delivery_;
  std::size_t attempts_;
  std::chrono::seconds retry_delay_;
  std::size_t max_queued_;
  std::chrono::seconds lease_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool arrived_ = false; // a message came while the worker looked
  std::atomic<bool> abandon_{false};
  std::atomic<std::size_t> dropped_{0};
  std::thread worker_;
};

} // namespace pib::mail
