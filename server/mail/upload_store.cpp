/*
 * Keeps uploads as plain files, with the folder as the only record: counting, taking and sweeping
 * read it afresh, so waiting uploads outlast a restart. save() makes names that is_upload_name()
 * accepts, and the other methods use that test to tell uploads from whatever else is there. A take
 * and a sweep may meet on one file; the one whose unlink succeeds has it.
 */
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

} // namespace

UploadStore::UploadStore(fs::path folder, std::chrono::seconds expiry,
                         std::size_t max_kept)
    : folder_(std::move(folder)), expiry_(expiry), max_kept_(max_kept) {}

UploadStore::Saved UploadStore::save(std::string_view bytes) {
  if (count() >= max_kept_)
    return {Saved::Outcome::Full, {}};
  std::string name = random_hex(name_digits / 2) + std::string(upload_suffix);
  std::error_code ec;
  if (!write_private_file(folder_, name, bytes, ec))
    return {Saved::Outcome::Failed, {}};
  return {Saved::Outcome::Stored, std::move(name)};
}

bool UploadStore::is_upload_name(std::string_view name) {
  if (name.size() != name_digits + upload_suffix.size() ||
      !name.ends_with(upload_suffix))
    return false;
  // Lower-case hex only, so a name from a form cannot hold a slash and lead out of the folder.
  return std::all_of(name.begin(), name.begin() + name_digits, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

std::optional<std::string> UploadStore::take(std::string_view name) {
  if (!is_upload_name(name))
    return std::nullopt;
  const fs::path file = folder_ / std::string(name);
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return std::nullopt;
  struct stat info {};
  std::string bytes;
  // Asked of the open descriptor, so type and size are those of the file being read.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // read() may give less than asked. An end of file before the full size fails the take, and the
    // file is still deleted.
    while (ok && done < bytes.size()) {
      ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR)
        continue;
      ok = got > 0;
      done += ok ? static_cast<std::size_t>(got) : 0;
    }
  }
  ::close(fd);
  // Whoever unlinks it owns it: two sends naming one upload send it once.
  if (::unlink(file.c_str()) != 0 || !ok)
    return std::nullopt;
  return bytes;
}

std::size_t UploadStore::sweep(std::chrono::system_clock::time_point now) {
  // With an expiry of 3600 and now at 10000 the cutoff is 6400: a file written at 6399 goes, one
  // at 6400 stays.
  const auto cutoff = std::chrono::system_clock::to_time_t(now - expiry_);
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_upload_name(name) && !name.starts_with(temporary_prefix))
      continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) == 0 && info.st_mtime < cutoff &&
        ::unlink(it->path().c_str()) == 0)
      ++removed;
  }
  return removed;
}

// A folder not made yet counts as 0, so the first save can go on.
std::size_t UploadStore::count() const {
  std::size_t kept = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (is_upload_name(it->path().filename().string()))
      ++kept;
  }
  return kept;
}

} // namespace pib::mail
