#pragma once

#include "community/accounts.h"
#include "community/community_options.h"
#include "community/login_limits.h"
#include "community/pages.h"
#include "http.h"
#include "store/buckets.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace pib {
class WorkPool;
}

namespace pib::community {

inline constexpr std::size_t max_credentials_body = 4096;
inline constexpr std::size_t max_registration_body = 4096;
inline constexpr auto login_window = std::chrono::minutes(15);
// Names that may start failing from one address in login_window, per
// login_attempts: a classroom's worth of children mistyping.
inline constexpr std::size_t address_factor = 20;
// New accounts per client address per hour through the registration page.
inline constexpr std::size_t registrations_per_hour = 10;
// Password hashing (sign-ins and new accounts) runs on threads of its own,
// this many, each hash taking 64 MiB; at most hashing_queue requests wait
// for them, and the ones past that are answered 503 at once.
inline constexpr unsigned hashing_threads = 2;
inline constexpr std::size_t hashing_queue = 32;

// The community site under /community/, its accounts and sign-in tries in
// the state store. Counting a try (a transaction) runs on the store's
// pool, hashing on a pool of its own.
//
// POST /community/api/check_credentials.xml
//   URL-encoded `username` and `password`. 200, application/xml:
//     <?xml version="1.0" encoding="UTF-8"?>
//     <credentials for_user="NAME"><correct>true</correct></credentials>
//   NAME being the user name as stored (names match without regard to
//   ASCII case). A wrong password and an unknown user get the same reply,
//   with for_user="" and <correct>false</correct>, in about the same time.
//   400 (the same false reply) without both fields; 413 for a body over
//   4 KiB. A name or an address past its limit (LoginLimits: login_attempts
//   failures per name, login_attempts * address_factor names starting to
//   fail per address, in login_window) gets 429 with the false reply, an
//   <error>too_many_attempts</error> child, the wait in whole seconds as
//   the root's retry_after attribute and as Retry-After; its password is
//   not checked. 503 with Retry-After and an <error>busy</error> child
//   while hashing_queue sign-ins and new accounts wait for a hash; that
//   try is not counted. 503 with Retry-After, and the same false reply,
//   while the state store cannot be reached.
//
// GET /community/ : a front page. GET /community/en/cyfrif/logio-mewn and
// /community/cy/cyfrif/logio-mewn: the registration page in English and
// in Welsh; POST there (username, password, password2) makes an account,
// or gets 503 with Retry-After while the hashing queue is full.
class CommunitySite {
public:
  CommunitySite(CommunityOptions options, store::Database &db,
                std::shared_ptr<WorkPool> store_pool);
  ~CommunitySite(); // stops the hashing, which the routes may still name

  void register_routes(Router &router);
  AccountStore &accounts() { return accounts_; }

private:
  Deferred check_credentials(const Request &req, Response &res);
  Deferred register_account(Language language, const Request &req, Response &res);

  AccountStore accounts_;
  LoginLimits limits_;
  store::Limiter registrations_;
  std::shared_ptr<WorkPool> store_pool_;
  // Last, so that it stops before what its jobs use goes.
  std::shared_ptr<WorkPool> hashing_;
};

// Where the accounts of an earlier version lived in a state folder: taken
// into the state store at start (legacy_accounts.h).
std::filesystem::path accounts_file(const std::filesystem::path &state_dir);

// The reply to a credential check; retry_after > 0 is written as the
// root's attribute of that name.
std::string credentials_xml(bool correct, std::string_view user,
                            std::string_view error = {}, long long retry_after = 0);

} // namespace pib::community
