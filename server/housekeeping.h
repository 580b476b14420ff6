#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pib {

// Runs jobs (the analytics retention, forgetting full limit buckets) at
// start and then every `interval` on a thread of its own, until destroyed.
// A job that throws (the store down) is tried again next time.
class Housekeeping {
public:
  Housekeeping(std::chrono::seconds interval, std::vector<std::function<void()>> jobs);
  ~Housekeeping();
  Housekeeping(const Housekeeping &) = delete;
  Housekeeping &operator=(const Housekeeping &) = delete;

private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace pib
