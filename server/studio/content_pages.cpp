// The content pages: what the content tool tells of the served root, its
// check of the source folders, publish and rollback, and the preview.

#include "static_files.h"
#include "studio/content_tool.h"
#include "studio/pages.h"
#include "studio/studio_site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace pib::studio {

namespace {

constexpr auto quick_limit = std::chrono::seconds(60);
// A check or a publication probes every new song: it may take a while.
constexpr auto long_limit = std::chrono::seconds(300);
// These two limits go to read_small, which holds a whole file in memory; a larger file is treated
// as not found.
constexpr std::size_t max_shown_file = 4 * 1024 * 1024;
constexpr std::size_t max_picture = 8 * 1024 * 1024;
constexpr std::size_t changes_shown = 30;

// One published state as the tool's history tells it, filled record by record in read_history.
// Numbers stay 0 and texts empty when their record is absent.
struct Generation {
  int number = 0;
  std::string published, kind, by, base_url;
  int content_of = 0, previous = 0;
  std::vector<std::string> sources;
  std::vector<Record> stamps; // relative, from, to
  // The word says what happened to the file (added, changed or removed) and is used as the phrase
  // when the entry is shown.
  std::vector<std::pair<W, std::string>> files;
};

// `error` is filled only when `ok` is false. In that case `live` stays 0 and the list stays empty,
// so the pages can go on without further checks. A `live` of 0 with `ok` true means that nothing
// is live.
struct History {
  bool ok = false;
  int live = 0;
  std::vector<Generation> generations; // newest first
  std::string error;
};

// The whole text must be a number: "12" gives 12, while "12a", an empty text and a value too large
// for int all give 0. Since 0 thus stands for "none", callers that take a number from the request
// also compare its printed form with the text.
int number(std::string_view text) {
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() ? value : 0;
}

// Turns a failed run into text for the page. A run that broke off is named first; the tool's own
// error output is used only when it ran to its end.
std::string tool_problem(const ToolRun &run) {
  if (!run.started)
    return "the content tool could not be started";
  if (run.timed_out)
    return "the content tool took too long";
  if (run.too_much)
    return "the content tool said too much";
  return run.err;
}

// Runs the tool's "history" and folds its flat records into generations. A "generation" record
// opens an entry, and the records after it belong to that entry until the next one opens.
History read_history(const std::string &tool, const fs::path &root) {
  History history;
  const ToolRun run = run_tool(tool, {"history", root.string()}, quick_limit);
  if (!run.ok()) {
    history.error = tool_problem(run);
    return history;
  }
  history.ok = true;
  for (Record &r : parse_records(run.out)) {
    const std::string &key = r[0];
    if (key == "live" && r.size() > 1) {
      history.live = number(r[1]);
      continue;
    }
    if (key == "generation" && r.size() > 1) {
      // Inserting at the front reverses the tool's order, and it keeps the entry being filled at
      // front(), which the code below relies on.
      history.generations.insert(history.generations.begin(), Generation{});
      history.generations.front().number = number(r[1]);
      continue;
    }
    // Detail records need an open generation and at least one value; others are passed over, as
    // are keys not known below.
    if (history.generations.empty() || r.size() < 2)
      continue;
    Generation &g = history.generations.front();
    if (key == "published")
      g.published = r[1];
    else if (key == "kind")
      g.kind = r[1];
    else if (key == "by")
      g.by = r[1];
    else if (key == "base-url")
      g.base_url = r[1];
    else if (key == "content-of")
      g.content_of = number(r[1]);
    else if (key == "previous")
      g.previous = number(r[1]);
    else if (key == "source")
      g.sources.push_back(r[1]);
    else if (key == "timestamp" && r.size() == 4)
      g.stamps.push_back({r[1], r[2], r[3]});
    else if (key == "added")
      g.files.emplace_back(W::file_added, r[1]);
    else if (key == "changed")
      g.files.emplace_back(W::file_changed, r[1]);
    else if (key == "removed")
      g.files.emplace_back(W::file_removed, r[1]);
  }
  return history;
}

std::string notice(std::string_view text, bool alert = false) {
  return std::string("<p class=\"notice\"") + (alert ? " role=\"alert\"" : "") + ">" +
         std::string(text) + "</p>\n";
}

// "2024-05-01T09:30:00Z" as "2024-05-01 09:30 UTC".
std::string shown_time(const std::string &iso) {
  // The two cuts below need 16 characters with the T at index 10. A text of another form,
  // including an empty one, is shown as it came.
  if (iso.size() < 16 || iso[10] != 'T')
    return iso;
  return iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC";
}

std::string generation_html(const Context &ctx, const Generation &g, bool live) {
  std::string out = "<article class=\"generation" + std::string(live ? " live" : "") + "\">\n<h3>" +
                    ctx.fill(W::generation_n, std::to_string(g.number));
  if (live)
    out += " <span class=\"badge\">" + std::string(ctx.say(W::live_badge)) + "</span>";
  out += "</h3>\n<dl>\n<dt>" + std::string(ctx.say(W::when)) + "</dt><dd>" + esc(shown_time(g.published)) +
         "</dd>\n<dt>" + std::string(ctx.say(W::by_whom)) + "</dt><dd>" +
         (g.by.empty() ? std::string(ctx.say(W::unknown_person)) : esc(g.by)) + "</dd>\n<dt>" +
         std::string(ctx.say(W::what_changed)) + "</dt><dd>";
  std::string sources;
  for (const std::string &s : g.sources)
    sources += (sources.empty() ? "" : ", ") + s;
  out += g.kind == "rollback" ? ctx.fill(W::kind_rollback, std::to_string(g.content_of))
                              : ctx.fill(W::kind_publish, sources);
  // A file whose timestamp changed is listed with its old and new value, so its path is remembered
  // here and the plain file list skips it; otherwise it would appear twice.
  std::set<std::string> stamped;
  std::string items;
  for (const Record &s : g.stamps) {
    stamped.insert(s[0]);
    // A former value of "-1" is shown as a dash.
    items += "<li>" + ctx.fill(W::timestamp_change, s[0], s[1] == "-1" ? "–" : s[1], s[2]) + "</li>";
  }
  std::size_t shown = 0, more = 0;
  for (const auto &[word, file] : g.files) {
    if (stamped.count(file))
      continue;
    // Only the first 30 plain entries are written out and the rest are counted: 35 files give 30
    // items and "more" with 5. Timestamp changes stand outside this limit and are listed in full.
    if (shown++ < changes_shown)
      items += "<li>" + ctx.fill(word, file) + "</li>";
    else
      ++more;
  }
  if (more)
    items += "<li>" + ctx.fill(W::more_files, std::to_string(more)) + "</li>";
  out += items.empty() ? " — " + std::string(ctx.say(W::nothing_changed)) : "<ul>" + items + "</ul>";
  out += "</dd>\n</dl>\n<p><a href=\"" + ctx.link("content/preview?generation=" + std::to_string(g.number)) +
         "\">" + ctx.fill(W::preview_of, std::to_string(g.number)) + "</a></p>\n</article>\n";
  return out;
}

// The second step of publish and rollback. Their buttons on the content page post without
// "confirm", which brings up this form; it posts to the same action with confirm=yes, and only
// then does the tool run.
std::string confirm_form(const Context &ctx, std::string_view action, std::string_view question,
                         W yes) {
  return "<form class=\"card confirm\" method=\"post\" action=\"" + ctx.link(action) + "\">" +
         token_field(ctx) + "<input type=\"hidden\" name=\"confirm\" value=\"yes\"><p>" +
         std::string(question) + "</p><p><button type=\"submit\" class=\"danger\">" +
         std::string(ctx.say(yes)) + "</button> <a class=\"button\" href=\"" + ctx.link("content") +
         "\">" + std::string(ctx.say(W::cancel)) + "</a></p></form>\n";
}

// A relative path of plain segments, as the content tool's records name files.
std::optional<std::string> plain_relative(std::string_view relative) {
  // The slash is put in front because the check works on URL paths. An empty text or one over 1024
  // bytes is refused before that, and callers must treat an empty result as not found.
  if (relative.empty() || relative.size() > 1024)
    return std::nullopt;
  return sanitize_url_path("/" + std::string(relative));
}

// The whole file, when it is a regular file of at most `max` bytes.
std::optional<std::string> read_small(const fs::path &path, std::size_t max) {
  // O_NOFOLLOW refuses a path whose last part is a symbolic link. O_CLOEXEC keeps the descriptor
  // from passing to a program started meanwhile, such as the content tool.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  // The type and size are asked of the open descriptor, not of the path, so they belong to the
  // very file that is read. The size is checked before the buffer is made, which bounds the memory
  // used.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= max) {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    // read may return fewer bytes than asked for, hence the loop. If the file shrinks meanwhile,
    // the count falls short and nothing is returned rather than a part of it.
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0)
        break;
      got += static_cast<std::size_t>(n);
    }
    if (got == bytes.size())
      out = std::move(bytes);
  }
  ::close(fd);
  return out;
}

