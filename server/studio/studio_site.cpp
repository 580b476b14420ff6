/*
 * Answers everything under /studio: style and script, the sign-in form, and the pages and actions
 * for signed-in staff. route() settles the cheap requests at once and hands the rest on as
 * deferred work, which calls serve(). That builds a Context step by step (language, path, form,
 * then staff and form token) and passes it to one handler. Handlers rely on that order, because
 * nothing but sign-in is reached without a live session, and no other POST without a matching form
 * token. The page helpers here build the shared frame and headers.
 */
#include "studio/studio_site.h"

#include "community/community_site.h"
#include "request_body.h"
#include "studio/pages.h"
#include "studio/web_files.h"
#include "work_pool.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>

namespace fs = std::filesystem;

namespace pib::studio {

namespace {

// The first cookie carries the session token; the second carries the sign-in form's token, needed
// while there is no session to derive one from.
constexpr std::string_view session_cookie = "pib_studio";
constexpr std::string_view sign_in_cookie = "pib_studio_sign_in";
// Page work (the content tool, the store) runs on threads of its own.
constexpr unsigned studio_threads = 3;
constexpr std::size_t studio_queue = 32;
// In bytes. Longer names are cut to this for counting tries and are not passed on to the account
// check.
constexpr std::size_t longest_name_key = 256;

using LimitClock = community::LoginLimits::Clock;

// The value of cookie `name` in the request's Cookie headers, or "".
std::string cookie(const Request &req, std::string_view name) {
  // Header names are matched without regard to case, and several Cookie headers may be present;
  // the first cookie with the name wins.
  for (const auto &[header, value] : req.headers) {
    if (ascii_lower(header) != "cookie")
      continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      // Browsers put a blank after each semicolon, so "a=1; pib_studio=ff" needs the trim before
      // the name is compared. Only the first "=" splits, leaving later ones in the value.
      std::string_view pair = trim_blanks(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      const std::size_t eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == name)
        return std::string(pair.substr(eq + 1));
    }
  }
  return {};
}

// The host of a Host header, without its port.
std::string_view host_name(std::string_view host) {
  // An IPv6 address has colons of its own, so it is cut at the bracket: "[::1]:8080" gives
  // "[::1]". Without a closing bracket, npos + 1 wraps to 0 and the result is empty.
  if (host.starts_with('['))
    return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.rfind(':') == std::string_view::npos ? host.size() : host.rfind(':'));
}

// Reached on a loopback name: the one case a cookie may go without Secure
// (browsers count http://localhost as secure; a plain http address
// elsewhere must not carry a session).
bool loopback_host(const Request &req) {
  const std::string_view host = host_name(req.get_header_value("Host"));
  return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

// A max_age of 0 makes the browser drop the cookie. That works only when name and path match the
// cookie being dropped, which is why setting and clearing both go through here.
std::string cookie_header(const Request &req, std::string_view name, std::string_view value,
                          long long max_age) {
  std::string out = std::string(name) + "=" + std::string(value) +
                    "; Path=/studio/; HttpOnly; SameSite=Strict; Max-Age=" +
                    std::to_string(max_age);
  if (!loopback_host(req))
    out += "; Secure";
  return out;
}

// A form from a page of this site: the browser names the page's origin,
// which must be this server's.
bool same_origin(const Request &req) {
  const std::string site = req.get_header_value("Sec-Fetch-Site");
  // Browsers that don't send this header fall through to the Origin test; one that sends it must
  // say "same-origin".
  if (!site.empty() && site != "same-origin")
    return false;
  const std::string origin = req.get_header_value("Origin");
  const std::string host = req.get_header_value("Host");
  // Both schemes are accepted because Host doesn't tell which one the browser used. A missing
  // Origin equals neither and is refused.
  return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

// Compares in constant time once the lengths agree. Two empty strings do not match, or a request
// with neither cookie nor field would pass.
bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

void redirect(Response &res, std::string location) {
  studio_headers(res);
  // 303 makes the browser follow with a GET, so reloading the page after a form does not post it
  // again.
  res.set_redirect(std::move(location), 303);
}

} // namespace

bool is_base_url(std::string_view text) {
  std::string_view rest;
  if (text.starts_with("http://"))
    rest = text.substr(7);
  else if (text.starts_with("https://"))
    rest = text.substr(8);
  else
    return false;
  const std::size_t slash = rest.find('/');
  if (slash == 0 || slash == std::string_view::npos || !text.ends_with('/') || text.size() > 512)
    return false;
  // Blanks, control characters and bytes outside ASCII are out, as are quotes and markup
  // characters. Barring "@", "?" and "#" rules out user names, queries and fragments.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c > ' ' && c < 0x7f && c != '"' && c != '\'' && c != '<' && c != '>' && c != '&' &&
           c != '\\' && c != '@' && c != '?' && c != '#';
  });
}

