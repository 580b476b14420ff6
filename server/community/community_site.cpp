/*
 * Answers the community pages and the two posts that need a password hash, the sign-in check and
 * the registration form. Each post runs in stages, a Deferred holding the next job, the reply for
 * when there is no room, and the pool to run on. The handler reads and parses the body, a job on
 * store_pool_ counts the request against a limit, and a job on hashing_ checks or adds the account
 * and writes the reply. Jobs run after the handler has returned, so they carry copies of the
 * form's values and share only the site object.
 */
#include "community/community_site.h"

#include "community/pages.h"
#include "http.h"
#include "request_body.h"
#include "text.h"
#include "work_pool.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace pib::community {

namespace {

using Clock = std::chrono::system_clock;

// Longer typed names are never account names; they are still checked
// like any other so that the answer and its time do not tell.
constexpr std::size_t longest_name_key = 256;

// Every HTML reply here goes out through this, so the headers hold for refusals as well as for
// plain pages.
void secure_page(Response &res, int status, std::string html) {
  res.status = status;
  // Nothing may load except inline styles, so a script, image or font added to a page stays
  // blocked until this policy names it. Forms may post only to this origin, and no page may be
  // framed.
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; "
                 "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
  res.set_header("X-Content-Type-Options", "nosniff");
  // Not no-referrer: under it a browser posts the page's own forms with "Origin: null",
  // which same_origin() refuses.
  res.set_header("Referrer-Policy", "same-origin");
  // A page can repeat the name someone typed, so no cache may keep it.
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(html), "text/html; charset=utf-8");
}

// A form posted from a page of another site is refused: browsers name the
// page's origin, which must be this server's.
bool same_origin(const Request &req) {
  if (req.get_header_value("Sec-Fetch-Site") == "cross-site")
    return false;
  if (!req.has_header("Origin"))
    return true;
  const std::string origin = req.get_header_value("Origin");
  const std::string host = req.get_header_value("Host");
  return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

Notice notice_for(AccountStore::Change change) {
  switch (change) {
  case AccountStore::Change::Done:
    return Notice::Welcome;
  case AccountStore::Change::Exists:
    return Notice::Taken;
  case AccountStore::Change::BadName:
    return Notice::BadName;
  case AccountStore::Change::BadPassword:
    return Notice::BadPassword;
  case AccountStore::Change::Missing:
  // Both end as the general failure notice, which status_for turns into a 500.
  case AccountStore::Change::Failed:
    break;
  }
  return Notice::Failed;
}

int status_for(Notice notice) {
  switch (notice) {
  case Notice::Welcome:
    return 201;
  case Notice::Taken:
    return 409;
  case Notice::TooMany:
    return 429;
  case Notice::Refused:
    return 403;
  case Notice::Failed:
    return 500;
  // BadName, BadPassword and Mismatch land here, faults in what was typed. So would None, which is
  // why the plain form is sent with a literal 200 instead.
  default:
    return 400;
  }
}

} // namespace

fs::path accounts_file(const fs::path &state_dir) {
  return state_dir / "community" / "accounts.sqlite";
}

// `user` is escaped because it comes from an account; `error` is written as it stands, so callers
// must pass fixed words free of markup, as "busy" is.
std::string credentials_xml(bool correct, std::string_view user,
                            std::string_view error, long long retry_after) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<credentials for_user=\"";
  out += markup_escape(user);
  out += '"';
  if (retry_after > 0)
    out += " retry_after=\"" + std::to_string(retry_after) + '"';
  out += "><correct>";
  out += correct ? "true" : "false";
  out += "</correct>";
  if (!error.empty())
    out += "<error>" + std::string(error) + "</error>";
  out += "</credentials>\n";
  return out;
}