std::string query_value(const Request &req, const std::string &name) { return req.get_param_value(name); }

} // namespace

// Builds the page from a fresh run of the tool's history. A failed run adds an alert, but the
// source folders and their actions are still offered, since they do not depend on the history.
void StudioSite::content_page(Context &ctx, Response &res) {
  std::string body;
  if (content_root_.empty()) {
    body += notice(ctx.say(W::no_root));
  } else {
    const History history = read_history(options_.content_tool, content_root_);
    if (!history.ok) {
      body += notice(ctx.fill(W::failed, history.error), true);
    } else if (history.live == 0) {
      body += notice(ctx.say(W::no_live));
    } else {
      body += "<p class=\"lead\">" + ctx.fill(W::live_generation, std::to_string(history.live)) + "</p>\n";
    }
    body += "<section aria-labelledby=\"act\"><h2 id=\"act\">" + std::string(ctx.say(W::sources)) + "</h2>\n";
    if (sources_.empty()) {
      body += notice(ctx.say(W::no_sources));
    } else {
      body += "<ul class=\"paths\">";
      for (const fs::path &s : sources_)
        body += "<li><code>" + esc(s.string()) + "</code></li>";
      body += "</ul>\n<p class=\"actions\"><a class=\"button\" href=\"" + ctx.link("content/check") + "\">" +
              std::string(ctx.say(W::check)) + "</a> <a class=\"button\" href=\"" +
              ctx.link("content/preview?generation=sources") + "\">" + std::string(ctx.say(W::preview_sources)) +
              "</a></p>\n<form method=\"post\" action=\"" + ctx.link("content/publish") + "\">" + token_field(ctx) +
              "<button type=\"submit\">" + std::string(ctx.say(W::publish)) + "</button></form>\n";
    }
    // Rollback is offered only while something is live; after a failed history run the number is
    // 0, so the button is left out then too.
    if (history.live != 0)
      body += "<form method=\"post\" action=\"" + ctx.link("content/rollback") + "\">" + token_field(ctx) +
              "<button type=\"submit\">" + std::string(ctx.say(W::rollback)) + "</button></form>\n";
    body += "</section>\n";
    if (!history.generations.empty()) {
      body += "<section aria-labelledby=\"gens\"><h2 id=\"gens\">" + std::string(ctx.say(W::generations)) + "</h2>\n";
      for (const Generation &g : history.generations)
        body += generation_html(ctx, g, g.number == history.live);
      body += "</section>\n";
    }
  }
  send_page(res, 200, page_html(ctx, ctx.say(W::content_title), "content", body, "content"));
}

