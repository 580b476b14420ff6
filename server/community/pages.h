#pragma once

#include <string>
#include <string_view>

namespace pib::community {

enum class Language { English, Welsh };

// What the registration page says under its form.
enum class Notice {
  None,
  Welcome,     // the account was made
  BadName,     // the name breaks AccountStore::is_valid_name
  Taken,       // someone has that name
  BadPassword, // too short (or long)
  Mismatch,    // the two passwords differ
  TooMany,     // too many new accounts from this address
  Refused,     // posted from another site
  Failed,      // the store failed
};

// The registration page in `language`, its form holding `name` (never a
// password). After Welcome it greets `name` and shows no form.
std::string registration_page(Language language, Notice notice,
                              std::string_view name);

// The community site's front page, in both languages.
std::string front_page();

// Where each language's registration page lives under the community root.
std::string_view registration_path(Language language);

} // namespace pib::community