// Only the values are escaped, so callers pass plain text; text escaped beforehand would be
// escaped twice.
std::string Context::fill(W word, std::string_view a, std::string_view b, std::string_view c) const {
  return studio::fill(lang, word, esc(a), esc(b), esc(c));
}

std::string Context::link(std::string_view to) const {
  return "/studio/" + std::string(code(lang)) + "/" + std::string(to);
}

std::string esc(std::string_view text) { return markup_escape(text); }

// Needs ctx.form_token, which serve() sets once the session is found. The sign-in form comes
// earlier and writes its own field.
std::string token_field(const Context &ctx) {
  return "<input type=\"hidden\" name=\"csrf\" value=\"" + esc(ctx.form_token) + "\">";
}

void studio_headers(Response &res) {
  // With 'self' and no inline allowance, style attributes and inline scripts in a page's HTML are
  // blocked; they belong in the static files.
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'self'; script-src 'self'; img-src 'self'; connect-src 'self'; "
                 "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
  res.set_header("X-Content-Type-Options", "nosniff");
  // Same-origin forms still name their origin (no-referrer would make it "null").
  res.set_header("Referrer-Policy", "same-origin");
  res.set_header("Cache-Control", "no-store");
}

void send_page(Response &res, int status, std::string html) {
  res.status = status;
  studio_headers(res);
  res.set_content(std::move(html), "text/html; charset=utf-8");
}

// `title` and `here` are escaped on the way in, but `body` is inserted as it stands, so whoever
// builds it must escape the values it contains.
std::string page_html(const Context &ctx, std::string_view title, std::string_view current,
                      std::string_view body, std::string_view here) {
  const Lang other = ctx.lang == Lang::En ? Lang::Cy : Lang::En;
  std::string out = "<!DOCTYPE html>\n<html lang=\"";
  out += code(ctx.lang);
  out += "\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += esc(title);
  out += " – ";
  out += ctx.say(W::studio);
  out += "</title>\n<link rel=\"stylesheet\" href=\"/studio/static/studio.css\">\n"
         "<script src=\"/studio/static/studio.js\" defer></script>\n</head>\n<body>\n"
         "<a class=\"skip\" href=\"#main\">";
  out += ctx.say(W::skip_to_main);
  out += "</a>\n<header class=\"top\">\n<div class=\"bar\">\n<span class=\"brand\">";
  out += ctx.say(W::studio);
  out += "</span>\n<a class=\"lang\" href=\"/studio/";
  out += code(other);
  out += "/" + esc(here) + "\" lang=\"";
  out += code(other);
  out += "\" hreflang=\"";
  out += code(other);
  out += "\">";
  out += ctx.say(W::other_language);
  out += "</a>\n</div>\n";
  // Besides the sign-in page, this leaves out the menu on pages sent before serve() knows the
  // staff member, such as the one for an ended session.
  if (!ctx.staff.empty()) {
    out += "<nav aria-label=\"";
    out += ctx.say(W::main_menu);
    out += "\"><ul>";
    // The first of each pair is both the link's path and the value `current` is compared with.
    for (const auto &[rest, word] : {std::pair{"content", W::nav_content},
                                     std::pair{"use", W::nav_use},
                                     std::pair{"accounts", W::nav_accounts}}) {
      out += "<li><a href=\"" + ctx.link(rest) + "\"";
      if (current == rest)
        out += " aria-current=\"page\"";
      out += ">";
      out += ctx.say(word);
      out += "</a></li>";
    }
    out += "</ul></nav>\n<form class=\"who\" method=\"post\" action=\"" + ctx.link("sign-out") +
           "\">" + token_field(ctx) + "<span>" + ctx.fill(W::signed_in_as, ctx.staff) +
           "</span> <button type=\"submit\">";
    out += ctx.say(W::sign_out);
    out += "</button></form>\n";
  }
  out += "</header>\n<main id=\"main\">\n<h1>" + esc(title) + "</h1>\n";
  out += body;
  out += "\n</main>\n</body>\n</html>\n";
  return out;
}

