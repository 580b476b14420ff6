/*
 * Turns the command line into ServerOptions, writes the help text and opens the content folders.
 * parse_options() starts from the caller's defaults and overwrites what the arguments name,
 * stopping at the first error; rules that join two options wait until all arguments are read.
 * usage_text() prints the same defaults, so both must be given the same object.
 * open_content_folders() then takes the chosen folders and resolves them to roots, or gives an
 * error and no roots. Problems come back as text in the result, for the caller to report.
 */
#include "options.h"

#include "mail/address.h"
#include "mail/delivery.h"
#include "static_files.h"
#include "studio/studio_site.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

namespace pib {

namespace {

// The whole text must be the number: "80x" leaves characters over, and from_chars takes neither a
// leading space nor a plus sign. A minus sign does parse, so "-1" is turned down by the range
// test, as 70000 is. A number too big for an int fails through `ec`.
std::optional<int> parse_port(std::string_view text) {
  int port = -1;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
      port < 0 || port > 65535)
    return std::nullopt;
  return port;
}

// No name is looked up, so "localhost" fails, and so does an IPv6 address in brackets. The buffer
// has the size of the longer IPv6 form, which leaves room for IPv4 as well; its contents are not
// used.
bool is_numeric_address(const std::string &host) {
  unsigned char buffer[sizeof(struct in6_addr)];
  return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

// Reads the arguments from left to right, so a single-valued option given twice keeps its last
// value, while --content, --trusted-proxy and --studio-source collect theirs. Options not named
// keep what `defaults` held. Values are copied into strings, so the result does not depend on the
// arguments' memory.
ParsedOptions parse_options(const std::vector<std::string_view> &args,
                            ServerOptions defaults) {
  ParsedOptions parsed;
  parsed.options = std::move(defaults);
  // Returns a copy of `parsed` as far as it was filled. The options in it may be half read, so a
  // caller must look at `action` before using them.
  auto fail = [&](std::string message) {
    parsed.action = ParsedOptions::Action::Error;
    parsed.error = std::move(message);
    return parsed;
  };

  // Tells the first --content from later ones: the first drops the default folders, the others add
  // to the list.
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
      // Help ends the reading here, so mistakes after it go unnoticed, while one before it has
      // already returned an error.
      parsed.action = ParsedOptions::Action::Help;
      return parsed;
    }
    // Options without a value are handled before the table below, which would make them consume
    // the next argument.
    if (name == "--no-request-log") {
      if (value)
        return fail("--no-request-log takes no value");
      parsed.options.request_log = false;
      continue;
    }
    if (name == "--list-users" || name == "--list-staff") {
      if (value)
        return fail(std::string(name) + " takes no value");
      // The default None marks that no command was given yet. A second command is refused even
      // when it repeats the first, since there is room for one command and one account name.
      if (parsed.options.command != community::AccountCommand::None)
        return fail("give one account command at a time");
      parsed.options.command = name == "--list-users" ? community::AccountCommand::List
                                                      : community::AccountCommand::ListStaff;
      continue;
    }
    // Every option that takes a value must be listed here and also have a branch in the chain
    // below. The chain's last branch is for --host and does not test the name, so an option listed
    // here without a branch of its own would be read as a host address.
    static constexpr std::string_view valued[] = {
        "--port",       "--content",        "--host",          "--analytics-retention",
        "--analytics-max-hits",
        "--database",   "--database-connections", "--mail-lease", "--trusted-proxy",
        "--state-dir",  "--outbox",         "--smtp-url",      "--mail-from",
        "--studio-address", "--upload-expiry", "--outbox-expiry", "--mail-rate", "--mail-attempts",
        "--mail-retry", "--login-attempts",
        "--header-timeout", "--body-timeout", "--body-budget", "--address-body-budget",
        "--add-user", "--remove-user", "--add-staff", "--remove-staff",
        "--studio-source", "--publish-url", "--content-tool", "--clock-file",
        "--studio-session-minutes"};
    // Tested before a value is fetched, so that an unknown option at the end of the line is
    // reported as unknown and not as lacking a value.
    if (std::find(std::begin(valued), std::end(valued), name) == std::end(valued))
      return fail("unknown option " + std::string(name));
    if (!value) {
      if (i + 1 == args.size())
        return fail(std::string(name) + " needs a value");
      // Takes the next argument whatever it looks like, and moves `i` past it: "--outbox --port"
      // names a folder called "--port". A value beginning with dashes can thus be given either
      // way.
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
      // "--content a --content b" serves a, then b, and none of the default folders. The order
      // matters, as the first folder holding a file answers for it.
      if (!content_given)
        parsed.options.content.clear();
      content_given = true;
      // Not optional: a folder the user names must exist, whereas a default one may be marked as
      // allowed to be absent.
      parsed.options.content.push_back({std::string(*value), false});
    } else if (name == "--analytics-retention") {
      // The counts in this chain share one pattern: parse_count() gets the upper limit, a missing
      // result becomes an error that states the range, and the number is stored in the option's
      // own unit.
      auto days = parse_count(*value, max_retention_days);
      if (!days)
        return fail("bad retention '" + std::string(*value) + "' (1 to " +
                    std::to_string(max_retention_days) + " days)");
      parsed.options.retention_days = static_cast<int>(*days);
    } else if (name == "--analytics-max-hits") {
      auto count = parse_count(*value, max_hits_option);
      if (!count)
        return fail("bad hit count '" + std::string(*value) + "' (1 to " +
                    std::to_string(max_hits_option) + ")");
      parsed.options.max_hits = *count;
    } else if (name == "--database") {
      if (!store::is_database_url(*value))
        return fail("bad database address (postgresql://...; or put it in PIB_DATABASE_URL)");
      parsed.options.database.url = std::string(*value); // never repeated: it may hold a password
    } else if (name == "--database-connections") {
      auto count = parse_count(*value, max_database_connections);
      if (!count)
        return fail("bad connection count '" + std::string(*value) + "' (1 to " +
                    std::to_string(max_database_connections) + ")");
      parsed.options.database.connections = *count;
    } else if (name == "--trusted-proxy") {
      std::string proxy(*value);
      if (!is_numeric_address(proxy))
        return fail("bad proxy address '" + proxy + "' (a numeric IPv4 or IPv6 address)");
      // Added to the list, so the option can be repeated, one address each time.
      parsed.options.connections.trusted_proxies.push_back(std::move(proxy));
    } else if (name == "--mail-lease") {
      // Just the general range is tested here. The higher minimum for SMTP has to wait until the
      // loop is done, since --smtp-url may come later.
      auto seconds = parse_count(*value, mail::max_lease_option);
      if (!seconds)
        return fail("bad mail lease '" + std::string(*value) + "' (1 to " +
                    std::to_string(mail::max_lease_option) + " seconds)");
      parsed.options.mail.lease = std::chrono::seconds(*seconds);
    } else if (name == "--state-dir" || name == "--outbox") {
      // An empty folder is refused because empty stands for "not given": the check after the loop
      // and main() both read it that way.
      if (value->empty())
        return fail(std::string(name) + " needs a folder");
      (name == "--state-dir" ? parsed.options.state_dir : parsed.options.mail.outbox) =
          std::string(*value);
    } else if (name == "--smtp-url") {
      if (!mail::is_smtp_url(*value))
        return fail("bad SMTP address (smtp://HOST[:PORT] or smtps://...; a "
                    "user name and password go in PIB_SMTP_USER and "
                    "PIB_SMTP_PASSWORD)"); // not repeated: it may hold one
      parsed.options.mail.smtp_url = std::string(*value);
    } else if (name == "--mail-from" || name == "--studio-address") {
      const bool studio = name == "--studio-address";
      // An empty value is let through for --studio-address alone, where it switches the copy off.
      // The sender must be a real address in any case.
      if (!mail::is_plain_address(*value) && !(studio && value->empty()))
        return fail("bad address for " + std::string(name) + " '" +
                    std::string(*value) + "'");
      (studio ? parsed.options.mail.studio_address : parsed.options.mail.mail_from) =
          std::string(*value);
    } else if (name == "--upload-expiry") {
      auto seconds = parse_count(*value, mail::max_upload_expiry_option);
      if (!seconds)
        return fail("bad upload expiry '" + std::string(*value) + "' (1 to " +
                    std::to_string(mail::max_upload_expiry_option) + " seconds)");
      parsed.options.mail.upload_expiry = std::chrono::seconds(*seconds);
    } else if (name == "--outbox-expiry") {
      auto seconds = parse_count(*value, mail::max_outbox_expiry_option);
      if (!seconds)
        return fail("bad outbox expiry '" + std::string(*value) + "' (1 to " +
                    std::to_string(mail::max_outbox_expiry_option) + " seconds)");
      parsed.options.mail.outbox_expiry = std::chrono::seconds(*seconds);
    } else if (name == "--mail-rate") {
      auto rate = parse_count(*value, mail::max_rate_option);
      if (!rate)
        return fail("bad mail rate '" + std::string(*value) + "' (1 to " +
                    std::to_string(mail::max_rate_option) + ")");
      parsed.options.mail.rate = *rate;
    } else if (name == "--mail-attempts") {
      auto attempts = parse_count(*value, mail::max_attempts_option);
      if (!attempts)
        return fail("bad mail attempts '" + std::string(*value) + "' (1 to " +
                    std::to_string(mail::max_attempts_option) + ")");
      parsed.options.mail.attempts = *attempts;
    } else if (name == "--mail-retry") {
      auto seconds = parse_count(*value, mail::max_retry_delay_option);
      if (!seconds)
        return fail("bad mail retry '" + std::string(*value) + "' (1 to " +
                    std::to_string(mail::max_retry_delay_option) + " seconds)");
      parsed.options.mail.retry_delay = std::chrono::seconds(*seconds);
    } else if (name == "--login-attempts") {
      auto attempts = parse_count(*value, community::max_login_attempts_option);
      if (!attempts)
        return fail("bad attempt count '" + std::string(*value) + "' (1 to " +
                    std::to_string(community::max_login_attempts_option) + ")");
      // main() passes this number to the studio's sign-in too, not just to the community site.
      parsed.options.community.login_attempts = *attempts;
    } else if (name == "--header-timeout" || name == "--body-timeout") {
      auto seconds = parse_count(*value, max_timeout_option);
      if (!seconds)
        return fail("bad timeout '" + std::string(*value) + "' for " + std::string(name) +
                    " (1 to " + std::to_string(max_timeout_option) + " seconds)");
      (name == "--header-timeout" ? parsed.options.connections.header_timeout
                                  : parsed.options.connections.body_timeout) =
          std::chrono::seconds(*seconds);
    } else if (name == "--body-budget" || name == "--address-body-budget") {
      auto mib = parse_count(*value, max_body_budget_option);
      // The lower limit needs a test of its own, because parse_count() is given just the upper
      // one. `mib` is tested first, as it may hold nothing. The option counts in MiB and the
      // budget in bytes, so the number is multiplied by `mebibyte` after the cast to size_t.
      if (!mib || *mib < min_body_budget_option)
        return fail("bad size '" + std::string(*value) + "' for " + std::string(name) + " (" +
                    std::to_string(min_body_budget_option) + " to " +
                    std::to_string(max_body_budget_option) + " MiB; one photo upload must fit)");
      (name == "--body-budget" ? parsed.options.connections.body_budget
                               : parsed.options.connections.address_body_budget) =
          static_cast<std::size_t>(*mib) * mebibyte;
    } else if (name == "--add-user" || name == "--remove-user" || name == "--add-staff" ||
               name == "--remove-staff") {
      // The same rule as for the list commands above, so "--list-users --add-user NAME" fails in
      // either order.
      if (parsed.options.command != community::AccountCommand::None)
        return fail("give one account command at a time");
      if (value->empty())
        return fail(std::string(name) + " needs a user name");
      using community::AccountCommand;
      // The last case stands for --remove-staff without testing it; a name added to the condition
      // above needs its own case here, or it would remove a staff account.
      parsed.options.command = name == "--add-user"      ? AccountCommand::Add
                               : name == "--remove-user" ? AccountCommand::Remove
                               : name == "--add-staff"   ? AccountCommand::AddStaff
                                                         : AccountCommand::RemoveStaff;
      parsed.options.account_name = std::string(*value);
    } else if (name == "--studio-source") {
      if (value->empty())
        return fail("--studio-source needs a folder");
      // Added to whatever sources the defaults hold; unlike --content, the first one given does
      // not clear them.
      parsed.options.studio.sources.emplace_back(*value);
    } else if (name == "--publish-url") {
      if (!studio::is_base_url(*value))
        return fail("bad address for --publish-url '" + std::string(*value) +
                    "' (http(s)://HOST/PATH/, ending in '/')");
      parsed.options.studio.publish_url = std::string(*value);
    } else if (name == "--content-tool" || name == "--clock-file") {
      // Since an empty value is refused, --content-tool can replace the default tool but not
      // switch it off.
      if (value->empty())
        return fail(std::string(name) + " needs a file");
      (name == "--content-tool" ? parsed.options.studio.content_tool
                                : parsed.options.studio.clock_file) = std::string(*value);
    } else if (name == "--studio-session-minutes") {
      auto minutes = parse_count(*value, studio::max_session_minutes_option);
      if (!minutes)
        return fail("bad session length '" + std::string(*value) + "' (1 to " +
                    std::to_string(studio::max_session_minutes_option) + " minutes)");
      parsed.options.studio.session_idle = std::chrono::minutes(*minutes);
    } else {
      // What is left is --host. The address must be numeric, and main() later looks for a ':' in
      // it to decide on brackets when it prints the listening address.
      std::string host(*value);
      if (!is_numeric_address(host))
        return fail("bad host '" + host + "' (a numeric IPv4 or IPv6 address)");
      parsed.options.host = std::move(host);
    }
  }
  // Tested after the loop, so the order of the two options makes no difference. Values that came
  // in with the defaults count as well.
  if (!parsed.options.mail.smtp_url.empty() && !parsed.options.mail.outbox.empty())
    return fail("--smtp-url and --outbox exclude each other");
  // Also catches a default lease that is too short, not just one given by --mail-lease. A lease
  // equal to the minimum passes, and without --smtp-url the minimum does not apply.
  if (!parsed.options.mail.smtp_url.empty() &&
      parsed.options.mail.lease.count() < mail::min_smtp_lease)
    return fail("--mail-lease must be at least " + std::to_string(mail::min_smtp_lease) +
                " seconds with --smtp-url (an SMTP delivery may take 120)");
  // `action` was not touched on this way out, so it keeps its initial value; main() goes on to
  // serve or run the account command when that is Run.
  return parsed;
}

