#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pib {

class Router;

// Turns an already percent-decoded URL path ("/video/show/seg0.ts") into a
// path relative to the content folder ("video/show/seg0.ts"). Returns nullopt
// for anything that could name a file outside the folder or is malformed:
// a missing leading '/', "." or ".." segments, backslashes, NUL or other
// control bytes. Empty segments ("//") are dropped. An empty result (the
// root itself) is also refused. Purely lexical; touches no files.
std::optional<std::string> sanitize_url_path(std::string_view decoded_path);

// Maps a decoded URL path onto a regular file inside `root`, which must be
// canonical. Symlinks are followed, but the final target must still lie
// inside `root`. Directories, missing files and refused paths give nullopt.
std::optional<std::filesystem::path>
resolve_content_file(const std::filesystem::path &root,
                     std::string_view decoded_path);

// The same over several folders: the first of `roots` that holds a regular
// file at the path answers, each checked by the rules above.
std::optional<std::filesystem::path>
resolve_content_file(const std::vector<std::filesystem::path> &roots,
                     std::string_view decoded_path);

// A published content root (see tools/content): `live` is a symbolic link
// to the generation served, generations/N, which the publisher switches in
// one step. The server resolves `live` once for each request, so every
// file it serves is whole and from one generation, and a switch needs no
// restart.
bool is_published_root(const std::filesystem::path &root);

// Empty when `root` can be served: a plain folder, or a published root with
// a live generation; else what is wrong with it.
std::string content_folder_problem(const std::filesystem::path &root);

// Content-Type for a file name or URL path, chosen by the extension of its
// last segment (case-insensitive); application/octet-stream when unknown.
std::string_view content_type_for(std::string_view file_name);

// Outcome of a Range header against a file of known size.
struct RangeRequest {
  enum class Kind {
    Whole,         // no usable single range: send the whole file with 200
    Partial,       // send [offset, offset + length) with 206
    Unsatisfiable, // 416
  };
  Kind kind = Kind::Whole;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Interprets a single "bytes=first-last", "bytes=first-" or "bytes=-suffix"
// range. Malformed headers, other units, a last before the first and
// multi-range requests are ignored (Whole: the whole file, 200); a last
// beyond the end is clamped to it; ranges starting at or beyond the end,
// and empty suffixes, are Unsatisfiable (416).
// By hand: Beast parses the request but leaves the Range header's value to the application.
RangeRequest parse_range(std::string_view header, std::uint64_t size);

// Installs the GET/HEAD fallback that serves files from `roots` (canonical,
// searched in order; a published root by its live generation), with single
// byte ranges; If-Range, which no validator of ours can match, gets the
// whole file.
void register_static_routes(Router &router,
                            std::vector<std::filesystem::path> roots);

} // namespace pib
