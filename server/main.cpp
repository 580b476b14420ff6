// pib-content-server: serves content folders (XML catalogues, pictures,
// videos, songs) to the app over HTTP, plus the photo e-mail endpoints
// (mail/), the community site (community/) and analytics. Several
// --content folders are served as one tree: the first folder that holds a
// file at the requested path answers. Without --content: the app's
// bundled data/, then the server-only content/ folder when it exists,
// both beside the binary (the build tree links them there) or else in the
// installed share/pib-content-server/ beside bin/.
// The state (accounts, sign-in tries, analytics, uploads, the mail queue)
// lives in the state store: the SQLite file state.sqlite of the state
// folder, or PostgreSQL with --database (or PIB_DATABASE_URL), shared by
// every server process on it. The state folder, never served, also holds
// the outbox and upload bodies as they come.
//
// --add-user, --remove-user, --list-users and their --*-staff kin change or
// list the accounts
// and exit (0 done, 1 refused) without serving.
//
// stdout: first "listening on http://HOST:PORT/", then one line per
// request (see request_log.h) unless --no-request-log. Errors go to stderr. Exit codes: 0 after
// SIGTERM/SIGINT or --help, 1 for bad options or content folders, 2 when
// the address cannot be bound (e.g. the port is taken).
//
// Connections are held by event loops, one thread a core, so that slow or
// idle clients cost no thread; a request's header and body each have a
// deadline (--header-timeout, --body-timeout).

#include "analytics.h"
#include "community/account_commands.h"
#include "community/community_site.h"
#include "community/legacy_accounts.h"
#include "housekeeping.h"
#include "connections.h"
#include "console.h"
#include "http.h"
#include "http_server.h"
#include "mail/mail_service.h"
#include "mail/outbox.h"
#include "options.h"
#include "private_files.h"
#include "request_log.h"
#include "static_files.h"
#include "store/buckets.h"
#include "store/database.h"
#include "studio/studio_site.h"
#include "work_pool.h"

#include <curl/curl.h>
#include <sodium.h>

#include <sys/stat.h>

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#ifndef PIB_INSTALLED_SHARE_DIR
#define PIB_INSTALLED_SHARE_DIR "../share/pib-content-server"
#endif
#ifndef PIB_DEFAULT_PORT
#define PIB_DEFAULT_PORT 8765
#endif

namespace {

constexpr const char *program = "pib-content-server";

void fail(const std::string &message) { pib::report_error(message); }

// data/ and content/ beside the binary, else in the installed share folder
// (both relative to the working folder where the binary cannot be found).
std::vector<pib::ContentFolder> default_content() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path binary = fs::read_symlink("/proc/self/exe", error);
  fs::path share;
  if (!error) {
    share = binary.parent_path();
    if (!fs::is_directory(share / "data", error))
      share = (share / PIB_INSTALLED_SHARE_DIR).lexically_normal();
  }
  return {{(share / "data").string(), false}, {(share / "content").string(), true}};
}

// The content tool beside the binary (installed in the same bin/, linked
// there in the build tree); none when it is not there.
std::string default_content_tool() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path binary = fs::read_symlink("/proc/self/exe", error);
  if (error)
    return {};
  const fs::path tool = binary.parent_path() / "pib-content";
  return fs::exists(tool, error) ? tool.string() : std::string();
}

// Threads that work on the store besides its pool's: two hashing, the
// mail worker, the upload sweep, the housekeeping.
constexpr std::size_t other_store_threads = 5;
// Requests waiting for the store's pool; more are answered 503 at once.
constexpr std::size_t store_queue = 512;
constexpr auto housekeeping_interval = std::chrono::seconds(60);

// The state store the options name; null (said why) when it cannot be opened.
std::unique_ptr<pib::store::Database> open_store(const pib::ServerOptions &options,
                                                 const std::filesystem::path &state_dir) {
  pib::store::DatabaseOptions database = options.database;
  if (database.url.empty()) {
    if (const char *url = std::getenv("PIB_DATABASE_URL"); url && *url) {
      if (!pib::store::is_database_url(url)) {
        fail("bad database address in PIB_DATABASE_URL (postgresql://...)");
        return nullptr;
      }
      database.url = url;
    }
  }
  database.sqlite_file = state_dir / "state.sqlite";
  std::string error;
  auto db = pib::store::Database::open(database, error);
  if (!db) {
    fail("cannot open the state store: " + error);
    return nullptr;
  }
  if (!pib::community::import_legacy_accounts(pib::community::accounts_file(state_dir), *db))
    return nullptr;
  return db;
}

} // namespace

