/*
 * Holds the studio's texts in English and Welsh as one macro list and hands them out by key. The
 * list is expanded twice: here into the enumerators of W, and in words.cpp into a table of text
 * pairs, so a key's number is also its place in the table. A page names a text by its key; say()
 * looks it up for a Lang, and fill() does the same and then puts values into its marks. There is
 * no changing state and no order of calls to keep: the table is constexpr, and the language is
 * passed with each call.
 */
#pragma once

#include <string>
#include <string_view>

namespace pib::studio {

// Says which half of an entry is shown. code() and say() both compare with Cy and take English for
// whatever else they get, so a third enumerator would compile and yet give "en" and the English
// texts. A further language therefore needs a new text in every entry of the list, one more
// parameter in the macros that expand it, a new member in Pair and a new case in both functions.
// The use page also has fixed columns and legend keys for these two, and counts hits in any other
// language with those that name none.
enum class Lang { En, Cy };

// The path segment of a language ("en", "cy").
std::string_view code(Lang lang);

// Every text the studio shows, in both languages: X(key, English, Welsh).
// A "%1" stands for a value filled in by fill().
#define PIB_STUDIO_WORDS(X)                                                              \
  X(studio, "Pib Studio", "Stiwdio Pib")                                                 \
  X(other_language, "Cymraeg", "English")                                                \
  X(language_name_en, "English", "Saesneg")                                              \
  X(language_name_cy, "Welsh", "Cymraeg")                                                \
  X(skip_to_main, "Skip to the main content", "Neidio i’r prif gynnwys")                 \
  X(main_menu, "Studio pages", "Tudalennau’r stiwdio")                                   \
  X(nav_content, "Content", "Cynnwys")                                                   \
  X(nav_use, "Use", "Defnydd")                                                           \
  X(nav_accounts, "Accounts", "Cyfrifon")                                                \
  X(signed_in_as, "Signed in as %1", "Wedi mewngofnodi fel %1")                          \
  X(sign_in, "Sign in", "Mewngofnodi")                                                   \
  X(sign_out, "Sign out", "Allgofnodi")                                                  \
  X(sign_in_intro, "For the people who run Pib’s content.",                              \
    "I’r bobl sy’n rhedeg cynnwys Pib.")                                                 \
  X(name, "Name", "Enw")                                                                 \
  X(password, "Password", "Cyfrinair")                                                   \
  X(wrong_password, "Wrong name or password.", "Enw neu gyfrinair anghywir.")            \
  X(too_many_tries, "Too many tries. Please wait %1 minutes and try again.",            \
    "Gormod o gynigion. Arhoswch %1 munud a rhowch gynnig arall arni.")                  \
  X(busy, "The server is busy. Please try again in a moment.",                          \
    "Mae’r gweinydd yn brysur. Rhowch gynnig arall arni mewn munud.")                    \
  X(session_ended, "Your session has ended. Please sign in again.",                     \
    "Mae’ch sesiwn wedi dod i ben. Mewngofnodwch eto, os gwelwch yn dda.")               \
  X(refused_form, "This form was refused: it did not come from this studio page. "      \
    "Please try again.",                                                                 \
    "Gwrthodwyd y ffurflen hon: ni ddaeth o’r dudalen stiwdio hon. "                     \
    "Rhowch gynnig arall arni.")                                                         \
  X(not_found, "There is no such page in the studio.",                                   \
    "Does dim tudalen o’r fath yn y stiwdio.")                                           \
  X(failed, "Something went wrong on the server: %1", "Aeth rhywbeth o’i le ar y gweinydd: %1") \
  X(content_title, "Content", "Cynnwys")                                                 \
  X(live_generation, "Live now: generation %1", "Yn fyw nawr: cyhoeddiad %1")            \
  X(no_live, "Nothing has been published yet.", "Does dim wedi’i gyhoeddi eto.")         \
  X(no_root, "This server serves no published content root.",                           \
    "Nid yw’r gweinydd hwn yn gweini cyfeiriadur cynnwys wedi’i gyhoeddi.")              \
  X(generations, "Generations", "Cyhoeddiadau")                                          \
  X(generation_n, "Generation %1", "Cyhoeddiad %1")                                      \
  X(live_badge, "live", "yn fyw")                                                        \
  X(when, "When", "Pryd")                                                                \
  X(by_whom, "By whom", "Gan bwy")                                                       \
  X(what_changed, "What changed", "Beth newidiodd")                                      \
  X(unknown_person, "not recorded", "heb ei gofnodi")                                    \
  X(kind_publish, "published from %1", "cyhoeddwyd o %1")                                \
  X(kind_rollback, "a rollback to the content of generation %1",                        \
    "mynd yn ôl at gynnwys cyhoeddiad %1")                                               \
  X(timestamp_change, "%1: version %2 → %3", "%1: fersiwn %2 → %3")                      \
  X(file_added, "%1: added", "%1: ychwanegwyd")                                          \
  X(file_changed, "%1: changed", "%1: newidiwyd")                                        \
  X(file_removed, "%1: removed", "%1: tynnwyd")                                          \
  X(nothing_changed, "nothing", "dim byd")                                               \
  X(more_files, "and %1 more files", "a %1 ffeil arall")                                 \
  X(preview, "Preview", "Rhagolwg")                                                      \
  X(preview_of, "Preview of generation %1", "Rhagolwg o gyhoeddiad %1")                  \
  X(preview_sources, "Preview of the sources", "Rhagolwg o’r ffynonellau")              \
  X(sources, "Sources", "Ffynonellau")                                                   \
  X(no_sources, "No source folders are set for the studio (--studio-source).",          \
    "Does dim ffolderi ffynhonnell wedi’u gosod i’r stiwdio (--studio-source).")         \
  X(check, "Check the sources", "Gwirio’r ffynonellau")                                  \
  X(check_report, "Check of the sources", "Gwiriad o’r ffynonellau")                     \
  X(no_faults, "No faults: the sources can be published.",                              \
    "Dim gwallau: mae modd cyhoeddi’r ffynonellau.")                                     \
  X(fault_count, "Faults: %1", "Gwallau: %1")                                            \
  X(file_line, "%1, line %2", "%1, llinell %2")                                          \
  X(publish, "Publish the sources", "Cyhoeddi’r ffynonellau")                            \
  X(publish_confirm, "Publish the sources now? Devices take the new content at their next start.", \
    "Cyhoeddi’r ffynonellau nawr? Bydd dyfeisiau’n cael y cynnwys newydd y tro nesaf y byddan nhw’n cychwyn.") \
  X(publish_yes, "Yes, publish", "Ie, cyhoeddi")                                         \
  X(rollback, "Roll back", "Mynd yn ôl")                                                 \
  X(rollback_confirm, "Make the content that was live before generation %1 live again?", \
    "Gwneud y cynnwys a oedd yn fyw cyn cyhoeddiad %1 yn fyw eto?")                      \
  X(rollback_yes, "Yes, roll back", "Ie, mynd yn ôl")                                    \
  X(cancel, "Cancel", "Canslo")                                                          \
  X(done_publish, "Generation %1 is live.", "Mae cyhoeddiad %1 yn fyw.")                 \
  X(tool_said, "The content tool says:", "Mae’r offeryn cynnwys yn dweud:")              \
  X(tool_failed, "The content tool could not finish.", "Methodd yr offeryn cynnwys â gorffen.") \
  X(back_to_content, "Back to the content", "Yn ôl i’r cynnwys")                         \
  X(file_title, "File %1", "Ffeil %1")                                                   \
  X(line_n, "Line %1", "Llinell %1")                                                     \
  X(catalogue, "Catalogue", "Catalog")                                                   \
  X(version, "version %1", "fersiwn %1")                                                 \
  X(structures_same, "Both languages have the same structure.",                         \
    "Mae gan y ddwy iaith yr un strwythur.")                                             \
  X(structures_differ, "The two languages differ in structure:",                        \
    "Mae strwythur y ddwy iaith yn wahanol:")                                            \
  X(missing_pair, "missing", "ar goll")                                                  \
  X(shipped, "In the app", "Yn yr ap")                                                   \
  X(streamed, "Streamed", "Wedi’i ffrydio")                                              \
  X(entry_n, "Entry %1", "Cofnod %1")                                                    \
  X(use_title, "Use", "Defnydd")                                                         \
  X(views_per_day, "Views per day", "Golygon y dydd")                                    \
  X(first_day, "First day", "Diwrnod cyntaf")                                            \
  X(last_day, "Last day", "Diwrnod olaf")                                                \
  X(show, "Show", "Dangos")                                                              \
  X(download_csv, "Download as CSV", "Llwytho i lawr fel CSV")                           \
  X(kind_song, "Songs", "Caneuon")                                                       \
  X(kind_game, "Games", "Gemau")                                                         \
  X(kind_story, "Stories", "Straeon")                                                    \
  X(kind_promo, "Promos", "Hyrwyddiadau")                                                \
  X(by_language, "By language", "Yn ôl iaith")                                           \
  X(total, "Total", "Cyfanswm")                                                          \
  X(item, "Item", "Eitem")                                                               \
  X(day, "Day", "Diwrnod")                                                               \
  X(views, "Views", "Golygon")                                                           \
  X(no_views, "No views in these days.", "Dim golygon yn ystod y dyddiau hyn.")          \
  X(chart_label, "%1: views per day from %2 to %3", "%1: golygon y dydd o %2 hyd at %3") \
  X(bad_range, "The days were not understood; showing the last 14 days.",               \
    "Ni chafodd y dyddiau eu deall; dyma’r 14 diwrnod diwethaf.")                        \
  X(mail_queue, "Mail queue", "Ciw e-bost")                                              \
  X(waiting, "Waiting", "Yn aros")                                                       \
  X(oldest_waiting, "Oldest waiting", "Yr hynaf sy’n aros")                              \
  X(failures, "Failures", "Methiannau")                                                  \
  X(none, "none", "dim")                                                                 \
  X(minutes_ago, "%1 minutes ago", "%1 munud yn ôl")                                     \
  X(uploads_waiting, "Photos waiting to be sent", "Lluniau’n aros i’w hanfon")           \
  X(accounts_title, "Accounts", "Cyfrifon")                                              \
  X(community_users, "Community users", "Defnyddwyr y gymuned")                          \
  X(staff, "Staff", "Staff")                                                             \
  X(no_users, "No users yet.", "Dim defnyddwyr eto.")                                    \
  X(add_user, "Add a user", "Ychwanegu defnyddiwr")                                      \
  X(password_again, "Password again", "Cyfrinair eto")                                   \
  X(add, "Add", "Ychwanegu")                                                             \
  X(remove, "Remove", "Tynnu")                                                           \
  X(remove_named, "Remove %1", "Tynnu %1")                                               \
  X(remove_confirm, "Remove the user %1? This cannot be undone.",                        \
    "Tynnu’r defnyddiwr %1? Does dim modd dadwneud hyn.")                                \
  X(remove_yes, "Yes, remove", "Ie, tynnu")                                              \
  X(reset_password, "New password", "Cyfrinair newydd")                                  \
  X(reset_named, "New password for %1", "Cyfrinair newydd i %1")                         \
  X(set_password, "Set the password", "Gosod y cyfrinair")                               \
  X(user_added, "The user %1 was added.", "Ychwanegwyd y defnyddiwr %1.")                \
  X(user_removed, "The user %1 was removed.", "Tynnwyd y defnyddiwr %1.")                \
  X(password_set, "The password of %1 was changed.", "Newidiwyd cyfrinair %1.")          \
  X(user_exists, "There is an account with that name already.",                          \
    "Mae cyfrif â’r enw hwnnw’n bod yn barod.")                                           \
  X(user_missing, "There is no such user.", "Does dim defnyddiwr o’r fath.")             \
  X(bad_name, "A name has 2 to 32 letters or digits, and inside it spaces, dots, "       \
    "hyphens, underscores or apostrophes.",                                              \
    "Mae gan enw rhwng 2 a 32 o lythrennau neu ddigidau, a thu mewn iddo fylchau, "      \
    "atalnodau llawn, cysylltnodau, tanlinellau neu gollnodau.")                         \
  X(bad_password, "A password has 6 to 1024 characters.",                                \
    "Mae gan gyfrinair rhwng 6 a 1024 o nodau.")                                         \
  X(mismatch, "The two passwords differ.", "Mae’r ddau gyfrinair yn wahanol.")          \
  X(staff_note, "Staff are added and removed on the server: --add-staff NAME.",         \
    "Mae staff yn cael eu hychwanegu a’u tynnu ar y gweinydd: --add-staff ENW.")

// Names each text of the list. No enumerator has a value written out, so they count from 0 in list
// order: studio is 0, other_language 1, language_name_en 2. say() uses that number as the index
// into words[], which is filled from the same list, so entries may be added or moved as long as it
// is done in the list. An enumerator written here by hand would shift those after it or point past
// the end of the table. The numbers change when the list does, so do not store them or send them
// out.
enum class W {
// Keeps the key and drops both texts; the comma left after the last key is allowed in an enum. A
// key must be a valid identifier and occur once, as a second entry with the same key does not
// compile. W is scoped, so its keys can share names with other things: W::remove does not clash
// with the C library's remove(), nor W::first_day with a local variable first_day. Different keys
// may have equal texts: nav_content and content_title both say "Content", and either can be
// reworded alone.
#define PIB_STUDIO_KEY(key, en, cy) key,
  // Each entry becomes one enumerator: X(sign_out, "Sign out", "Allgofnodi") gives sign_out here
  // and the pair of its two texts in words.cpp. An entry passes exactly three arguments. Commas
  // inside quotes do not separate them, so "Yes, publish" is one argument, and so is a text split
  // into several literals side by side, as in bad_name. In the list every line but the last ends
  // in a backslash; a // comment there would swallow the entries after it, because lines are
  // joined before comments are taken out.
  PIB_STUDIO_WORDS(PIB_STUDIO_KEY)
#undef PIB_STUDIO_KEY
};

// Gives the text as it stands in the list. The view points at a string literal, so it stays valid
// for the whole run and the caller has nothing to free. Marks are not filled: minutes_ago in
// English comes back as "%1 minutes ago", so a text with marks goes through fill(). The word must
// be an enumerator of W, as it is used as an index. use_page() adds most texts to its HTML without
// calling esc(), so keep "<", "&" and straight double quotes out of the entries; apostrophes are
// written as ’.
std::string_view say(Lang lang, W word);
// say() with "%1", "%2", "%3" replaced by the values, as given (escape
// them first for HTML).
std::string fill(Lang lang, W word, std::string_view a, std::string_view b = {},
                 std::string_view c = {});

} // namespace pib::studio