// Runs the tool's "validate" over the source folders in their configured order and lists the
// faults it records. The run happens within the request and may last up to long_limit.
void StudioSite::check_page(Context &ctx, Response &res) {
  std::string body;
  if (sources_.empty()) {
    body = notice(ctx.say(W::no_sources));
  } else {
    std::vector<std::string> args{"validate"};
    for (const fs::path &s : sources_)
      args.push_back(s.string());
    if (!options_.publish_url.empty())
      args.push_back("--base-url=" + options_.publish_url);
    args.push_back("--records");
    const ToolRun run = run_tool(options_.content_tool, args, long_limit);
    // Statuses 0 and 1 both count as a finished check whose records are read. Any other status, or
    // a run that broke off, is shown as a failure instead of as a report without faults.
    if (!run.started || run.timed_out || run.too_much || (run.status != 0 && run.status != 1)) {
      body = notice(ctx.fill(W::failed, tool_problem(run)), true);
    } else {
      std::string items;
      std::size_t faults = 0;
      for (const Record &r : parse_records(run.out)) {
        // A fault record has exactly four parts: the word, the file, the line and the message.
        // Other records are ignored and not counted.
        if (r.size() != 4 || r[0] != "fault")
          continue;
        ++faults;
        // Link the fault to its line when the file is in one of the sources.
        std::string where = ctx.fill(W::file_line, r[1], r[2]);
        for (std::size_t i = 0; i < sources_.size(); ++i) {
          // The added slash makes the match end at a whole folder name: the source "/a/songs" must
          // not claim "/a/songs-old/x". The first source that matches is linked, by its index in
          // sources_, and file_page looks it up by that same index. A fault outside the sources
          // stays plain text.
          const std::string folder = sources_[i].string() + "/";
          if (r[1].starts_with(folder)) {
            where = "<a href=\"" +
                    esc(ctx.link("content/file?source=" + std::to_string(i) + "&path=" +
                                 r[1].substr(folder.size()) + "#L" + r[2])) +
                    "\">" + where + "</a>";
            break;
          }
        }
        items += "<li>" + where + ": " + esc(r[3]) + "</li>\n";
      }
      body = faults == 0 ? notice(ctx.say(W::no_faults))
                         : "<p class=\"lead\">" + ctx.fill(W::fault_count, std::to_string(faults)) +
                               "</p>\n<ol class=\"faults\">\n" + items + "</ol>\n";
    }
  }
  body += "<p><a href=\"" + ctx.link("content") + "\">" + std::string(ctx.say(W::back_to_content)) + "</a></p>";
  send_page(res, 200, page_html(ctx, ctx.say(W::check_report), "content", body, "content/check"));
}