int main(int argc, char **argv) {
  pib::ServerOptions defaults;
  defaults.port = PIB_DEFAULT_PORT;
  defaults.content = default_content();
  defaults.state_dir = pib::default_state_dir();
  defaults.studio.content_tool = default_content_tool();

  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  pib::ParsedOptions parsed = pib::parse_options(args, defaults);
  switch (parsed.action) {
  case pib::ParsedOptions::Action::Help:
    std::cout << pib::usage_text(program, defaults) << std::flush;
    return 0;
  case pib::ParsedOptions::Action::Error:
    fail(parsed.error);
    std::cerr << pib::usage_text(program, defaults) << std::flush;
    return 1;
  case pib::ParsedOptions::Action::Run:
    break;
  }
  const pib::ServerOptions &options = parsed.options;
  if (options.state_dir.empty()) {
    fail("no state folder: give --state-dir DIR");
    return 1;
  }
  const std::filesystem::path state_dir = options.state_dir;
  // Whatever is stored is for this user alone.
  ::umask(077);
  if (sodium_init() < 0) {
    fail("cannot start libsodium");
    return 1;
  }
  if (options.command != pib::community::AccountCommand::None) {
    auto db = open_store(options, state_dir);
    if (!db)
      return 1;
    try {
      return pib::community::run_account_command(options.command, options.account_name, *db,
                                                  stdin, stdout, stderr);
    } catch (const std::exception &error) {
      fail(std::string("the state store failed: ") + error.what());
      return 1;
    }
  }

  pib::ContentRoots content = pib::open_content_folders(options.content);
  if (!content.error.empty()) {
    fail(content.error);
    return 1;
  }
  for (const auto &[what, folder] :
       {std::pair<const char *, std::filesystem::path>{"state folder", state_dir},
        {"outbox", pib::mail::outbox_folder(options.mail, state_dir)}}) {
    if (std::string error = pib::check_apart_from_served(what, folder, content.roots);
        !error.empty()) {
      fail(error);
      return 1;
    }
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    fail("cannot start libcurl");
    return 1;
  }

  // SIGTERM/SIGINT are taken by sigwait below; every thread inherits the
  // mask. A client closing early must not kill the server with SIGPIPE.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Every slow or idle connection holds a descriptor.
  pib::raise_file_limit();

  auto db = open_store(options, state_dir);
  if (!db)
    return 1;
  // The store's work runs on these threads, at most one a connection.
  const std::size_t connections = options.database.connections;
  auto store_pool = std::make_shared<pib::WorkPool>(
      static_cast<unsigned>(connections > other_store_threads + 2 ? connections - other_store_threads
                                                                  : 2),
      store_queue);
  pib::AnalyticsStore analytics(*db, options.max_hits);
  pib::mail::MailService mail(options.mail, state_dir, *db, store_pool,
                              pib::mail::make_delivery(options.mail, state_dir));
  // The outbox, when messages go there, keeps each one for a set time only.
  std::unique_ptr<pib::mail::OutboxKeeper> outbox_keeper;
  if (options.mail.smtp_url.empty())
    outbox_keeper = std::make_unique<pib::mail::OutboxKeeper>(
        pib::mail::outbox_folder(options.mail, state_dir), options.mail.outbox_expiry);
  pib::community::CommunitySite community(options.community, *db, store_pool);
  pib::studio::UseData use(analytics, mail);
  pib::studio::StudioSite studio(options.studio, options.community.login_attempts,
                                 community.accounts(), *db, content.roots, use);
  pib::Router router;
  router.get("/", [](const pib::Request &, pib::Response &res) {
    res.set_content("pib content server\n", "text/plain; charset=utf-8");
  });
  // For the balancer in front: 200 while the store answers, else 503.
  router.get_on_pool(
      "/health",
      [&db](const pib::Request &, pib::Response &res) {
        db->schema_version();
        res.set_header("Cache-Control", "no-store");
        res.set_content("ok\n", "text/plain; charset=utf-8");
      },
      store_pool);
  // A test's clock file sets the day hits are counted on, as the studio's.
  pib::Now hit_time;
  if (!options.studio.clock_file.empty())
    hit_time = [&studio] {
      return std::chrono::system_clock::time_point(std::chrono::seconds(studio.clock().now()));
    };
  pib::register_analytics_routes(router, analytics, store_pool, hit_time);
  mail.register_routes(router);
  community.register_routes(router);
  studio.register_routes(router);
  pib::register_static_routes(router, std::move(content.roots));

  pib::RequestLog log;
  if (options.request_log)
    log = [](const pib::Request &req, int status, std::uint64_t bytes) {
      pib::print_line(stdout, pib::log_line(req.method, req.path, status, bytes));
    };
  pib::HttpServer server(std::move(router), options.connections, std::move(log));
  int error = 0;
  const int port = server.listen(options.host, options.port, error);
  if (port == 0) {
    std::string where = options.host + " port " + std::to_string(options.port);
    if (error == EADDRINUSE)
      fail("cannot listen on " + where + ": the port is already in use");
    else
      fail("cannot listen on " + where + ": " + std::strerror(error));
    return 2;
  }

  bool ipv6 = options.host.find(':') != std::string::npos;
  mail.start();
  if (outbox_keeper)
    outbox_keeper->start();
  pib::Housekeeping housekeeping(
      housekeeping_interval,
      {[&] {
         analytics.apply_retention(std::chrono::system_clock::now(), options.retention_days);
         analytics.check_room();
       },
       [&] { pib::store::sweep_buckets(*db, pib::store::epoch_ms(std::chrono::system_clock::now())); }});
  pib::print_line(stdout, "listening on http://" +
                         (ipv6 ? "[" + options.host + "]" : options.host) +
                         ":" + std::to_string(port) + "/");
  server.start();

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  server.stop();
  return 0;
}
