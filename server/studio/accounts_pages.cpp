// The accounts page: the community users (add, remove, a new password;
// no password is ever shown) and the staff, listed apart.

#include "studio/pages.h"
#include "studio/studio_site.h"

#include <sodium.h>

namespace pib::studio {

namespace {

using Role = community::AccountStore::Role;
using Change = community::AccountStore::Change;

// Both input ids are built from `id`, so a page holding several of these forms needs a different
// one for each: "u0" gives "u0-p" and "u0-p2", which the labels point to. The field names stay the
// same everywhere, because change_account reads "password" and "password2" whichever form was
// sent. The minlength is only the browser's check; the account store gives its own verdict on a
// password.
std::string password_fields(const Context &ctx, const std::string &id) {
  return "<p><label for=\"" + id + "-p\">" + std::string(ctx.say(W::password)) + "</label> <input id=\"" + id +
         "-p\" name=\"password\" type=\"password\" autocomplete=\"new-password\" required minlength=\"6\"></p>"
         "<p><label for=\"" + id + "-p2\">" + std::string(ctx.say(W::password_again)) + "</label> <input id=\"" +
         id + "-p2\" name=\"password2\" type=\"password\" autocomplete=\"new-password\" required minlength=\"6\"></p>";
}

} // namespace

// Draws the page both for a plain visit and as the answer to a change: change_account passes its
// status and message here. The names are read while drawing, so a change just made already shows
// in the lists.
void StudioSite::accounts_page(Context &ctx, Response &res, int status, std::string_view notice) {
  std::string body;
  if (!notice.empty())
    body += "<p class=\"notice\" role=\"status\">" + std::string(notice) + "</p>\n";
  const auto users = accounts_.names(Role::User);
  const auto staff = accounts_.names(Role::Staff);
  body += "<section aria-labelledby=\"h-users\"><h2 id=\"h-users\">" + std::string(ctx.say(W::community_users)) +
          "</h2>\n";
  if (!users || users->empty()) {
    body += "<p>" + std::string(ctx.say(W::no_users)) + "</p>\n";
  } else {
    body += "<ul class=\"accounts\">";
    int i = 0;
    for (const std::string &name : *users) {
      // Ids come from a counter and not from the name, so the characters of a name never have to
      // be valid in an id. The add form uses "new", which cannot clash with "u0", "u1" and so on.
      const std::string id = "u" + std::to_string(i++);
      body += "<li><span class=\"account\">" + esc(name) + "</span><details><summary>" +
              ctx.fill(W::reset_named, name) + "</summary><form method=\"post\" action=\"" +
              ctx.link("accounts/password") + "\">" + token_field(ctx) +
              "<input type=\"hidden\" name=\"name\" value=\"" + esc(name) + "\">" + password_fields(ctx, id) +
              "<p><button type=\"submit\">" + std::string(ctx.say(W::set_password)) +
              "</button></p></form></details><form method=\"post\" action=\"" + ctx.link("accounts/remove") + "\">" +
              token_field(ctx) + "<input type=\"hidden\" name=\"name\" value=\"" + esc(name) +
              "\"><button type=\"submit\" class=\"danger\" aria-label=\"" + ctx.fill(W::remove_named, name) + "\">" +
              std::string(ctx.say(W::remove)) + "</button></form></li>";
    }
    body += "</ul>\n";
  }
  body += "<form class=\"card\" method=\"post\" action=\"" + ctx.link("accounts/add") + "\"><h3>" +
          std::string(ctx.say(W::add_user)) + "</h3>" + token_field(ctx) + "<p><label for=\"new-name\">" +
          std::string(ctx.say(W::name)) +
          "</label> <input id=\"new-name\" name=\"name\" required maxlength=\"64\" autocomplete=\"off\"></p>" +
          password_fields(ctx, "new") + "<p><button type=\"submit\">" + std::string(ctx.say(W::add)) +
          "</button></p></form>\n</section>\n<section aria-labelledby=\"h-staff\"><h2 id=\"h-staff\">" +
          std::string(ctx.say(W::staff)) + "</h2>\n<ul class=\"accounts\">";
  // Staff names come without forms, and change_account passes Role::User in each of its store
  // calls, so staff accounts are only shown here.
  if (staff)
    for (const std::string &name : *staff)
      body += "<li><span class=\"account\">" + esc(name) + "</span></li>";
  body += "</ul>\n<p>" + std::string(ctx.say(W::staff_note)) + "</p></section>\n";
  send_page(res, status, page_html(ctx, ctx.say(W::accounts_title), "accounts", body, "accounts"));
}

void StudioSite::change_account(Context &ctx, std::string_view action, Response &res) {
  const std::string name = ctx.form["name"];
  // A reference, not a copy: `done` must wipe the form's own bytes, and a copy would leave them in
  // place.
  std::string &password = ctx.form["password"];
  const bool needs_password = action != "remove";
  // Ends a request with the accounts page. The password is overwritten first, before any of the
  // page is built.
  auto done = [&](int status, std::string notice) {
    sodium_memzero(password.data(), password.size());
    accounts_page(ctx, res, status, notice);
  };
  // The two entries are compared before the store is touched. A removal sends no password, so it
  // skips this.
  if (needs_password && password != ctx.form["password2"])
    return done(400, std::string(ctx.say(W::mismatch)));
  // Removal takes two posts. The button in the list sends no "confirm", so the first post only
  // answers with a question, and the form below sends the same name again with confirm=yes. A name
  // that is not a community user gets a 404 instead of a question.
  if (action == "remove" && ctx.form["confirm"] != "yes") {
    if (!accounts_.has(name, Role::User))
      return done(404, std::string(ctx.say(W::user_missing)));
    const std::string body =
        "<form class=\"card confirm\" method=\"post\" action=\"" + ctx.link("accounts/remove") + "\">" +
        token_field(ctx) + "<input type=\"hidden\" name=\"name\" value=\"" + esc(name) +
        "\"><input type=\"hidden\" name=\"confirm\" value=\"yes\"><p>" + ctx.fill(W::remove_confirm, name) +
        "</p><p><button type=\"submit\" class=\"danger\">" + std::string(ctx.say(W::remove_yes)) +
        "</button> <a class=\"button\" href=\"" + ctx.link("accounts") + "\">" + std::string(ctx.say(W::cancel)) +
        "</a></p></form>";
    send_page(res, 200, page_html(ctx, ctx.say(W::accounts_title), "accounts", body, "accounts"));
    return;
  }
  // Any action other than "add" and "remove" ends up setting a password, so the caller must pass
  // only actions meant for this method.
  const Change change = action == "add"      ? accounts_.add(name, password, Role::User)
                        : action == "remove" ? accounts_.remove(name, Role::User)
                                             : accounts_.set_password(name, password, Role::User);
  switch (change) {
  case Change::Done:
    return done(200, ctx.fill(action == "add" ? W::user_added : action == "remove" ? W::user_removed : W::password_set,
                              name));
  case Change::Exists:
    return done(409, std::string(ctx.say(W::user_exists)));
  case Change::Missing:
    return done(404, std::string(ctx.say(W::user_missing)));
  case Change::BadName:
    return done(400, std::string(ctx.say(W::bad_name)));
  case Change::BadPassword:
    return done(400, std::string(ctx.say(W::bad_password)));
  // Leaves the switch for the 500 answer below; the other results have already returned.
  case Change::Failed:
    break;
  }
  done(500, ctx.fill(W::failed, "accounts"));
}

} // namespace pib::studio
