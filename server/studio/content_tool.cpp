/*
 * Runs an outside program without a shell, gathers what it writes, and splits text of that kind
 * into records. run_tool() spawns the child with its two outputs on pipes, reads both together
 * until they close or a limit is hit, and then reaps it. The flags in the ToolRun tell which way
 * the run ended. parse_records() works on text alone and needs no run before it.
 */
#include "studio/content_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace pib::studio {

namespace {

// Closes whichever ends are still open on every return path. An end closed by hand must be set
// back to -1, or its number would be closed a second time.
struct Pipe {
  int fds[2] = {-1, -1};
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0)
        ::close(fd);
  }
};

} // namespace

ToolRun run_tool(const std::string &program, const std::vector<std::string> &arguments,
                 std::chrono::milliseconds limit, std::size_t max_output) {
  ToolRun run;
  Pipe out, err;
  if (::pipe2(out.fds, O_CLOEXEC) != 0 || ::pipe2(err.fds, O_CLOEXEC) != 0)
    return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies made on 1 and 2 lose close-on-exec, while the original pipe ends vanish when the
  // program starts.
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
  // Its own process group, so that what it starts (ffprobe) goes with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  // Group 0 means a new group numbered like the child's pid, which is what lets kill(-pid) below
  // reach it.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);

  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : arguments)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0)
    return run;
  // The parent has to drop its write ends now: while it held one, read() could not report end of
  // file and the loop would last until the deadline.
  run.started = true;
  ::close(out.fds[1]);
  out.fds[1] = -1;
  ::close(err.fds[1]);
  err.fds[1] = -1;

  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool out_open = true, err_open = true;
  char buffer[65536];
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      break;
    }
    // poll() passes over negative descriptors, so a stream that has ended no longer wakes the
    // loop.
    pollfd fds[2] = {{out_open ? out.fds[0] : -1, POLLIN, 0},
                     {err_open ? err.fds[0] : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      break;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        (i == 0 ? out_open : err_open) = false;
        continue;
      }
      std::string &into = i == 0 ? run.out : run.err;
      into.append(buffer, static_cast<std::size_t>(got));
      // Tested after the append, so the kept text can exceed max_output by up to one buffer per
      // stream.
      if (run.out.size() + run.err.size() > max_output)
        run.too_much = true;
    }
    if (run.too_much)
      break;
  }
  if (run.timed_out || run.too_much)
    ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  return run;
}

std::vector<Record> parse_records(std::string_view text) {
  std::vector<Record> records;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty())
      continue;
    // A record starts with one empty field and each tab adds another, so a line ending in a tab
    // yields an empty last field.
    Record record(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\t') {
        record.emplace_back();
      } else if (c == '\\' && i + 1 < line.size()) {
        const char next = line[++i];
        // An unlisted escape stands for the character itself, which also covers the doubled
        // backslash. A lone backslash at the end of the line is kept.
        record.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
      } else {
        record.back() += c;
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

} // namespace pib::studio
