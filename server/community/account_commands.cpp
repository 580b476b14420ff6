/*
 * Carries out one account command against an AccountStore built on the given database. The command
 * alone decides the role, and with it whether staff or users are touched. Listing and removing
 * finish inside the first switch; only the two add commands go on to check the name, read the
 * password and store the account. Each outcome of the store is turned into a message and an exit
 * code.
 */
#include "community/account_commands.h"

#include "community/accounts.h"
#include "store/database.h"

#include <sodium.h>

#include <termios.h>
#include <unistd.h>

namespace pib::community {

namespace {

// Wipes the text it holds when it goes.
struct Secret {
  std::string text;
  ~Secret() { sodium_memzero(text.data(), text.size()); }
};

// One line of `in` without its line end; false at the end of the input.
bool read_line(std::FILE *in, Secret &line) {
  line.text.clear();
  // An int, so that EOF stays apart from a byte of 0xff.
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n')
    line.text += static_cast<char>(c);
  if (!line.text.empty() && line.text.back() == '\r')
    line.text.pop_back();
  // An empty line counts as read, since c is then the newline; so does a last line that lacks one.
  return c != EOF || !line.text.empty();
}

// Prompts on `err` and reads a line with the terminal's echo off.
bool ask(std::FILE *in, std::FILE *err, const char *prompt, Secret &answer) {
  std::fputs(prompt, err);
  std::fflush(err);
  const int fd = fileno(in);
  termios saved{};
  // tcgetattr() fails on a pipe or a file, and then no settings are changed or restored.
  const bool terminal = ::tcgetattr(fd, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  const bool got = read_line(in, answer);
  if (terminal) {
    ::tcsetattr(fd, TCSAFLUSH, &saved);
    // The Enter key was not echoed either, so the line break is written here.
    std::fputc('\n', err);
  }
  return got;
}

} // namespace

int run_account_command(AccountCommand command, const std::string &name,
                        store::Database &db, std::FILE *in, std::FILE *out,
                        std::FILE *err) {
  AccountStore accounts(db);
  auto fail = [&](const std::string &message) {
    std::fprintf(err, "pib-content-server: %s\n", message.c_str());
    return 1;
  };

  const bool staff = command == AccountCommand::AddStaff ||
                     command == AccountCommand::RemoveStaff ||
                     command == AccountCommand::ListStaff;
  const AccountStore::Role role = staff ? AccountStore::Role::Staff : AccountStore::Role::User;
  const std::string kind = staff ? "staff member" : "user";

  switch (command) {
  case AccountCommand::None:
    return 0;
  case AccountCommand::List:
  case AccountCommand::ListStaff: {
    auto names = accounts.names(role);
    if (!names)
      return fail("cannot read the accounts in the state store");
    for (const std::string &user : *names)
      std::fprintf(out, "%s\n", user.c_str());
    return 0;
  }
  case AccountCommand::Remove:
  case AccountCommand::RemoveStaff:
    switch (accounts.remove(name, role)) {
    case AccountStore::Change::Done:
      std::fprintf(out, "removed %s %s\n", kind.c_str(), name.c_str());
      return 0;
    case AccountStore::Change::Missing:
      return fail("there is no " + kind + " " + name);
    default:
      return fail("cannot change the accounts in the state store");
    }
  case AccountCommand::Add:
  case AccountCommand::AddStaff:
    break;
  }

  // Checked ahead of the prompt, so that a bad name is refused without asking for a password.
  if (!AccountStore::is_valid_name(name))
    return fail("a user name has 2 to 32 letters or digits, and inside it "
                "spaces, '.', '-', '_' or apostrophes");
  Secret password;
  const bool terminal = ::isatty(fileno(in));
  // Piped input gets an empty prompt and is read once, with nothing to compare it to.
  if (!ask(in, err, terminal ? "Password: " : "", password))
    return fail("no password on standard input");
  if (terminal) {
    Secret again;
    if (!ask(in, err, "Password again: ", again) || again.text != password.text)
      return fail("the two passwords differ");
  }
  switch (accounts.add(name, password.text, role)) {
  case AccountStore::Change::Done:
    std::fprintf(out, "added %s %s\n", kind.c_str(), name.c_str());
    return 0;
  case AccountStore::Change::Exists:
    return fail("there is an account " + name + " already");
  case AccountStore::Change::BadPassword:
    return fail("a password has 6 to 1024 bytes");
  // BadName cannot come back here, as the name passed the same test above; what is left is Failed.
  default:
    return fail("cannot change the accounts in the state store");
  }
}

} // namespace pib::community
