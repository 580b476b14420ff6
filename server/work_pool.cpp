/*
 * Runs posted jobs on a fixed set of threads that share one queue under a mutex. try_post adds a
 * job and wakes a thread, which takes the oldest one, runs it unlocked and comes back for the
 * next. stop sets the flag, empties the queue, wakes all the threads and joins them.
 */
#include "work_pool.h"

#include "console.h"

#include <algorithm>
#include <exception>
#include <string>

namespace pib {

WorkPool::WorkPool(unsigned threads, std::size_t max_queued) : max_queued_(max_queued) {
  threads = std::max(threads, 1u);
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i)
    threads_.emplace_back([this] { work(); });
}

WorkPool::~WorkPool() { stop(); }

bool WorkPool::try_post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= max_queued_)
      return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void WorkPool::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty())
      return;
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (std::thread &thread : threads_)
    thread.join();
  threads_.clear();
  // `dropped` goes here, off the lock: its jobs may own what they were for.
}

void WorkPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_)
      return;
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (const std::exception &error) {
      report_error(std::string("a queued job failed: ") + error.what());
    }
    // Destroys what the job captured while the lock is still free, so that a slow destructor, or
    // one that posts again, blocks nobody.
    job = nullptr;
    lock.lock();
  }
}

} // namespace pib