// The session limits are converted to seconds, the unit Sessions takes. The try limits get two
// bounds, the second being the first times address_factor.
StudioSite::StudioSite(StudioOptions options, std::size_t login_attempts,
                       community::AccountStore &accounts, store::Database &db,
                       const std::vector<fs::path> &content_roots, UseData &use)
    : options_(std::move(options)), clock_(make_clock(options_.clock_file)), accounts_(accounts),
      sessions_(db,
                std::chrono::duration_cast<std::chrono::seconds>(options_.session_idle).count(),
                std::chrono::duration_cast<std::chrono::seconds>(session_lifetime).count()),
      limits_(db, login_attempts, login_attempts * community::address_factor, community::login_window),
      use_(use), pool_(std::make_shared<WorkPool>(studio_threads, studio_queue)) {
  // The first root with a symbolic link named "live" becomes the content root. symlink_status()
  // looks at the link itself, so one whose target is gone still counts. If no root has one,
  // content_root_ keeps its initial value.
  for (const fs::path &root : content_roots) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(root / "live", ec))) {
      content_root_ = root;
      break;
    }
  }
  // Sources that don't resolve to a directory are left out without an error. The order of the rest
  // is kept, since the first one holding a path answers for it.
  for (const std::string &source : options_.sources) {
    std::error_code ec;
    fs::path canonical = fs::canonical(source, ec);
    if (!ec && fs::is_directory(canonical, ec))
      sources_.push_back(std::move(canonical));
  }
}

// Work in the pool calls into this object, and the router was given the pool as well, so releasing
// pool_ alone might not end that work.
StudioSite::~StudioSite() { pool_->stop(); }

void StudioSite::register_routes(Router &router) {
  router.prefix(
      "/studio", max_form_body,
      [this](const Request &req, Response &res) { return route(req, res); }, pool_);
}

Deferred StudioSite::route(const Request &req, Response &res) {
  // Needs neither session nor store, so it is answered right here and works on the sign-in page
  // too.
  if (req.path == "/studio/static/studio.css" || req.path == "/studio/static/studio.js") {
    const bool css = req.path.ends_with(".css");
    studio_headers(res);
    // Comes after studio_headers(), which names no-store: these files may be kept by the browser
    // but must be checked before reuse.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(std::string(css ? studio_css() : studio_js()),
                    css ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8");
    return {};
  }
  if (req.path == "/studio" || req.path == "/studio/") {
    const std::string languages = ascii_lower(req.get_header_value("Accept-Language"));
    // Only the first language listed counts: "cy-GB,en;q=0.8" leads to Welsh, "en,cy" to English.
    redirect(res, languages.starts_with("cy") ? "/studio/cy/" : "/studio/en/");
    return {};
  }
  if (req.body_too_large) {
    res.status = 413;
    // The unread rest of the body could otherwise be taken for the next request on the connection.
    res.set_header("Connection", "close");
    return {};
  }
  // `req` is held by reference, so the request has to outlive the deferred call.
  auto run = [this, &req](Response &out) {
    serve(req, out);
    return Deferred{};
  };
  auto busy = [](Response &out) { studio_headers(out); };
  return {std::move(run), std::move(busy), {}};
}

