#include "static_files.h"

#include "http.h"
#include "text.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace pib {

std::optional<std::string> sanitize_url_path(std::string_view decoded_path) {
  if (decoded_path.empty() || decoded_path.front() != '/')
    return std::nullopt;

  std::string relative;
  std::size_t pos = 1;
  while (pos <= decoded_path.size()) {
    std::size_t end = decoded_path.find('/', pos);
    if (end == std::string_view::npos)
      end = decoded_path.size();
    std::string_view segment = decoded_path.substr(pos, end - pos);
    pos = end + 1;

    if (segment.empty())
      continue;
    if (segment == "." || segment == "..")
      return std::nullopt;
    for (unsigned char c : segment) {
      if (c == '\\' || c < 0x20 || c == 0x7f)
        return std::nullopt;
    }
    if (!relative.empty())
      relative += '/';
    relative += segment;
  }
  if (relative.empty())
    return std::nullopt;
  return relative;
}

namespace {

// True when `path` is `root` or lies below it; both must be canonical.
// Compares whole components, so "/srv/data2" is not inside "/srv/data".
bool is_within(const fs::path &root, const fs::path &path) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end())
             .first == root.end();
}

} // namespace

std::optional<fs::path> resolve_content_file(const fs::path &root,
                                             std::string_view decoded_path) {
  auto relative = sanitize_url_path(decoded_path);
  if (!relative)
    return std::nullopt;

  std::error_code ec;
  fs::path target = fs::canonical(root / *relative, ec);
  if (ec || !is_within(root, target))
    return std::nullopt;
  if (!fs::is_regular_file(target, ec))
    return std::nullopt;
  return target;
}

std::optional<fs::path> resolve_content_file(const std::vector<fs::path> &roots,
                                             std::string_view decoded_path) {
  for (const fs::path &root : roots) {
    if (auto file = resolve_content_file(root, decoded_path))
      return file;
  }
  return std::nullopt;
}

bool is_published_root(const fs::path &root) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(root / "live", ec)) ||
         fs::is_directory(fs::symlink_status(root / "generations", ec));
}

std::string content_folder_problem(const fs::path &root) {
  if (!is_published_root(root))
    return {};
  std::error_code ec;
  const fs::path generation = fs::canonical(root / "live", ec);
  if (ec || !fs::is_directory(generation, ec) || generation == root || !is_within(root, generation))
    return " is a published content root without a live generation (publish to it first)";
  return {};
}

std::string_view content_type_for(std::string_view file_name) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {"xml", "application/xml; charset=utf-8"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"mp4", "video/mp4"},
      {"m4v", "video/mp4"},
      {"m3u8", "application/vnd.apple.mpegurl"},
      {"ts", "video/mp2t"},
      {"m4s", "video/iso.segment"},
      {"vtt", "text/vtt; charset=utf-8"},
      {"mp3", "audio/mpeg"},
      {"m4a", "audio/mp4"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
      {"json", "application/json"},
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
  };
  constexpr std::string_view fallback = "application/octet-stream";

  std::size_t slash = file_name.rfind('/');
  if (slash != std::string_view::npos)
    file_name.remove_prefix(slash + 1);
  std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos)
    return fallback;
  std::string ext(file_name.substr(dot + 1));
  for (char &c : ext) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto &[known, type] : types) {
    if (ext == known)
      return type;
  }
  return fallback;
}

namespace {

// Parses a non-empty run of decimal digits; rejects signs and overflow.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || ptr != s.data() + s.size())
    return std::nullopt;
  return value;
}

} // namespace

RangeRequest parse_range(std::string_view header, std::uint64_t size) {
  using Kind = RangeRequest::Kind;
  const RangeRequest whole{};
  const RangeRequest unsatisfiable{Kind::Unsatisfiable, 0, 0};

  header = trim_blanks(header);
  constexpr std::string_view unit = "bytes=";
  if (header.size() < unit.size() ||
      !std::equal(unit.begin(), unit.end(), header.begin(),
                  [](char a, char b) {
                    return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
                  }))
    return whole;
  std::string_view range_text = trim_blanks(header.substr(unit.size()));
  if (range_text.find(',') != std::string_view::npos)
    return whole;

  std::size_t dash = range_text.find('-');
  if (dash == std::string_view::npos)
    return whole;
  std::string_view first_text = trim_blanks(range_text.substr(0, dash));
  std::string_view last_text = trim_blanks(range_text.substr(dash + 1));

  if (first_text.empty()) {
    auto suffix = parse_number(last_text);
    if (!suffix)
      return whole;
    if (*suffix == 0 || size == 0)
      return unsatisfiable;
    std::uint64_t length = std::min(*suffix, size);
    return {Kind::Partial, size - length, length};
  }

  auto first = parse_number(first_text);
  if (!first)
    return whole;
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!last_text.empty()) {
    auto requested_last = parse_number(last_text);
    if (!requested_last || *requested_last < *first)
      return whole;
    last = std::min(last, *requested_last);
  }
  if (*first >= size)
    return unsatisfiable;
  return {Kind::Partial, *first, last - *first + 1};
}

namespace {

// The content folders, opened once: files are looked up below each one's
// descriptor (a published root's: below its live generation's).
struct ContentFolders {
  std::vector<fs::path> roots;
  std::vector<int> fds;
  std::vector<bool> published;
};

struct OpenedFile {
  int fd = -1;
  std::uint64_t size = 0;
  std::string etag; // its length and change time: another file, another tag
};

std::string etag_of(const struct stat &info) {
  char text[64];
  std::snprintf(text, sizeof text, "\"%llx-%llx%09lx\"",
                static_cast<unsigned long long>(info.st_size),
                static_cast<unsigned long long>(info.st_mtim.tv_sec),
                static_cast<unsigned long>(info.st_mtim.tv_nsec));
  return text;
}

// `relative` (sanitised) below the folder `root_fd`, resolved by the
// kernel without ever leaving it: symlinks are followed only while they
// stay inside, and FIFOs do not block the open. -1 with errno set when not.
int open_beneath(int root_fd, const std::string &relative) {
  struct open_how how {};
  how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, root_fd, relative.c_str(), &how, sizeof how));
}