// With the default of 5 attempts, an address may have 5 * 20 = 100 names start failing within the
// 15 minutes of login_window.
CommunitySite::CommunitySite(CommunityOptions options, store::Database &db,
                             std::shared_ptr<WorkPool> store_pool)
    : accounts_(db),
      limits_(db, options.login_attempts, options.login_attempts * address_factor, login_window),
      registrations_(db, {"registration", double(registrations_per_hour),
                          std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::hours(1))}),
      store_pool_(std::move(store_pool)),
      hashing_(std::make_shared<WorkPool>(hashing_threads, hashing_queue)) {}

// Queued jobs hold `this` and their own reference to the pool, so dropping the member alone need
// not end them; the stop comes while the accounts and limits still exist.
CommunitySite::~CommunitySite() { hashing_->stop(); }

Deferred CommunitySite::check_credentials(const Request &req, Response &res) {
  const std::string type = "application/xml; charset=utf-8";
  res.set_header("Cache-Control", "no-store");
  res.set_content(credentials_xml(false, {}), type); // for a refusal on the way
  RequestBody body = read_request_body(req, max_credentials_body);
  if (body.outcome != RequestBody::Outcome::Complete) {
    refuse_request_body(body, res, credentials_xml(false, {}), type);
    return {};
  }
  FormFields fields = parse_form(body.bytes);
  // Tested before the fields are moved out below, and before anything is counted, so an incomplete
  // form costs no try.
  if (!fields.contains("username") || !fields.contains("password")) {
    res.status = 400;
    res.set_content(credentials_xml(false, {}), type);
    return {};
  }
  std::string name = std::move(fields["username"]);
  // The limits' key, in lower case so that "Anna" and "anna" share one count. A 300-byte name is
  // counted under its first 256 bytes, which bounds the size of the key.
  std::string key = ascii_lower(name.substr(0, longest_name_key));
  const std::string &client = req.remote_addr;

  // Counted before the (slow) hash, in the store, so that tries sent at
  // once, to any process, are held to the limit too; and answered from the
  // store's pool, so that they never wait for a hash.
  auto check = [this, type, client, key, name, password = std::move(fields["password"])](
                   const LoginLimits::Try attempt) {
    return [this, attempt, type, client, key, name, password](Response &out) {
      // An overlong name is swapped for an empty one, which is no valid name, so the password
      // still goes through the same check.
      std::optional<std::string> user = name.size() <= longest_name_key
                                            ? accounts_.check(name, password)
                                            : accounts_.check({}, password);
      // A failure needs no step of its own: the try counted earlier simply stays spent. Only a
      // right password hands it back.
      if (user)
        limits_.succeeded(attempt, key, client, Clock::now());
      out.set_content(credentials_xml(user.has_value(), user.value_or("")), type);
      return Deferred{};
    };
  };
  auto count = [this, type, client, key, check = std::move(check)](Response &out) {
    // From here the try is spent, and each way out must settle it: a refusal took nothing, a full
    // hashing pool cancels it, and the check keeps or clears it.
    const LoginLimits::Try attempt = limits_.begin(key, client, Clock::now());
    if (!attempt.allowed) {
      out.status = 429;
      out.set_header("Retry-After", std::to_string(attempt.wait_seconds));
      out.set_content(credentials_xml(false, {}, "too_many_attempts", attempt.wait_seconds), type);
      return Deferred{};
    }
    auto busy = [this, attempt, type, client, key](Response &refused) {
      limits_.cancel(attempt, key, client, Clock::now()); // not checked: not a try
      refused.set_content(credentials_xml(false, {}, "busy"), type);
    };
    return Deferred{check(attempt), std::move(busy), hashing_};
  };
  // Used when the counting job itself finds no room; nothing has been counted yet, so there is
  // nothing to give back.
  auto busy = [type](Response &out) { out.set_content(credentials_xml(false, {}, "busy"), type); };
  return {std::move(count), std::move(busy), store_pool_};
}

