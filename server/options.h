#pragma once

#include "analytics.h"
#include "community/account_commands.h"
#include "community/community_options.h"
#include "connections.h"
#include "mail/mail_options.h"
#include "store/database.h"
#include "studio/studio_options.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pib {

struct ContentFolder {
  std::string path;
  bool optional = false; // skipped when missing; any other fault still fails
};

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0; // 0: any free port
  std::vector<ContentFolder> content; // searched in this order
  int retention_days = default_retention_days; // analytics hits kept
  std::size_t max_hits = default_max_hits;      // and at most this many
  std::string state_dir; // private state; empty: default_state_dir()
  // The state store: database.url empty for the SQLite file in the state
  // folder. The URL may come from PIB_DATABASE_URL instead of the command
  // line (where every user of the machine can read it).
  store::DatabaseOptions database;
  mail::MailOptions mail;
  community::CommunityOptions community;
  studio::StudioOptions studio;
  ConnectionLimits connections;
  bool request_log = true; // one line a request on stdout; --no-request-log: none
  // Instead of serving: an account command on the user `account_name`.
  community::AccountCommand command = community::AccountCommand::None;
  std::string account_name;
};

inline constexpr std::size_t max_database_connections = 200;
// MiB: a budget must hold one whole photo upload.
inline constexpr std::size_t min_body_budget_option =
    (mail::max_upload_body + mebibyte - 1) / mebibyte;

struct ParsedOptions {
  enum class Action { Run, Help, Error };
  Action action = Action::Run;
  ServerOptions options;
  std::string error; // for Action::Error
};

// Parses the arguments after the program name: --port N, --content DIR
// (repeatable; the first one replaces the default folders), --host ADDR
// (numeric IPv4 or IPv6), --analytics-retention DAYS (1 to
// max_retention_days), --analytics-max-hits N (1 to max_hits_option),
// --state-dir DIR, --database URL (postgresql://...),
// --database-connections N, the mail options --outbox DIR, --smtp-url URL
// (not with --outbox), --mail-from ADDRESS, --studio-address ADDRESS
// (empty: none), --upload-expiry SECONDS, --outbox-expiry SECONDS,
// --mail-rate N, --mail-lease SECONDS (at least mail::min_smtp_lease with
// --smtp-url), the community option --login-attempts N, the connection
// deadlines --header-timeout SECONDS and --body-timeout SECONDS (1 to
// max_timeout_option), the bounds on request bodies in flight --body-budget
// MIB and --address-body-budget MIB (min_body_budget_option to
// max_body_budget_option), --trusted-proxy ADDR (repeatable),
// --no-request-log, the studio's --studio-source DIR (repeatable),
// --publish-url URL, --content-tool PATH, --studio-session-minutes N and
// --clock-file FILE, one of the commands --add-user NAME, --remove-user
// NAME, --list-users, --add-staff NAME, --remove-staff NAME, --list-staff,
// and --help; "--opt=value" works too.
ParsedOptions parse_options(const std::vector<std::string_view> &args,
                            ServerOptions defaults);

std::string usage_text(std::string_view program,
                       const ServerOptions &defaults);

struct ContentRoots {
  std::vector<std::filesystem::path> roots; // canonical, in the given order
  std::string error;                        // set on failure, roots empty
};

// Checks each folder and canonicalises it. A folder that is missing, not a
// directory or unreadable is an error, except that missing optional ones
// are left out.
ContentRoots open_content_folders(const std::vector<ContentFolder> &folders);

} // namespace pib