// The live generation of a published root, as a directory descriptor: the
// link is read once, so what is opened below it comes from one generation
// however often it is switched meanwhile. -1 when it has none inside the
// root.
int open_live(int root_fd, const fs::path &root) {
  struct open_how how {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(::syscall(SYS_openat2, root_fd, "live", &how, sizeof how));
  if (fd < 0 && errno == ENOSYS) {
    std::error_code ec;
    const fs::path generation = fs::canonical(root / "live", ec);
    if (!ec && generation != root && is_within(root, generation))
      fd = ::open(generation.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  return fd;
}

// The path a descriptor was opened at.
fs::path path_of(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
}

// The file below one folder's descriptor, resolved as open_beneath does;
// `folder` is its path (null: the descriptor's own), for the check of a
// symlink that leaves it.
int open_in_folder(int folder_fd, const fs::path *folder, const std::string &relative,
                   std::string_view decoded_path) {
  int fd = open_beneath(folder_fd, relative);
  if (fd < 0 && (errno == EXDEV || errno == ENOSYS)) {
    // A symlink that leaves the folder (it may come back into it), or a
    // kernel without openat2: the path is resolved in full and checked.
    // O_NOFOLLOW refuses a symlink swapped in for the last component since.
    if (auto file = resolve_content_file(folder ? *folder : path_of(folder_fd), decoded_path))
      fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  }
  return fd;
}

bool same_directory(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The file in a published root's live generation. A generation removed
// after its link was read (the publisher keeps only the last few) is left
// for the live one, so a switch never answers 404 for a file both have.
int open_in_live(int root_fd, const fs::path &root, const std::string &relative,
                 std::string_view decoded_path) {
  int live = open_live(root_fd, root);
  for (int attempt = 0; live >= 0; ++attempt) {
    const int fd = open_in_folder(live, nullptr, relative, decoded_path);
    const int error = errno;
    if (fd >= 0 || error != ENOENT || attempt > 0) {
      ::close(live);
      errno = error;
      return fd;
    }
    const int now = open_live(root_fd, root);
    const bool switched = now >= 0 && !same_directory(now, live);
    ::close(live);
    if (!switched) {
      if (now >= 0)
        ::close(now);
      errno = error;
      return -1;
    }
    live = now;
  }
  return -1;
}

// The first folder holding a regular file at `decoded_path`.
std::optional<OpenedFile> open_content_file(const ContentFolders &folders,
                                            std::string_view decoded_path) {
  auto relative = sanitize_url_path(decoded_path);
  if (!relative)
    return std::nullopt;
  for (std::size_t i = 0; i < folders.roots.size(); ++i) {
    const int fd = folders.published[i]
                       ? open_in_live(folders.fds[i], folders.roots[i], *relative, decoded_path)
                       : open_in_folder(folders.fds[i], &folders.roots[i], *relative, decoded_path);
    if (fd < 0)
      continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
      return OpenedFile{fd, static_cast<std::uint64_t>(info.st_size), etag_of(info)};
    ::close(fd);
  }
  return std::nullopt;
}

void serve_file(const OpenedFile &file, std::string_view type, const Request &req,
                Response &res) {
  auto body = std::make_unique<FileBody>(file.fd, 0, file.size);
  const std::uint64_t size = file.size;

  // A range is served with no If-Range, or one naming this file's ETag (a
  // strong match); any other If-Range (an older tag, a date) gets the whole
  // file.
  RangeRequest range;
  if (req.method == "GET" || req.method == "HEAD") {
    const std::string *header = find_header(req.headers, "Range");
    const std::string *if_range = find_header(req.headers, "If-Range");
    if (header && (!if_range || *if_range == file.etag))
      range = parse_range(*header, size);
  }

  res.set_header("Accept-Ranges", "bytes");
  res.set_header("ETag", file.etag);
  switch (range.kind) {
  case RangeRequest::Kind::Whole:
    res.status = 200;
    break;
  case RangeRequest::Kind::Unsatisfiable:
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  case RangeRequest::Kind::Partial:
    res.status = 206;
    res.set_header("Content-Range",
                   "bytes " + std::to_string(range.offset) + "-" +
                       std::to_string(range.offset + range.length - 1) + "/" +
                       std::to_string(size));
    body->select(range.offset, range.length);
    break;
  }
  res.set_file(std::move(body), std::string(type));
}

} // namespace

void register_static_routes(Router &router, std::vector<fs::path> roots) {
  auto folders = std::make_shared<ContentFolders>();
  for (fs::path &root : roots) {
    const int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      continue; // gone since it was checked: nothing is served from it
    folders->fds.push_back(fd);
    folders->published.push_back(is_published_root(root));
    folders->roots.push_back(std::move(root));
  }
  // Refused, missing and directory paths all answer 404, so a client cannot
  // tell what exists outside the content folders. HEAD is routed here too.
  router.get_fallback([folders](const Request &req, Response &res) {
    auto file = open_content_file(*folders, req.path);
    if (!file) {
      res.status = 404;
      return;
    }
    // Typed by the requested name, not by a symlink's target.
    serve_file(*file, content_type_for(req.path), req, res);
  });
}

} // namespace pib
