#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pib {

// A fixed number of threads taking jobs in turn from a queue of bounded
// length: for slow work (password hashing) that must neither take the
// threads other requests need nor pile up without end. Thread-safe.
class WorkPool {
public:
  WorkPool(unsigned threads, std::size_t max_queued);
  ~WorkPool(); // stop()
  WorkPool(const WorkPool &) = delete;
  WorkPool &operator=(const WorkPool &) = delete;

  // Queues `job`; false, and `job` dropped, while `max_queued` jobs are
  // waiting for a thread, or once stopped.
  bool try_post(std::function<void()> job);
  // Drops the waiting jobs unrun, waits for the running ones and refuses
  // any later.
  void stop();

private:
  void work();

  const std::size_t max_queued_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

} // namespace pib