// Builds the text by appending fixed pieces and default values in turn. Many pieces end in
// "(default " and the piece after the value begins with ")", so an option moved or removed must
// take both halves along. A new option needs a place in the synopsis at the top and in the list
// below.
std::string usage_text(std::string_view program,
                       const ServerOptions &defaults) {
  std::string folders;
  // Joins the default folders in the order they are searched, for example "/a/data, then
  // /a/content if present".
  for (const ContentFolder &folder : defaults.content) {
    if (!folders.empty())
      folders += ", then ";
    folders += folder.path;
    if (folder.optional)
      folders += " if present";
  }

  const mail::MailOptions &mail = defaults.mail;
  std::string text = "usage: ";
  text += program;
  text += " [--port N] [--content DIR]... [--host ADDR] [--analytics-retention DAYS]\n"
          "       [--analytics-max-hits N]\n"
          "       [--state-dir DIR] [--database URL] [--database-connections N]\n"
          "       [--outbox DIR | --smtp-url URL] [--mail-from ADDRESS]\n"
          "       [--studio-address ADDRESS] [--upload-expiry SECONDS] [--outbox-expiry SECONDS]\n"
          "       [--mail-rate N] [--mail-attempts N] [--mail-retry SECONDS] [--mail-lease SECONDS]\n"
          "       [--login-attempts N] [--header-timeout SECONDS] [--body-timeout SECONDS]\n"
          "       [--body-budget MIB] [--address-body-budget MIB] [--trusted-proxy ADDR]...\n"
          "       [--no-request-log]\n"
          "       [--studio-source DIR]... [--publish-url URL] [--content-tool PATH]\n"
          "       [--studio-session-minutes N] [--help]\n";
  // A second synopsis for the account commands, which do their work and exit without serving;
  // --state-dir and --database are repeated there because they choose the store to change.
  text += "       ";
  text += program;
  text += " [--state-dir DIR] [--database URL] --add-user NAME | --remove-user NAME |\n"
          "       --list-users | --add-staff NAME | --remove-staff NAME | --list-staff\n"
          "Serves the files of one or more content folders over HTTP, with the photo\n"
          "e-mail, the community site and analytics.\n"
          "  --port N       port to listen on, 0 picks a free one (default ";
  text += std::to_string(defaults.port);
  text += ")\n  --content DIR  content folder; repeat it to serve several, a path\n"
          "                 is answered by the first folder holding that file;\n"
          "                 a root that pib-content publishes to is served by its\n"
          "                 live generation, which may switch at any time\n"
          "                 (default ";
  text += folders;
  text += ")\n  --host ADDR    address to bind (default ";
  text += defaults.host;
  text += ")\n  --analytics-retention DAYS  analytics hits are deleted this many days\n"
          "                 after the day they came (default ";
  text += std::to_string(defaults.retention_days);
  text += ")\n  --analytics-max-hits N  past this many kept, new hits are refused 503\n"
          "                 until the retention makes room (default ";
  text += std::to_string(defaults.max_hits);
  text += ")\n  --state-dir DIR  private state: the SQLite store state.sqlite (unless\n"
          "                 --database), the outbox, upload bodies as they come;\n"
          "                 never inside a content folder (default ";
  // An empty default prints as "none", since empty brackets would tell the reader nothing; the
  // studio address and the content tool below do the same.
  text += defaults.state_dir.empty() ? std::string("none") : defaults.state_dir;
  text += ")\n  --database URL the state store in PostgreSQL instead, shared by every\n"
          "                 server on it: postgresql://USER@HOST/DB, or\n"
          "                 postgresql:///DB?host=/socket/folder; a password goes in\n"
          "                 PIB_DATABASE_URL (or ~/.pgpass), not here\n"
          "  --database-connections N  connections to the store at most (default ";
  text += std::to_string(defaults.database.connections);
  text += ")\n  --outbox DIR   where delivered e-mails are written as .eml files\n"
          "                 (default: outbox/ in the state folder)\n"
          "  --outbox-expiry SECONDS  an e-mail in the outbox (with its photo) is\n"
          "                 deleted this long after it was written (default ";
  // count() gives the bare number in the member's own unit while the text around it speaks of
  // seconds. A member changed to another unit would need a cast here, as the timeouts below have.
  text += std::to_string(mail.outbox_expiry.count());
  text += ")\n"
          "  --smtp-url URL send e-mails by SMTP instead, smtp://HOST:PORT or\n"
          "                 smtps://HOST:PORT; a login comes from PIB_SMTP_USER\n"
          "                 and PIB_SMTP_PASSWORD\n"
          "  --mail-from ADDRESS  the e-mails' sender (default ";
  text += mail.mail_from;
  text += ")\n  --studio-address ADDRESS  gets a copy when the child asks; empty for\n"
          "                 none (default ";
  text += mail.studio_address.empty() ? std::string("none") : mail.studio_address;
  text += ")\n  --upload-expiry SECONDS  an upload never sent is deleted after this\n"
          "                 (default ";
  text += std::to_string(mail.upload_expiry.count());
  text += ")\n  --mail-rate N  uploads, and sends, per client address per hour\n"
          "                 (default ";
  text += std::to_string(mail.rate);
  text += ")\n  --mail-attempts N  delivery tries of a queued e-mail before it is\n"
          "                 dropped (default ";
  text += std::to_string(mail.attempts);
  text += ")\n  --mail-retry SECONDS  the wait after a failed try, doubled after each\n"
          "                 one up to an hour (default ";
  text += std::to_string(mail.retry_delay.count());
  text += ")\n  --mail-lease SECONDS  how long a server holds a message it is sending\n"
          "                 before another may take it (default ";
  text += std::to_string(mail.lease.count());
  text += ")\n  --login-attempts N  failed sign-ins per user name in 15 minutes; twenty\n"
          "                 times that many names may start failing from one client\n"
          "                 address (default ";
  text += std::to_string(defaults.community.login_attempts);
  text += ")\n  --header-timeout SECONDS  a request's whole header must arrive within\n"
          "                 this, however slowly it trickles in (default ";
  // The cast makes the number fit the text's unit whatever unit the timeout is kept in. It cuts
  // off fractions: 1500 ms would print as 1.
  text += std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(defaults.connections.header_timeout).count());
  text += ")\n  --body-timeout SECONDS  and then its whole body within this (default ";
  text += std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(defaults.connections.body_timeout).count());
  text += ")\n  --body-budget MIB  request bodies in flight, in memory or being written\n"
          "                 to the upload folder, in MiB; past it a request is\n"
          "                 refused 503 before its body is read (default ";
  // Back from bytes to the MiB the option takes, the reverse of the multiplication in
  // parse_options(). The division drops any remainder.
  text += std::to_string(defaults.connections.body_budget / mebibyte);
  text += ")\n  --address-body-budget MIB  the same for one client address (default ";
  text += std::to_string(defaults.connections.address_body_budget / mebibyte);
  text += ")\n  --trusted-proxy ADDR  a proxy in front (nginx): for its requests the\n"
          "                 client is the address it names in X-Real-IP; repeatable\n";
  // Begins without a closing bracket, because --trusted-proxy before it shows no default.
  text += "  --add-user NAME     add a community user; the password is read from\n"
          "                 standard input\n"
          "  --remove-user NAME  remove a community user\n"
          "  --list-users   list the community users\n"
          "  --no-request-log  no line on stdout for each request\n"
          "  --add-staff NAME, --remove-staff NAME, --list-staff  the same for the\n"
          "                 staff who sign in to the studio, /studio/\n"
          "  --studio-source DIR  a content folder the studio checks and publishes\n"
          "                 from; repeat it for several (default: none, no publishing)\n"
          "  --publish-url URL  the address a publication from the studio is for\n"
          "                 (default: the live generation's)\n"
          "  --content-tool PATH  the content tool the studio runs (default ";
  text += defaults.studio.content_tool.empty() ? std::string("none") : defaults.studio.content_tool;
  text += ")\n  --studio-session-minutes N  a studio session ends after N minutes\n"
          "                 without a request, and after 12 hours in any case\n"
          "                 (default ";
  text += std::to_string(defaults.studio.session_idle.count());
  text += ")\n  --clock-file FILE  for tests: the time of day is read from FILE\n"
          "                 (seconds since 1970) whenever the studio needs it\n"
          "  --help         show this text\n";
  return text;
}

