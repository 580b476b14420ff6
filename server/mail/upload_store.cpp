#include "mail/upload_store.h"

#include "private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fs = std::filesystem;

namespace pib::mail {

namespace {

constexpr std::string_view upload_suffix = ".jpg";
constexpr std::size_t name_digits = 32;

long long seconds_until(UploadStore::Clock::time_point when, UploadStore::Clock::time_point now) {
  const auto wait = std::chrono::ceil<std::chrono::seconds>(when - now).count();
  return std::max<long long>(wait, 1);
}

} // namespace

UploadStore::UploadStore(fs::path folder, std::chrono::seconds expiry, UploadLimits limits)
    : folder_(std::move(folder)), expiry_(expiry), limits_(limits) {}

void UploadStore::open(Clock::time_point now) {
  remove_temporary_files(folder_);
  std::lock_guard lock(mutex_);
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    struct stat info {};
    if (is_upload_name(name) && ::lstat(it->path().c_str(), &info) == 0 &&
        S_ISREG(info.st_mode)) {
      const auto saved = std::min(Clock::from_time_t(info.st_mtime), now);
      index_.insert_or_assign(name, Entry{{}, saved});
    }
  }
}

UploadStore::Index::iterator UploadStore::oldest() {
  return std::min_element(index_.begin(), index_.end(), [](const auto &a, const auto &b) {
    return a.second.saved < b.second.saved;
  });
}

void UploadStore::remove(Index::iterator entry) {
  ::unlink((folder_ / entry->first).c_str());
  if (!entry->second.address.empty()) {
    const auto held = per_address_.find(entry->second.address);
    if (held != per_address_.end() && --held->second == 0)
      per_address_.erase(held);
  }
  index_.erase(entry);
}

void UploadStore::forget_missing() {
  for (auto it = index_.begin(); it != index_.end();) {
    const auto next = std::next(it);
    struct stat info {};
    if (::lstat((folder_ / it->first).c_str(), &info) != 0 && errno == ENOENT)
      remove(it);
    it = next;
  }
}

UploadStore::Saved UploadStore::save(std::string_view bytes, const std::string &address,
                                     Clock::time_point now) {
  {
    std::lock_guard lock(mutex_);
    const auto held = per_address_.find(address);
    if (index_.size() + writing_ >= limits_.high_water ||
        (held != per_address_.end() && held->second >= limits_.max_per_address))
      forget_missing();
    // Under pressure the oldest uploads not sent in time make room.
    while (index_.size() + writing_ >= limits_.high_water && !index_.empty()) {
      const auto old = oldest();
      if (old->second.saved > now - limits_.pressure_age)
        break;
      remove(old);
    }
    if (const auto held = per_address_.find(address);
        held != per_address_.end() && held->second >= limits_.max_per_address) {
      // Room again when the oldest of this address's uploads expires.
      Clock::time_point first = Clock::time_point::max();
      for (const auto &[name, entry] : index_) {
        if (entry.address == address)
          first = std::min(first, entry.saved);
      }
      const long long wait =
          first == Clock::time_point::max() ? 1 : seconds_until(first + expiry_, now);
      return {Saved::Outcome::AddressFull, {}, wait};
    }
    if (index_.size() + writing_ >= limits_.max_kept) {
      const auto old = oldest();
      const auto room = old == index_.end()
                            ? now
                            : old->second.saved + std::min<Clock::duration>(limits_.pressure_age, expiry_);
      return {Saved::Outcome::Full, {}, seconds_until(room, now)};
    }
    ++writing_;
    ++per_address_[address];
  }
  std::string name = random_hex(name_digits / 2) + std::string(upload_suffix);
  std::error_code ec;
  const bool written = write_private_file(folder_, name, bytes, ec);
  std::lock_guard lock(mutex_);
  --writing_;
  if (!written) {
    if (--per_address_[address] == 0)
      per_address_.erase(address);
    return {Saved::Outcome::Failed, {}, 0};
  }
  index_.insert_or_assign(name, Entry{address, now});
  return {Saved::Outcome::Stored, std::move(name), 0};
}

bool UploadStore::is_upload_name(std::string_view name) {
  if (name.size() != name_digits + upload_suffix.size() ||
      !name.ends_with(upload_suffix))
    return false;
  return std::all_of(name.begin(), name.begin() + name_digits, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

std::optional<std::string> UploadStore::take(std::string_view name) {
  if (!is_upload_name(name))
    return std::nullopt;
  const fs::path file = folder_ / std::string(name);
  int fd = -1;
  {
    // Whoever takes it from the index owns it: two sends naming one upload
    // send it once.
    std::lock_guard lock(mutex_);
    const auto entry = index_.find(std::string(name));
    if (entry == index_.end())
      return std::nullopt;
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    remove(entry); // the open file stays readable
  }
  if (fd < 0)
    return std::nullopt;
  struct stat info {};
  std::string bytes;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR)
        continue;
      ok = got > 0;
      done += ok ? static_cast<std::size_t>(got) : 0;
    }
  }
  ::close(fd);
  if (!ok)
    return std::nullopt;
  return bytes;
}

std::size_t UploadStore::sweep(Clock::time_point now) {
  const Clock::time_point cutoff = now - expiry_;
  std::size_t removed = 0;
  std::lock_guard lock(mutex_);
  for (auto it = index_.begin(); it != index_.end();) {
    const auto next = std::next(it);
    if (it->second.saved < cutoff) {
      remove(it);
      ++removed;
    }
    it = next;
  }
  // Temporary files of writes that never finished, and uploads the index
  // does not know.
  const auto cutoff_time = Clock::to_time_t(cutoff);
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool stray = name.starts_with(temporary_prefix) ||
                       (is_upload_name(name) && !index_.contains(name));
    struct stat info {};
    if (stray && ::lstat(it->path().c_str(), &info) == 0 && info.st_mtime < cutoff_time &&
        ::unlink(it->path().c_str()) == 0)
      ++removed;
  }
  return removed;
}

std::size_t UploadStore::count() const {
  std::lock_guard lock(mutex_);
  return index_.size();
}

} // namespace pib::mail