// Shows one source file with an id on each row, "L1", "L2" and so on, which are the targets of the
// links in the check report. A bad index, a refused path, an unreadable or too large file and
// content that is not text all give the same 404.
void StudioSite::file_page(Context &ctx, const Request &req, Response &res) {
  const int index = number(query_value(req, "source"));
  const std::string source_text = query_value(req, "source");
  const std::optional<std::string> relative = plain_relative(query_value(req, "path"));
  std::optional<fs::path> file;
  // Printing the index back and comparing it tells a real 0 from the 0 that number() gives for a
  // bad text: "abc" and "01" fail here. "-1" passes that comparison, but cast to an unsigned size
  // it becomes huge and fails the range test.
  if (relative && !source_text.empty() && std::to_string(index) == source_text &&
      static_cast<std::size_t>(index) < sources_.size())
    file = resolve_content_file(sources_[static_cast<std::size_t>(index)], "/" + *relative);
  std::optional<std::string> text;
  if (file)
    text = read_small(*file, max_shown_file);
  if (!text || !is_multiline_text(*text)) {
    send_page(res, 404, page_html(ctx, ctx.say(W::studio), "content",
                                  "<p>" + std::string(ctx.say(W::not_found)) + "</p>", "content"));
    return;
  }
  std::string body = "<ol class=\"source\">\n";
  std::size_t line = 1, start = 0;
  while (start <= text->size()) {
    const std::size_t end = std::min(text->find('\n', start), text->size());
    // A final newline must not add an empty row: "a\nb\n" gives two rows, and the third turn stops
    // here. The test on `line` lets an empty file still show one empty row.
    if (end == text->size() && start == end && line > 1)
      break;
    body += "<li id=\"L" + std::to_string(line) + "\"><code>" + esc(std::string_view(*text).substr(start, end - start)) +
            "</code></li>\n";
    ++line;
    // For the last piece `end` is the text's size, so `start` passes it and the loop ends.
    start = end + 1;
  }
  body += "</ol>\n<p><a href=\"" + ctx.link("content/check") + "\">" + std::string(ctx.say(W::check_report)) + "</a></p>";
  const std::string title = studio::fill(ctx.lang, W::file_title, *relative);
  send_page(res, 200, page_html(ctx, title, "content", body, "content/file?" + ctx.query));
}

