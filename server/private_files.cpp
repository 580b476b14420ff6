/*
 * Chooses the default folder for private state, keeps such folders apart from the served ones and
 * writes files there that only the owner can read. write_private_file builds on make_private_dir
 * for the folder and random_hex for the temporary name, then renames the finished file into place.
 * remove_temporary_files finds leftovers by the shared prefix alone, so running it during a write
 * would delete that write's file.
 */
#include "private_files.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace fs = std::filesystem;

namespace pib {

std::string default_state_dir() {
  const char *data = std::getenv("XDG_DATA_HOME");
  // A relative value is passed over like an unset one, so the state folder never depends on the
  // working directory.
  if (data && *data == '/')
    return (fs::path(data) / "pib-content-server").string();
  const char *home = std::getenv("HOME");
  if (home && *home == '/')
    return (fs::path(home) / ".local/share/pib-content-server").string();
  return {};
}

namespace {

// Compares whole path components, not characters: /srv/ab is not within /srv/a, but /srv/a itself
// is.
bool is_within(const fs::path &root, const fs::path &path) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end())
             .first == root.end();
}

} // namespace

std::string check_apart_from_served(std::string_view what, const fs::path &folder,
                                    const std::vector<fs::path> &roots) {
  std::error_code ec;
  // Symbolic links in the part that exists are resolved, so a link into a served folder is found
  // too.
  fs::path full = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec)
    return std::string(what) + " '" + folder.string() + "': " + ec.message();
  for (const fs::path &root : roots) {
    if (is_within(root, full) || is_within(full, root))
      return std::string(what) + " '" + folder.string() +
             "' overlaps the served folder '" + root.string() +
             "'; keep it apart";
  }
  return {};
}

bool make_private_dir(const fs::path &folder, std::error_code &ec) {
  ec.clear();
  if (fs::is_directory(folder, ec))
    return true;
  // Parents come first, as mkdir makes one level only. The recursion ends at an existing folder,
  // at an empty parent (a relative name) or at the root, which is its own parent.
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !make_private_dir(parent, ec))
    return false;
  // EEXIST is let through because another process may have made the folder meanwhile; the check
  // below rejects anything but a directory.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    if (!ec)
      ec = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  return true;
}

bool write_private_file(const fs::path &folder, std::string_view name,
                        std::string_view bytes, std::error_code &ec) {
  if (!make_private_dir(folder, ec))
    return false;
  const fs::path temporary =
      folder / (std::string(temporary_prefix) + random_hex(8));
  // O_EXCL refuses a name that already exists, so no other file is overwritten.
  int fd = ::open(temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  auto fail = [&] {
    // Saved first, since close and unlink may change errno.
    ec.assign(errno, std::generic_category());
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  };
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      return fail();
    done += static_cast<std::size_t>(wrote);
  }
  // The bytes must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0)
    return fail();
  // Doesn't go through fail(), which would close the descriptor a second time.
  if (::close(fd) != 0) {
    ec.assign(errno, std::generic_category());
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), (folder / std::string(name)).c_str()) != 0) {
    ec.assign(errno, std::generic_category());
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

void remove_temporary_files(const fs::path &folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(temporary_prefix))
      ::unlink(it->path().c_str());
  }
}

std::string random_hex(std::size_t bytes) {
  if (sodium_init() < 0) // 1 when already done
    std::abort();
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a terminating NUL: 8 bytes need 17 characters, and pop_back leaves
  // 16.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(),
                 reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
  hex.pop_back();
  return hex;
}

} // namespace pib
