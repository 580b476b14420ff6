#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pib::studio {

// The content tool (pib-content) run as a program of its own: its
// arguments as a list (no shell), nothing on its standard input, its
// output read up to a bound, and killed when it runs past its time.
struct ToolRun {
  bool started = false;
  bool timed_out = false;
  bool too_much = false; // its output went past the bound (and it was killed)
  int status = -1;       // exit status when it exited
  std::string out;
  std::string err;

  bool ok() const { return started && !timed_out && !too_much && status == 0; }
};

inline constexpr std::size_t max_tool_output = 16 * 1024 * 1024;

ToolRun run_tool(const std::string &program, const std::vector<std::string> &arguments,
                 std::chrono::milliseconds limit, std::size_t max_output = max_tool_output);

using Record = std::vector<std::string>;

// The tool's records: one a line, fields apart by tabs, with \\, \t, \n
// and \r escapes. Empty lines are skipped.
std::vector<Record> parse_records(std::string_view text);

} // namespace pib::studio