// Runs the tool's "preview" on the source folders or on one published generation and sets the
// English and Welsh catalogues of each pair side by side. The records are first sorted into maps
// by catalogue and only then drawn, so a pair may be named before or after its rows.
void StudioSite::preview_page(Context &ctx, const Request &req, Response &res) {
  const std::string which = query_value(req, "generation");
  std::vector<std::string> args{"preview"};
  std::string title, picture_from;
  if (which == "sources" && !sources_.empty()) {
    for (const fs::path &s : sources_)
      args.push_back(s.string());
    title = ctx.say(W::preview_sources);
  } else if (const int n = number(which); n > 0 && std::to_string(n) == which && !content_root_.empty() &&
                                          fs::is_directory(content_root_ / "generations" / which)) {
    args.push_back((content_root_ / "generations" / which).string());
    title = studio::fill(ctx.lang, W::preview_of, which);
  } else {
    send_page(res, 404, page_html(ctx, ctx.say(W::studio), "content",
                                  "<p>" + std::string(ctx.say(W::not_found)) + "</p>", "content"));
    return;
  }
  const ToolRun run = run_tool(options_.content_tool, args, quick_limit);
  if (!run.ok()) {
    send_page(res, 500, page_html(ctx, title, "content", notice(ctx.fill(W::failed, tool_problem(run)), true),
                                  "content/preview?" + ctx.query));
    return;
  }
  // One table row of one catalogue. `label` comes from the row's "name=" part and stays empty
  // without one; the four parts of each field are read by position in `cell`.
  struct Row {
    std::string element, label;
    std::vector<Record> fields; // element, kind, value, relative
  };
  std::map<std::string, std::vector<Row>> rows;      // by catalogue
  std::map<std::string, std::string> versions;        // by catalogue
  std::map<std::string, std::vector<Record>> differences; // by English catalogue
  std::vector<std::pair<std::string, std::string>> pairs;
  for (Record &r : parse_records(run.out)) {
    if (r[0] == "catalogue" && r.size() >= 3) {
      versions[r[1]] = r[2];
    } else if (r[0] == "row" && r.size() >= 5) {
      Row row{r[3], {}, {}};
      // The optional parts start at index 5, so the loop does nothing for a record of exactly
      // five. If several begin with "name=", the last one counts.
      for (std::size_t i = 5; i < r.size(); ++i)
        if (r[i].starts_with("name="))
          row.label = r[i].substr(5);
      rows[r[1]].push_back(std::move(row));
    } else if (r[0] == "field" && r.size() >= 7 && !rows[r[1]].empty()) {
      rows[r[1]].back().fields.push_back({r[3], r[4], r[5], r[6]});
    } else if (r[0] == "pair" && r.size() >= 4) {
      pairs.emplace_back(r[1], r[2]);
    } else if (r[0] == "difference" && r.size() >= 6) {
      differences[r[1]].push_back({r[3], r[4], r[5]});
    }
  }
  // Draws one side of a row. A null row means this catalogue has no partner for the other's row,
  // and the cell says so. The result starts with "<td" in both cases, which the Welsh column below
  // relies on.
  auto cell = [&](const Row *row) {
    if (!row)
      return "<td class=\"missing\">" + std::string(ctx.say(W::missing_pair)) + "</td>";
    std::string out = "<td>";
    if (!row->label.empty())
      out += "<p class=\"group\">" + esc(row->label) + "</p>";
    out += "<dl>";
    for (const Record &f : row->fields) {
      out += "<dt>" + esc(f[0]) + "</dt><dd>";
      if (f[1] == "picture" && !f[3].empty())
        out += "<img src=\"" + esc(ctx.link("content/picture?generation=" + which + "&path=" + f[3])) +
               "\" alt=\"" + esc(f[3]) + "\" loading=\"lazy\"><br>";
      if (f[1] == "shipped" || f[1] == "streamed")
        out += "<span class=\"tag " + f[1] + "\">" + std::string(ctx.say(f[1] == "shipped" ? W::shipped : W::streamed)) +
               "</span> ";
      out += "<span class=\"value\">" + esc(f[2]) + "</span></dd>";
    }
    return out + "</dl></td>";
  };
  std::string body;
  for (const auto &[en, cy] : pairs) {
    body += "<section class=\"pair\"><h2>" + esc(en) + " · " + esc(cy) + "</h2>\n<p class=\"versions\">" +
            esc(en) + ": " + ctx.fill(W::version, versions[en]) + " · " + esc(cy) + ": " +
            ctx.fill(W::version, versions[cy]) + "</p>\n";
    if (differences[en].empty()) {
      body += "<p class=\"same\">" + std::string(ctx.say(W::structures_same)) + "</p>\n";
    } else {
      body += "<div class=\"differs\" role=\"note\"><p>" + std::string(ctx.say(W::structures_differ)) + "</p><ul>";
      for (const Record &d : differences[en])
        body += "<li>" + ctx.fill(W::file_line, d[0], d[1]) + ": " + esc(d[2]) + "</li>";
      body += "</ul></div>\n";
    }
    // Both references stay valid although rows[cy] may insert an entry, because std::map does not
    // move its elements. A catalogue without rows gives an empty list here.
    const std::vector<Row> &a = rows[en], &b = rows[cy];
    body += "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-label=\"" + esc(en) + " · " + esc(cy) +
            "\"><table class=\"side\"><thead><tr><th scope=\"col\">#</th><th scope=\"col\">" +
            std::string(ctx.say(W::language_name_en)) + "</th><th scope=\"col\" lang=\"cy\">" +
            std::string(ctx.say(W::language_name_cy)) + "</th></tr></thead><tbody>\n";
    // Rows are paired by position up to the longer list: with 3 English and 2 Welsh rows, the
    // third line has a missing cell on the Welsh side.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      body += "<tr><th scope=\"row\">" + std::to_string(i + 1) + "</th>" + cell(i < a.size() ? &a[i] : nullptr);
      std::string welsh = cell(i < b.size() ? &b[i] : nullptr);
      // Swaps the opening "<td" for one with a language mark. Three characters are replaced, so it
      // fits a plain cell as well as one with a class.
      body += welsh.replace(0, 3, "<td lang=\"cy\"") + "</tr>\n";
    }
    body += "</tbody></table></div></section>\n";
  }
  send_page(res, 200, page_html(ctx, title, "content", body, "content/preview?" + ctx.query));
}