// Keeps the folders' order in `roots`. It is all or nothing: the first bad folder ends the work
// with an error. A caller tells success by an empty `error`.
ContentRoots open_content_folders(const std::vector<ContentFolder> &folders) {
  ContentRoots result;
  // Drops the roots found so far, so a failed result does not carry a partial list. `problem`
  // brings its own leading space or colon, as it follows the quoted path directly.
  auto fail = [&](const std::string &path, const std::string &problem) {
    result.roots.clear();
    result.error = "content folder '" + path + "'" + problem;
    return result;
  };

  for (const ContentFolder &folder : folders) {
    std::error_code ec;
    // Follows links, so a link to a folder is accepted. With `ec` passed in, a missing folder does
    // not throw but shows in the status tested next.
    std::filesystem::file_status status =
        std::filesystem::status(folder.path, ec);
    if (!std::filesystem::exists(status)) {
      // Skipping is for absence alone: an optional folder that exists but is no directory, or has
      // another problem, is still an error.
      if (folder.optional)
        continue;
      return fail(folder.path, " does not exist");
    }
    if (!std::filesystem::is_directory(status))
      return fail(folder.path, " is not a directory");
    // The root is stored as an absolute path with links and ".." resolved, so it no longer depends
    // on the working folder.
    std::filesystem::path root = std::filesystem::canonical(folder.path, ec);
    if (ec)
      return fail(folder.path, ": " + ec.message());
    // The check gets the resolved path, but the message names the folder as it was given, which
    // the user will recognise.
    if (std::string problem = content_folder_problem(root); !problem.empty())
      return fail(folder.path, problem);
    result.roots.push_back(std::move(root));
  }
  // Reached with an empty list, or when every folder was optional and absent. A server with
  // nothing to serve is refused here and not left to start.
  if (result.roots.empty())
    result.error = "no content folder";
  return result;
}

} // namespace pib
