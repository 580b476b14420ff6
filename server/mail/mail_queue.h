#pragma once

#include "mail/delivery.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace pib::mail {

// Composed messages waiting for delivery, each in a file of its own under
// `folder` (mode 0600, written whole and renamed into place, so a crash
// never leaves half of one), handed on one at a time by a worker thread.
// A send is answered once its messages are queued; delivery comes after.
//
// A try that fails for now (the relay down, a 4xx reply) is tried again
// after retry_delay, then twice that and so on up to an hour, until
// `attempts` tries in all; a message refused for good (a 5xx reply) or out
// of tries is dropped with a log line that names no address. What is in
// the folder at start (a restart) is delivered too.
class MailQueue {
public:
  MailQueue(std::filesystem::path folder, std::unique_ptr<Delivery> delivery,
            std::size_t attempts, std::chrono::seconds retry_delay,
            std::size_t max_queued);
  // Stops the worker; a delivery under way is abandoned and tried again at
  // the next start.
  ~MailQueue();

  enum class Queued { Yes, Full, Failed };
  // kind: what the message is, for the log ("the friend's e-mail").
  Queued enqueue(std::string_view kind, std::string_view sender,
                 std::string_view recipient, std::string_view message);

  // Starts the worker on what the folder holds.
  void start();

  std::size_t count() const;
  const std::filesystem::path &folder() const { return folder_; }

  // What the queue holds, without a word of the messages or their addresses.
  struct Summary {
    std::size_t waiting = 0;
    std::int64_t oldest_ms = 0;   // when the oldest waiting came (ms since 1970); 0: none
    std::size_t retrying = 0;     // waiting after a failed try
    std::size_t dropped = 0;      // given up since the start
  };
  Summary summary() const;

  // The wait after `tries` failed tries: retry_delay doubled each time,
  // at most an hour.
  std::chrono::seconds delay_after(std::size_t tries) const;

private:
  struct Entry {
    std::string base; // the name without its tries
    std::size_t tries = 0;
  };
  void run();
  void deliver(const Entry &entry);

  std::filesystem::path folder_;
  std::unique_ptr<Delivery> delivery_;
  std::size_t attempts_;
  std::chrono::seconds retry_delay_;
  std::size_t max_queued_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool arrived_ = false; // a message came while the worker looked
  std::atomic<bool> abandon_{false};
  std::atomic<std::size_t> dropped_{0};
  // Not before this time: entries waiting after a failed try.
  std::map<std::string, std::chrono::steady_clock::time_point> not_before_;
  std::thread worker_;
};

} // namespace pib::mail