// Serves the images that the preview links to, with the same `generation` value. Failures get a
// bare 404 without a page, as the answer goes to an img element.
void StudioSite::picture(const Request &req, Response &res) {
  const std::string which = req.get_param_value("generation");
  const std::optional<std::string> relative = plain_relative(req.get_param_value("path"));
  std::optional<fs::path> file;
  if (relative && which == "sources") {
    // For the sources the whole list is handed over; a published generation has a single folder,
    // checked by number as in preview_page.
    file = resolve_content_file(sources_, "/" + *relative);
  } else if (const int n = number(which); relative && n > 0 && std::to_string(n) == which &&
                                          !content_root_.empty()) {
    file = resolve_content_file(content_root_ / "generations" / which, "/" + *relative);
  }
  std::optional<std::string> bytes;
  if (file)
    bytes = read_small(*file, max_picture);
  // JPEG and PNG only, told by their bytes.
  const bool jpeg = bytes && bytes->starts_with("\xff\xd8\xff");
  const bool png = bytes && bytes->starts_with("\x89PNG\r\n\x1a\n");
  studio_headers(res);
  if (!jpeg && !png) {
    res.status = 404;
    return;
  }
  // "private" keeps shared caches from storing the picture; the browser may reuse it for 300
  // seconds.
  res.set_header("Cache-Control", "private, max-age=300");
  res.set_content(std::move(*bytes), jpeg ? "image/jpeg" : "image/png");
}