// The gates stand in a fixed order: language, body, sign-in, session, account, form token, and
// then the choice of handler. A new route belongs below them unless it is meant to work without a
// session.
void StudioSite::serve(const Request &req, Response &res) {
  Context ctx;
  const std::string_view path = req.path;
  if (path.starts_with("/studio/cy/"))
    ctx.lang = Lang::Cy;
  else if (!path.starts_with("/studio/en/")) {
    send_page(res, 404, page_html(ctx, ctx.say(W::studio), {}, "<p>" + std::string(ctx.say(W::not_found)) + "</p>", ""));
    return;
  }
  // Both prefixes are 11 characters long, so "/studio/en/content/file" leaves "content/file".
  ctx.rest = std::string(path.substr(11));
  if (const std::size_t q = req.target.find('?'); q != std::string::npos)
    ctx.query = req.target.substr(q + 1);
  ctx.post = req.method == "POST";
  if (ctx.post) {
    RequestBody body = read_request_body(req, max_form_body);
    // An incomplete body is refused before parsing, so no handler acts on half a form.
    if (body.outcome != RequestBody::Outcome::Complete) {
      refuse_request_body(body, res);
      return;
    }
    ctx.form = parse_form(body.bytes);
  }

  // Must come before the session check, which redirects here; otherwise a visitor without a
  // session would be redirected for ever.
  if (ctx.rest == "sign-in") {
    if (ctx.post)
      sign_in(ctx, req, res);
    else
      sign_in_page(ctx, req, res, 200, {});
    return;
  }

  // Everything else needs a session.
  const std::string token = cookie(req, session_cookie);
  std::optional<Sessions::Session> session;
  if (!token.empty())
    session = sessions_.find(token, clock_->now());
  // A session can outlast its account or its staff role, so the account is looked up on each
  // request and all of its sessions are ended once it no longer qualifies.
  if (session && !accounts_.has(session->staff, community::AccountStore::Role::Staff)) {
    sessions_.close_all(session->staff);
    session.reset();
  }
  if (!session) {
    if (!token.empty())
      res.set_header("Set-Cookie", cookie_header(req, session_cookie, "", 0));
    // A redirect would become a GET and the posted fields would be lost without a word, so a form
    // gets a page saying the session has ended.
    if (ctx.post) {
      send_page(res, 403, page_html(ctx, ctx.say(W::sign_in), {},
                                    "<p class=\"notice\" role=\"alert\">" + std::string(ctx.say(W::session_ended)) +
                                        "</p><p><a href=\"" + ctx.link("sign-in") + "\">" +
                                        std::string(ctx.say(W::sign_in)) + "</a></p>",
                                    "sign-in"));
      return;
    }
    // "?ended=1" makes sign_in_page() explain what happened; a visitor who brought no cookie had
    // no session to lose.
    redirect(res, ctx.link(token.empty() ? "sign-in" : "sign-in?ended=1"));
    return;
  }
  ctx.staff = session->staff;
  ctx.form_token = session->form_token;

  // Comes after the session lookup because the expected token is derived from the session. Both
  // the origin and the token must match before any action runs.
  if (ctx.post && (!same_origin(req) || !same_secret(ctx.form["csrf"], ctx.form_token))) {
    send_page(res, 403, page_html(ctx, ctx.say(W::studio), {},
                                  "<p class=\"notice\" role=\"alert\">" +
                                      std::string(ctx.say(W::refused_form)) + "</p>",
                                  "content"));
    return;
  }

  const std::string &rest = ctx.rest;
  if (rest.empty() && !ctx.post)
    return redirect(res, ctx.link("content"));
  // Only a POST signs out, so a plain link or image pointing here cannot do it; a GET falls
  // through to the 404.
  if (rest == "sign-out" && ctx.post) {
    sessions_.close(token);
    res.set_header("Set-Cookie", cookie_header(req, session_cookie, "", 0));
    return redirect(res, ctx.link("sign-in"));
  }
  if (!ctx.post) {
    if (rest == "content")
      return content_page(ctx, res);
    if (rest == "content/check")
      return check_page(ctx, res);
    if (rest == "content/file")
      return file_page(ctx, req, res);
    if (rest == "content/preview")
      return preview_page(ctx, req, res);
    if (rest == "content/picture")
      return picture(req, res);
    if (rest == "use" || rest == "use.csv")
      return use_page(ctx, req, res, rest == "use.csv");
    if (rest == "accounts")
      return accounts_page(ctx, res, 200, {});
  } else {
    if (rest == "content/publish")
      return publish(ctx, res);
    if (rest == "content/rollback")
      return rollback(ctx, res);
    // Skips the 9 characters of "accounts/", so "accounts/add" passes on "add".
    if (rest == "accounts/add" || rest == "accounts/remove" || rest == "accounts/password")
      return change_account(ctx, std::string_view(rest).substr(9), res);
  }
  // Reached by unknown paths and also by known ones with the wrong method, such as a POST to
  // "content".
  send_page(res, 404, page_html(ctx, ctx.say(W::studio), {},
                                "<p>" + std::string(ctx.say(W::not_found)) + "</p>", "content"));
}

