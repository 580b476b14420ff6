/*
 * Deletes outbox messages past their keeping time, first on the caller's thread in start(), then
 * on a thread of its own until destruction. A file must pass the name test, be a regular file and
 * be old enough before it goes. The mutex guards just the stop flag, not the folder.
 */
#include "mail/outbox.h"

#include "console.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace fs = std::filesystem;

namespace pib::mail {

// Without a given interval, keep / 24 is held between a second and an hour: a minute's keeping
// gives 2.5 s, ten seconds' gives 1 s.
OutboxKeeper::OutboxKeeper(fs::path folder, std::chrono::seconds keep, Now now,
                           std::chrono::milliseconds every)
    : folder_(std::move(folder)), keep_(keep), now_(std::move(now)),
      every_(every.count() > 0
                 ? every
                 : std::clamp<std::chrono::milliseconds>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(keep / 24),
                       std::chrono::seconds(1), std::chrono::hours(1))) {}

OutboxKeeper::~OutboxKeeper() {
  {
    // Set under the lock, so the thread cannot miss it between testing the flag and going to
    // sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Not joinable when start() was not called.
  if (thread_.joinable())
    thread_.join();
}

// The length test comes first: at 21 characters or more, the fixed positions read below exist.
bool OutboxKeeper::is_message_name(const std::string &name) {
  // 8 digits, '-', 6 digits, '-', hex, ".eml"
  if (name.size() < 8 + 1 + 6 + 1 + 1 + 4 || !name.ends_with(".eml"))
    return false;
  for (std::size_t i = 0; i < 15; ++i) {
    const bool dash = i == 8;
    if (dash ? name[i] != '-' : !std::isdigit(static_cast<unsigned char>(name[i])))
      return false;
  }
  if (name[15] != '-')
    return false;
  for (std::size_t i = 16; i < name.size() - 4; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i])))
      return false;
  }
  return true;
}

std::size_t OutboxKeeper::sweep() {
  const Clock::time_point cutoff = now_() - keep_;
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_message_name(name))
      continue;
    struct stat info {};
    // Not followed: a link in the folder is not one of ours.
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    const auto changed = Clock::from_time_t(info.st_mtim.tv_sec) +
                         std::chrono::duration_cast<Clock::duration>(
                             std::chrono::nanoseconds(info.st_mtim.tv_nsec));
    std::error_code gone;
    if (changed <= cutoff && fs::remove(it->path(), gone))
      ++removed;
  }
  if (removed > 0)
    report_error("outbox: " + std::to_string(removed) + " message(s) past their keeping time deleted");
  return removed;
}

void OutboxKeeper::start() {
  sweep();
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, every_, [this] { return stopping_; })) {
      // Unlocked while sweeping, so the destructor can set the flag meanwhile; the next wait sees
      // it at once.
      lock.unlock();
      sweep();
      lock.lock();
    }
  });
}

} // namespace pib::mail
