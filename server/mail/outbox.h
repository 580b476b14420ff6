#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace pib::mail {

// The outbox keeps each message (a child's photo with it) for a set time
// only: a message older than `keep` is deleted, at start and then now and
// then until destruction. Only the outbox's own messages go, by their
// names ("YYYYMMDD-HHMMSS-<hex>.eml") and age (their last change); other
// files in a given --outbox folder stay.
class OutboxKeeper {
public:
  using Clock = std::chrono::system_clock;
  using Now = std::function<Clock::time_point()>;

  // `now`: the clock, settable in tests. `every`: the time between sweeps
  // after the first (0: a fraction of `keep`, between a second and an hour).
  OutboxKeeper(std::filesystem::path folder, std::chrono::seconds keep,
               Now now = &Clock::now, std::chrono::milliseconds every = {});
  ~OutboxKeeper();
  OutboxKeeper(const OutboxKeeper &) = delete;
  OutboxKeeper &operator=(const OutboxKeeper &) = delete;

  // One sweep now, then a thread sweeping every interval.
  void start();
  // Deletes the messages older than `keep` at `now()`; returns how many.
  std::size_t sweep();

  static bool is_message_name(const std::string &name);

private:
  std::filesystem::path folder_;
  std::chrono::seconds keep_;
  Now now_;
  std::chrono::milliseconds every_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace pib::mail
