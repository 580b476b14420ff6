/*
 * Runs the jobs in order on one background thread, then sleeps for the interval or until the
 * destructor sets stopping_ and wakes it.
 */
#include "housekeeping.h"

#include <exception>

namespace pib {

Housekeeping::Housekeeping(std::chrono::seconds interval, std::vector<std::function<void()>> jobs)
    : thread_([this, interval, jobs = std::move(jobs)] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
          // Unlocked, so the destructor can set stopping_ during a round, which still runs to its
          // end.
          lock.unlock();
          for (const auto &job : jobs) {
            try {
              job();
            } catch (const std::exception &) {
              // The store said why; next time.
            }
          }
          lock.lock();
          wake_.wait_for(lock, interval, [this] { return stopping_; });
        }
      }) {}

Housekeeping::~Housekeeping() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

} // namespace pib
