#include "options.h"

#include <arpa/inet.h>

#include <charconv>
#include <optional>
#include <system_error>

namespace pib {

namespace {

std::optional<int> parse_port(std::string_view text) {
  int port = -1;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
      port < 0 || port > 65535)
    return std::nullopt;
  return port;
}

bool is_numeric_address(const std::string &host) {
  unsigned char buffer[sizeof(struct in6_addr)];
  return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

ParsedOptions parse_options(const std::vector<std::string_view> &args,
                            ServerOptions defaults) {
  ParsedOptions parsed;
  parsed.options = std::move(defaults);
  auto fail = [&](std::string message) {
    parsed.action = ParsedOptions::Action::Error;
    parsed.error = std::move(message);
    return parsed;
  };

  bool content_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> value;
    if (std::size_t eq = name.find('='); name.starts_with("--") &&
                                         eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }

    if (name == "--help" || name == "-h") {
      if (value)
        return fail("--help takes no value");
      parsed.action = ParsedOptions::Action::Help;
      return parsed;
    }
    if (name != "--port" && name != "--content" && name != "--host" &&
        name != "--max-hits")
      return fail("unknown option " + std::string(name));
    if (!value) {
      if (i + 1 == args.size())
        return fail(std::string(name) + " needs a value");
      value = args[++i];
    }

    if (name == "--port") {
      auto port = parse_port(*value);
      if (!port)
        return fail("bad port '" + std::string(*value) +
                    "' (0 to 65535, 0 picks a free one)");
      parsed.options.port = *port;
    } else if (name == "--content") {
      if (value->empty())
        return fail("--content needs a folder");
      if (!content_given)
        parsed.options.content.clear();
      content_given = true;
      parsed.options.content.push_back({std::string(*value), false});
    } else if (name == "--max-hits") {
      auto count = parse_count(*value, max_hits_option);
      if (!count)
        return fail("bad hit count '" + std::string(*value) + "' (1 to " +
                    std::to_string(max_hits_option) + ")");
      parsed.options.max_hits = *count;
    } else {
      std::string host(*value);
      if (!is_numeric_address(host))
        return fail("bad host '" + host + "' (a numeric IPv4 or IPv6 address)");
      parsed.options.host = std::move(host);
    }
  }
  return parsed;
}

std::string usage_text(std::string_view program,
                       const ServerOptions &defaults) {
  std::string folders;
  for (const ContentFolder &folder : defaults.content) {
    if (!folders.empty())
      folders += ", then ";
    folders += folder.path;
    if (folder.optional)
      folders += " if present";
  }

  std::string text = "usage: ";
  text += program;
  text += " [--port N] [--content DIR]... [--host ADDR] [--max-hits N]\n"
          "       [--help]\n"
          "Serves the files of one or more content folders over HTTP.\n"
          "  --port N       port to listen on, 0 picks a free one (default ";
  text += std::to_string(defaults.port);
  text += ")\n  --content DIR  content folder; repeat it to serve several, a path\n"
          "                 is answered by the first folder holding that file\n"
          "                 (default ";
  text += folders;
  text += ")\n  --host ADDR    address to bind (default ";
  text += defaults.host;
  text += ")\n  --max-hits N   analytics hits kept in memory, the oldest dropped\n"
          "                 first (default ";
  text += std::to_string(defaults.max_hits);
  text += ")\n  --help         show this text\n";
  return text;
}

ContentRoots open_content_folders(const std::vector<ContentFolder> &folders) {
  ContentRoots result;
  auto fail = [&](const std::string &path, const std::string &problem) {
    result.roots.clear();
    result.error = "content folder '" + path + "'" + problem;
    return result;
  };

  for (const ContentFolder &folder : folders) {
    std::error_code ec;
    std::filesystem::file_status status =
        std::filesystem::status(folder.path, ec);
    if (!std::filesystem::exists(status)) {
      if (folder.optional)
        continue;
      return fail(folder.path, " does not exist");
    }
    if (!std::filesystem::is_directory(status))
      return fail(folder.path, " is not a directory");
    std::filesystem::path root = std::filesystem::canonical(folder.path, ec);
    if (ec)
      return fail(folder.path, ": " + ec.message());
    result.roots.push_back(std::move(root));
  }
  if (result.roots.empty())
    result.error = "no content folder";
  return result;
}

} // namespace pib