// Each showing makes a new token and sends it twice, as a cookie and as a hidden field, for
// sign_in() to compare. A form left open in another tab stops matching once the cookie is
// replaced.
void StudioSite::sign_in_page(Context &ctx, const Request &req, Response &res, int status,
                              std::string_view notice) {
  // The form's own token, against a sign-in posted from another site.
  std::string pre(16, '\0');
  randombytes_buf(pre.data(), pre.size());
  const std::string pre_token = to_hex(pre);
  res.headers.emplace_back("Set-Cookie", cookie_header(req, sign_in_cookie, pre_token, 3600));
  std::string body;
  // A notice from the caller takes precedence over the one about an ended session.
  if (notice.empty() && ctx.query == "ended=1")
    notice = ctx.say(W::session_ended);
  // The notice goes in as HTML, so callers pass fixed words or the output of fill().
  if (!notice.empty())
    body += "<p class=\"notice\" role=\"alert\">" + std::string(notice) + "</p>\n";
  // After a failed try the typed name is put back, escaped; the password is not.
  body += "<p>" + std::string(ctx.say(W::sign_in_intro)) + "</p>\n<form class=\"card\" method=\"post\" action=\"" +
          ctx.link("sign-in") + "\">\n<input type=\"hidden\" name=\"csrf\" value=\"" + pre_token +
          "\">\n<p><label for=\"name\">" + std::string(ctx.say(W::name)) +
          "</label>\n<input id=\"name\" name=\"name\" autocomplete=\"username\" required maxlength=\"64\" value=\"" +
          esc(ctx.form["name"]) + "\"></p>\n<p><label for=\"password\">" +
          std::string(ctx.say(W::password)) +
          "</label>\n<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\" required></p>\n"
          "<p><button type=\"submit\">" +
          std::string(ctx.say(W::sign_in)) + "</button></p>\n</form>";
  send_page(res, status, page_html(ctx, ctx.say(W::sign_in), {}, body, "sign-in"));
}

void StudioSite::sign_in(Context &ctx, const Request &req, Response &res) {
  // With no session yet, the field is compared with the cookie that sign_in_page() set.
  if (!same_origin(req) || !same_secret(ctx.form["csrf"], cookie(req, sign_in_cookie)))
    return sign_in_page(ctx, req, res, 403, ctx.say(W::refused_form));
  const std::string name = ctx.form["name"];
  // Lower-cased so that "Anna" and "anna" share one count.
  const std::string key = ascii_lower(name.substr(0, longest_name_key));
  // Asked before the password is looked at, so a try over the limit never reaches the account
  // check.
  const community::LoginLimits::Try attempt = limits_.begin(key, req.remote_addr, LimitClock::now());
  if (!attempt.allowed) {
    res.set_header("Retry-After", std::to_string(attempt.wait_seconds));
    return sign_in_page(ctx, req, res, 429,
                        ctx.fill(W::too_many_tries, std::to_string((attempt.wait_seconds + 59) / 60)));
  }
  // An overlong name is replaced by an empty one, so the check still runs and the reply takes the
  // same path.
  const std::optional<std::string> staff =
      accounts_.check(name.size() <= longest_name_key ? std::string_view(name) : std::string_view(),
                      ctx.form["password"], community::AccountStore::Role::Staff);
  sodium_memzero(ctx.form["password"].data(), ctx.form["password"].size());
  if (!staff)
    return sign_in_page(ctx, req, res, 401, ctx.say(W::wrong_password));
  // Takes the same key and address as begin(), so that it refers to the same counts.
  limits_.succeeded(attempt, key, req.remote_addr, LimitClock::now());
  // Opens under the name the account check returned, not the one typed.
  const std::optional<Sessions::Opened> opened = sessions_.open(*staff, clock_->now());
  if (!opened)
    return sign_in_page(ctx, req, res, 500, ctx.fill(W::failed, "sessions"));
  // Appended because this reply carries two Set-Cookie headers. The cookie lasts for the full 12
  // hours, 43200 seconds; the shorter idle limit is applied by Sessions::find().
  res.headers.emplace_back(
      "Set-Cookie", cookie_header(req, session_cookie, opened->token,
                                  std::chrono::duration_cast<std::chrono::seconds>(session_lifetime).count()));
  res.headers.emplace_back("Set-Cookie", cookie_header(req, sign_in_cookie, "", 0));
  redirect(res, ctx.link("content"));
}

} // namespace pib::studio
