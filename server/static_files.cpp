#include "static_files.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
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

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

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

  header = trim(header);
  constexpr std::string_view unit = "bytes=";
  if (header.size() < unit.size() ||
      !std::equal(unit.begin(), unit.end(), header.begin(),
                  [](char a, char b) {
                    return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
                  }))
    return whole;
  std::string_view range_text = trim(header.substr(unit.size()));
  if (range_text.find(',') != std::string_view::npos)
    return whole;

  std::size_t dash = range_text.find('-');
  if (dash == std::string_view::npos)
    return whole;
  std::string_view first_text = trim(range_text.substr(0, dash));
  std::string_view last_text = trim(range_text.substr(dash + 1));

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

class FileHandle {
public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { ::close(fd_); }
  FileHandle(const FileHandle &) = delete;
  FileHandle &operator=(const FileHandle &) = delete;
  int fd() const { return fd_; }

private:
  int fd_;
};

void serve_file(const fs::path &file, std::string_view type,
                const httplib::Request &req, httplib::Response &res) {
  // The resolved path has no symlinks left; O_NOFOLLOW refuses one swapped
  // in for the last component since.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    res.status = 404;
    return;
  }
  auto handle = std::make_shared<FileHandle>(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    res.status = 404;
    return;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::string content_type(type);

  RangeRequest range;
  if (req.has_header("Range"))
    range = parse_range(req.get_header_value("Range"), size);

  res.set_header("Accept-Ranges", "bytes");
  std::uint64_t offset = 0;
  std::uint64_t length = size;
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
    offset = range.offset;
    length = range.length;
    res.set_header("Content-Range",
                   "bytes " + std::to_string(offset) + "-" +
                       std::to_string(offset + length - 1) + "/" +
                       std::to_string(size));
    break;
  }

  if (length == 0) {
    // A provider of length 0 would make the library fall back to
    // close-delimited output; an empty body is sent plainly instead.
    res.set_content(std::string(), content_type);
    return;
  }

  res.set_content_provider(
      static_cast<std::size_t>(length), content_type,
      [handle, offset](std::size_t pos, std::size_t want,
                       httplib::DataSink &sink) {
        std::array<char, 64 * 1024> buffer;
        std::size_t chunk = std::min(want, buffer.size());
        ssize_t got = ::pread(handle->fd(), buffer.data(), chunk,
                              static_cast<off_t>(offset + pos));
        if (got <= 0)
          return false; // read error or the file shrank: drop the connection
        return sink.write(buffer.data(), static_cast<std::size_t>(got));
      });
}

} // namespace

void register_static_routes(httplib::Server &server,
                            std::vector<fs::path> roots) {
  // Refused, missing and directory paths all answer 404, so a client cannot
  // tell what exists outside the content folders. HEAD is routed here too.
  server.Get(".*", [roots = std::move(roots)](const httplib::Request &req,
                                              httplib::Response &res) {
    // The library parses Range itself and would slice the body a second
    // time (without clamping to the file size); serve_file has already
    // applied it, so its parsed copy is dropped. `req` is a non-const
    // object owned by the connection loop.
    const_cast<httplib::Request &>(req).ranges.clear();

    auto file = resolve_content_file(roots, req.path);
    if (!file) {
      res.status = 404;
      return;
    }
    // Typed by the requested name, not by a symlink's target.
    serve_file(*file, content_type_for(req.path), req, res);
  });
}

} // namespace pib