void StudioSite::publish(Context &ctx, Response &res) {
  std::string body;
  int status = 200;
  // Publishing needs both source folders and a root. When both are absent, the message about the
  // sources is the one shown.
  if (sources_.empty() || content_root_.empty()) {
    body = notice(ctx.say(sources_.empty() ? W::no_sources : W::no_root));
  } else if (ctx.form["confirm"] != "yes") {
    body = confirm_form(ctx, "content/publish", ctx.say(W::publish_confirm), W::publish_yes);
  } else {
    std::string base = options_.publish_url;
    // Without a configured address, the one of the live generation is carried over, so a new
    // publication keeps it. If there is no live generation or the history fails, `base` stays
    // empty and is passed on as such.
    if (base.empty()) {
      const History history = read_history(options_.content_tool, content_root_);
      for (const Generation &g : history.generations)
        if (g.number == history.live)
          base = g.base_url;
    }
    std::vector<std::string> args{"publish"};
    for (const fs::path &s : sources_)
      args.push_back(s.string());
    args.push_back(content_root_.string());
    args.push_back("--base-url=" + base);
    args.push_back("--by=" + ctx.staff);
    const ToolRun run = run_tool(options_.content_tool, args, long_limit);
    // A run that fails for whatever reason answers 409, and the tool's output and errors are both
    // shown so that staff can see why.
    status = run.ok() ? 200 : 409;
    body = notice(ctx.say(run.ok() ? W::tool_said : W::tool_failed), !run.ok()) + "<pre class=\"output\">" +
           esc(run.out + run.err) + "</pre>\n";
  }
  body += "<p><a href=\"" + ctx.link("content") + "\">" + std::string(ctx.say(W::back_to_content)) + "</a></p>";
  send_page(res, status, page_html(ctx, ctx.say(W::publish), "content", body, "content"));
}

// Works in two steps like publish, but needs only the root, since no source folder takes part.
void StudioSite::rollback(Context &ctx, Response &res) {
  std::string body;
  int status = 200;
  if (content_root_.empty()) {
    body = notice(ctx.say(W::no_root));
  } else if (ctx.form["confirm"] != "yes") {
    // The history is read only so that the question can name the live generation; the confirmed
    // step passes no number to the tool.
    const History history = read_history(options_.content_tool, content_root_);
    body = confirm_form(ctx, "content/rollback", ctx.fill(W::rollback_confirm, std::to_string(history.live)),
                        W::rollback_yes);
  } else {
    const ToolRun run = run_tool(options_.content_tool,
                                 {"rollback", content_root_.string(), "--by=" + ctx.staff}, long_limit);
    status = run.ok() ? 200 : 409;
    body = notice(ctx.say(run.ok() ? W::tool_said : W::tool_failed), !run.ok()) + "<pre class=\"output\">" +
           esc(run.out + run.err) + "</pre>\n";
  }
  body += "<p><a href=\"" + ctx.link("content") + "\">" + std::string(ctx.say(W::back_to_content)) + "</a></p>";
  send_page(res, status, page_html(ctx, ctx.say(W::rollback), "content", body, "content"));
}

} // namespace pib::studio
