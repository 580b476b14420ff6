#pragma once

// What the studio's pages share: the request as a page sees it, and the
// page's frame.

#include "http.h"
#include "studio/words.h"
#include "text.h"

#include <string>
#include <string_view>

namespace pib::studio {

struct Context {
  Lang lang = Lang::En;
  std::string rest;       // the path after /studio/en/
  std::string query;      // the target's query, as sent ("" without)
  bool post = false;
  FormFields form;        // a POST's fields
  std::string staff;      // signed in as; empty on the sign-in page
  std::string form_token; // the session's

  std::string_view say(W word) const { return studio::say(lang, word); }
  // fill() with the values escaped for HTML.
  std::string fill(W word, std::string_view a, std::string_view b = {},
                   std::string_view c = {}) const;
  // The address of a studio page in this language ("content" ->
  // "/studio/en/content").
  std::string link(std::string_view rest) const;
};

std::string esc(std::string_view text);

// The hidden field with the session's form token, for every form.
std::string token_field(const Context &ctx);

// A whole page: the language switch, the menu (`current` its entry:
// "content", "use", "accounts"; none on the sign-in page), the staff
// member and sign-out, then `title` and `body` (HTML). `here` is what the
// switch leads to in the other language (a path after /studio/xx/ with
// its query).
std::string page_html(const Context &ctx, std::string_view title, std::string_view current,
                      std::string_view body, std::string_view here);

// Sends a page with the studio's headers (no caching, no framing, nothing
// from elsewhere).
void send_page(Response &res, int status, std::string html);
void studio_headers(Response &res);

} // namespace pib::studio
