#pragma once

#include "community/accounts.h"
#include "community/login_limits.h"
#include "http.h"
#include "studio/clock.h"
#include "studio/sessions.h"
#include "studio/studio_options.h"
#include "studio/use_data.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pib {
class WorkPool;
}

namespace pib::studio {

struct Context;

// Whether `text` is an http(s) base address ending in '/', as a
// publication names the content server.
bool is_base_url(std::string_view text);

// The studio: a small web site for the staff who run the content, under
// /studio/ alone (every path there is the studio's, none reaches the
// content folders), in English under /studio/en/ and in Welsh under
// /studio/cy/.
//
// Staff sign in with an account of the staff role (--add-staff), held to
// the same limits as the community site's sign-in. A session is a cookie
// (HttpOnly, SameSite=Strict, Secure unless the server is reached on a
// loopback name); every page but the sign-in page and the style sheet and
// script needs one: a GET without it is sent to the sign-in page, a POST
// refused. Every form carries the session's form token and must come from
// this site (its Origin); a form without both is refused (403) and
// changes nothing.
//
// Pages: content (the generations of the served content root, a check of
// the source folders with each fault linked to its line, publish and
// rollback through the content tool after a confirmation, a preview of
// the catalogues in both languages side by side), use (views per day as
// charts, CSV, the mail queue as numbers) and accounts (community users:
// add, remove, new password; staff listed).
class StudioSite {
public:
  StudioSite(StudioOptions options, std::size_t login_attempts,
             community::AccountStore &accounts, store::Database &db,
             const std::vector<std::filesystem::path> &content_roots, UseData &use);
  ~StudioSite();

  void register_routes(Router &router);
  const WallClock &clock() const { return *clock_; }

  // Longest form body.
  static constexpr std::size_t max_form_body = 16 * 1024;

private:
  Deferred route(const Request &req, Response &res);
  void serve(const Request &req, Response &res);
  void sign_in_page(Context &ctx, const Request &req, Response &res, int status,
                    std::string_view notice);
  void sign_in(Context &ctx, const Request &req, Response &res);

  void content_page(Context &ctx, Response &res);
  void check_page(Context &ctx, Response &res);
  void file_page(Context &ctx, const Request &req, Response &res);
  void preview_page(Context &ctx, const Request &req, Response &res);
  void picture(const Request &req, Response &res);
  void publish(Context &ctx, Response &res);
  void rollback(Context &ctx, Response &res);
  void use_page(Context &ctx, const Request &req, Response &res, bool csv);
  void accounts_page(Context &ctx, Response &res, int status, std::string_view notice);
  void change_account(Context &ctx, std::string_view action, Response &res);

  StudioOptions options_;
  std::unique_ptr<WallClock> clock_;
  community::AccountStore &accounts_;
  Sessions sessions_;
  community::LoginLimits limits_;
  std::filesystem::path content_root_; // empty: none is served
  std::vector<std::filesystem::path> sources_;
  UseData &use_;
  std::shared_ptr<WorkPool> pool_;
};

} // namespace pib::studio
