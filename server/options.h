#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pib {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0; // 0: any free port
  std::string content_dir;
};

struct ParsedOptions {
  enum class Action { Run, Help, Error };
  Action action = Action::Run;
  ServerOptions options;
  std::string error; // for Action::Error
};

// Parses the arguments after the program name: --port N, --content DIR,
// --host ADDR (numeric IPv4 or IPv6), --help; "--opt=value" works too.
ParsedOptions parse_options(const std::vector<std::string_view> &args,
                            ServerOptions defaults);

std::string usage_text(std::string_view program,
                       const ServerOptions &defaults);

} // namespace pib
