/*
 * Builds the front page and the registration page as HTML strings. Each language has one constant
 * table of texts; registration_page picks a table, adds either the welcome or the notice and form,
 * and hands the result to page, which wraps it in the shared head and style. Table texts go out as
 * markup without escaping, while the visitor's name passes through markup_escape. No state is kept
 * between calls, so pages can be built on several threads at once.
 */
#include "community/pages.h"

#include "text.h"

namespace pib::community {

namespace {

// Both tables fill this by position, so a new field must go to the same place in each. As every
// field is a const char pointer, two swapped texts still compile, and one left off the end becomes
// null, which must not be appended to a string. The texts are inserted as markup: a literal & or <
// has to be written as an entity.
struct Texts {
  const char *lang;
  const char *title;
  const char *heading;
  const char *intro;
  const char *name_label;
  const char *name_hint;
  const char *password_label;
  const char *password_hint;
  const char *again_label;
  const char *button;
  const char *welcome;   // before the name
  const char *welcome_2; // after it
  const char *bad_name;
  const char *taken;
  const char *bad_password;
  const char *mismatch;
  const char *too_many;
  const char *refused;
  const char *failed;
  // The name of the other language, in that language, as the text of the link to its page.
  const char *other_language;
};

// The numbers 2, 32 and 6 repeat the limits in AccountStore and in the form's maxlength and
// minlength; a new limit has to be changed in all those places and in the Welsh table.
constexpr Texts english{
    "en",
    "Join Pib",
    "Make your Pib account",
    "Ask a grown-up to help you. Then sign in on the Pib app with your name "
    "and password.",
    "User name",
    "2 to 32 letters or numbers",
    "Password",
    "At least 6 letters or numbers",
    "Password again",
    "Make my account",
    "Hooray! Your account is ready. Now sign in on the Pib app as ",
    ".",
    "That name can’t be used. Use 2 to 32 letters or numbers.",
    "Someone already has that name. Try another one!",
    "The password needs at least 6 letters or numbers.",
    "The two passwords are not the same. Try again!",
    "Lots of new accounts from here just now. Try again later.",
    "Please use this page to make your account.",
    "Oh no! Something went wrong. Try again later.",
    "Cymraeg",
};

// The accented letters rely on the source being UTF-8, which is also the charset that page
// declares.
constexpr Texts welsh{
    "cy",
    "Ymuno â Pib",
    "Creu dy gyfrif Pib",
    "Gofynna i oedolyn dy helpu di. Yna logia mewn yn ap Pib gyda dy enw a "
    "dy gyfrinair.",
    "Enw defnyddiwr",
    "Rhwng 2 a 32 llythyren neu rif",
    "Cyfrinair",
    "O leiaf 6 llythyren neu rif",
    "Cyfrinair eto",
    "Creu fy nghyfrif",
    "Hwrê! Mae dy gyfrif yn barod. Nawr logia mewn yn ap Pib fel ",
    ".",
    "Does dim modd defnyddio’r enw yna. Defnyddia rhwng 2 a 32 llythyren "
    "neu rif.",
    "Mae gan rywun yr enw yna’n barod. Rho gynnig ar un arall!",
    "Mae angen o leiaf 6 llythyren neu rif yn y cyfrinair.",
    "Dydy’r ddau gyfrinair ddim yr un fath. Tria eto!",
    "Llawer o gyfrifon newydd o fan hyn ar hyn o bryd. Tria eto nes ymlaen.",
    "Defnyddia’r dudalen hon i greu dy gyfrif.",
    "O na! Mae rhywbeth o’i le. Tria eto nes ymlaen.",
    "English",
};

// Kept inline because the policy sent with these pages allows no linked stylesheet and no web
// font; the fonts named are used only where the reader has them. Inputs need border-box: with a
// width of 100%, their padding and borders would otherwise add 2 * (14 + 3) = 34 pixels and stick
// out of the card.
constexpr const char *style = R"(
body { margin: 0; min-height: 100vh; display: flex; align-items: center;
  justify-content: center; background: linear-gradient(#bfe8ff, #e9f9d8);
  font-family: Andika, "Comic Sans MS", sans-serif; color: #333333; }
main { background: #ffffff; border-radius: 28px; padding: 28px 32px;
  max-width: 420px; width: calc(100% - 48px); margin: 24px;
  box-shadow: 0 8px 0 #7cc4ec; }
h1 { color: #e2472f; font-size: 2em; margin: 0 0 12px; }
p { font-size: 1.15em; line-height: 1.4; }
label { display: block; font-size: 1.2em; font-weight: bold; margin-top: 16px; }
small { display: block; color: #666666; font-weight: normal; }
input { box-sizing: border-box; width: 100%; font: inherit; font-size: 1.3em;
  padding: 10px 14px; margin-top: 6px; border: 3px solid #7cc4ec;
  border-radius: 16px; }
button { margin-top: 24px; width: 100%; font: inherit; font-size: 1.4em;
  font-weight: bold; padding: 14px; border: 0; border-radius: 20px;
  background: #ffcf33; color: #333333; box-shadow: 0 5px 0 #e0a800; cursor: pointer; }
.notice { background: #fff0ec; border-radius: 16px; padding: 12px 16px; }
.welcome { background: #eaffdf; border-radius: 16px; padding: 12px 16px; }
nav { text-align: right; }
nav a, a { color: #1c6fb0; font-weight: bold; }
)";

// Nothing is escaped here: content arrives as finished markup, so callers must escape whatever a
// visitor typed.
std::string page(const char *lang, const char *title, const std::string &content) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"";
  out += lang;
  out += "\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>";
  out += title;
  out += "</title>\n<style>";
  out += style;
  out += "</style>\n</head>\n<body>\n<main>\n";
  out += content;
  out += "</main>\n</body>\n</html>\n";
  return out;
}

// Null means no notice paragraph. Welcome is among those cases because registration_page has
// already answered it with its own text.
const char *notice_text(const Texts &t, Notice notice) {
  switch (notice) {
  case Notice::BadName:
    return t.bad_name;
  case Notice::Taken:
    return t.taken;
  case Notice::BadPassword:
    return t.bad_password;
  case Notice::Mismatch:
    return t.mismatch;
  case Notice::TooMany:
    return t.too_many;
  case Notice::Refused:
    return t.refused;
  case Notice::Failed:
    return t.failed;
  case Notice::None:
  case Notice::Welcome:
    break;
  }
  return nullptr;
}

} // namespace

// Without a leading slash, as the value serves both for routes, after "/community/", and for
// relative links. The "../../" in registration_page counts on the two folders before the last
// part.
std::string_view registration_path(Language language) {
  return language == Language::Welsh ? "cy/cyfrif/logio-mewn" : "en/cyfrif/logio-mewn";
}

std::string registration_page(Language language, Notice notice,
                              std::string_view name) {
  const Texts &t = language == Language::Welsh ? welsh : english;
  const Language other =
      language == Language::Welsh ? Language::English : Language::Welsh;
  // From /community/en/cyfrif/logio-mewn the two steps up lead to /community/, and the other path
  // then gives /community/cy/cyfrif/logio-mewn. Being relative, the link holds no fixed root.
  std::string content = "<nav><a href=\"../../";
  content += registration_path(other);
  content += "\" lang=\"";
  content += language == Language::Welsh ? "en" : "cy";
  content += "\">";
  content += t.other_language;
  content += "</a></nav>\n<h1>";
  content += t.heading;
  content += "</h1>\n";
  if (notice == Notice::Welcome) {
    content += "<p class=\"welcome\" role=\"status\">";
    content += t.welcome;
    content += "<strong>" + markup_escape(name) + "</strong>";
    content += t.welcome_2;
    content += "</p>\n";
    // Returns before the form, so that reading the welcome does not invite a second registration.
    return page(t.lang, t.title, content);
  }
  content += "<p>";
  content += t.intro;
  content += "</p>\n";
  if (const char *text = notice_text(t, notice)) {
    content += "<p class=\"notice\" role=\"alert\">";
    content += text;
    content += "</p>\n";
  }
  // With no action the form posts to the page's own address, where the POST route of the same
  // language answers.
  content += "<form method=\"post\" autocomplete=\"off\">\n"
             "<label for=\"username\">";
  content += t.name_label;
  content += "<small>";
  content += t.name_hint;
  // maxlength and required only help in the browser; the store judges the name again. Escaping
  // keeps a quote in the name from ending the value attribute.
  content += "</small></label>\n<input id=\"username\" name=\"username\" "
             "maxlength=\"32\" required value=\"" +
             markup_escape(name) + "\">\n<label for=\"password\">";
  content += t.password_label;
  content += "<small>";
  content += t.password_hint;
  // Neither password field gets a value, so both must be typed again after a failed try.
  content += "</small></label>\n<input id=\"password\" name=\"password\" "
             "type=\"password\" minlength=\"6\" required>\n"
             "<label for=\"password2\">";
  content += t.again_label;
  content += "</label>\n<input id=\"password2\" name=\"password2\" "
             "type=\"password\" minlength=\"6\" required>\n<button>";
  content += t.button;
  content += "</button>\n</form>\n";
  return page(t.lang, t.title, content);
}

std::string front_page() {
  std::string content =
      "<h1><span lang=\"cy\">Cymuned Pib</span><br>The Pib community</h1>\n"
      "<p lang=\"cy\"><a href=\"";
  // No "../" here, unlike the registration page: this page is served at the community root itself.
  content += registration_path(Language::Welsh);
  content += "\">Creu cyfrif</a></p>\n<p><a href=\"";
  content += registration_path(Language::English);
  content += "\">Make an account</a></p>\n";
  return page("cy", "Pib", content);
}

} // namespace pib::community