// Goes through the same two pools as check_credentials, but replies with the form again and a
// notice. A post from another site is turned away before any counting, so it cannot use up the
// address's allowance.
Deferred CommunitySite::register_account(Language language, const Request &req,
                                         Response &res) {
  RequestBody body = read_request_body(req, max_registration_body);
  if (body.outcome != RequestBody::Outcome::Complete) {
    refuse_request_body(body, res);
    return {};
  }
  FormFields fields = parse_form(body.bytes);
  std::string name = std::move(fields["username"]);
  std::string password = std::move(fields["password"]);
  // Both password tests are made now because the password is moved into `make` further down; the
  // counting job sees only the two results.
  const bool mismatch = password != fields["password2"];
  const bool bad_password = !AccountStore::is_valid_password(password);
  // Only this copy may be blanked; the typed name itself goes on to is_valid_name, which decides
  // on it.
  std::string shown = name;
  if (!is_single_line_text(shown) || shown.size() > longest_name_key)
    shown.clear(); // not shown again
  if (!same_origin(req)) {
    secure_page(res, status_for(Notice::Refused), registration_page(language, Notice::Refused, shown));
    return {};
  }
  // The new account: counted in the store, then its hash on the hashing pool.
  auto make = [this, language, name, shown, password = std::move(password)](Response &out) {
    // Whether the name is taken comes out only here, from the store's answer to add().
    const Notice made = notice_for(accounts_.add(name, password));
    secure_page(out, status_for(made), registration_page(language, made, shown));
    return Deferred{};
  };
  auto count = [this, language, mismatch, bad_password, client = req.remote_addr, name,
                shown, make = std::move(make)](Response &out) {
    // The first failing test picks the notice, and the allowance is taken before the others. All
    // of them precede the hash, so a form that cannot succeed does not occupy a hashing thread.
    Notice notice = Notice::None;
    if (!registrations_.take(client, Clock::now()).allowed)
      notice = Notice::TooMany;
    else if (mismatch)
      notice = Notice::Mismatch;
    else if (!AccountStore::is_valid_name(name))
      notice = Notice::BadName;
    else if (bad_password)
      notice = Notice::BadPassword;
    if (notice != Notice::None) {
      secure_page(out, status_for(notice), registration_page(language, notice, shown));
      return Deferred{};
    }
    auto busy = [this, language, client](Response &refused) {
      // No account was attempted, so the address gets back what take() used above.
      registrations_.give_back(client, Clock::now());
      secure_page(refused, 503, registration_page(language, Notice::Failed, {}));
    };
    return Deferred{make, std::move(busy), hashing_};
  };
  auto busy = [language](Response &out) {
    secure_page(out, 503, registration_page(language, Notice::Failed, {}));
  };
  return {std::move(count), std::move(busy), store_pool_};
}

void CommunitySite::register_routes(Router &router) {
  // Password hashing takes its time: on its own threads, which nothing
  // else waits for.
  router.post(
      "/community/api/check_credentials.xml", max_credentials_body,
      [this](const Request &req, Response &res) { return check_credentials(req, res); },
      store_pool_);
  router.get("/community/api/check_credentials.xml", [](const Request &, Response &res) {
    res.status = 405;
    res.set_header("Allow", "POST");
  });

  router.get("/community", [](const Request &, Response &res) {
    res.set_redirect("/community/", 301);
  });
  router.get("/community/", [](const Request &, Response &res) {
    secure_page(res, 200, front_page());
  });

  // One GET and one POST per language on the same path. The handlers capture `language` by value,
  // since they run long after this loop has ended.
  for (Language language : {Language::English, Language::Welsh}) {
    const std::string path = "/community/" + std::string(registration_path(language));
    router.get(path, [language](const Request &, Response &res) {
      secure_page(res, 200, registration_page(language, Notice::None, {}));
    });
    router.post(
        path, max_registration_body,
        [this, language](const Request &req, Response &res) {
          return register_account(language, req, res);
        },
        store_pool_);
  }
}

} // namespace pib::community
