// The use page: views per day as charts drawn here (SVG, no script), the
// same as CSV, and the mail queue as numbers.

#include "studio/pages.h"
#include "studio/studio_site.h"

#include <algorithm>
#include <array>
#include <map>

namespace pib::studio {

namespace {

// Dividing a time by this and multiplying back cuts it to the start of its UTC day.
constexpr std::int64_t day_seconds = 86400;
// Counts both ends: days 365 apart make 366 days and pass, days 366 apart are refused. This bounds
// the rows read and the bars drawn for one request.
constexpr std::int64_t longest_range_days = 366;
// The text of bad_range names this number in both languages, so change them together.
constexpr std::int64_t default_range_days = 14;

// A kind of view with its heading. The key is compared with ViewCount::kind and also goes into the
// ids of the section and its chart.
struct Kind {
  const char *key;
  W title;
};
// The order here is the order of the sections on the page. The keys match the kinds
// UseData::views() lets through; one left out here would still be in the CSV but have no section.
constexpr Kind kinds[] = {{"song", W::kind_song}, {"game", W::kind_game},
                          {"story", W::kind_story}, {"promo", W::kind_promo}};

// A field for a spreadsheet: quoted, and never read as a formula.
std::string csv_field(std::string_view text) {
  std::string out = "\"";
  // Spreadsheets take a cell that starts with one of these as a formula, even when it is quoted;
  // the apostrophe makes it text, so =1+2 is written as "'=1+2".
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@'))
    out += '\'';
  for (char c : text) {
    // A quote inside a quoted CSV field is doubled, so a"b is written as "a""b".
    if (c == '"')
      out += '"';
    out += c;
  }
  return out + "\"";
}

// A round step (1, 2 or 5 times a power of ten) giving at most five lines.
std::int64_t axis_step(std::int64_t top) {
  // Tries 1, 2, 5, 10, 20, 50 and so on, and takes the first that reaches the top in five steps.
  // For 37, five steps of 5 reach just 25, so the answer is 10.
  for (std::int64_t power = 1;; power *= 10) {
    for (std::int64_t m : {1, 2, 5}) {
      if (top <= 5 * m * power)
        return m * power;
    }
  }
}

// Bars per day, each split by language (English, Welsh, not told).
std::string chart_svg(const Context &ctx, const std::string &id, std::string_view label,
                      const std::vector<std::string> &days,
                      const std::map<std::string, std::array<std::int64_t, 3>> &per_day) {
  constexpr int width = 720, height = 260, left = 48, right = 12, top = 16, bottom = 40;
  // Starts at 1, not 0, so that scale_top is above zero and the divisions by it below hold even
  // when there are no counts.
  std::int64_t most = 1;
  for (const auto &[day, counts] : per_day)
    most = std::max(most, counts[0] + counts[1] + counts[2]);
  const std::int64_t step = axis_step(most);
  // Rounds up to a whole step, so the highest line is at or above the tallest bar: 37 with a step
  // of 10 gives 40, and lines at 0, 10, 20, 30 and 40.
  const std::int64_t scale_top = (most + step - 1) / step * step;
  const double plot_w = width - left - right, plot_h = height - top - bottom;
  // The width for one day; 14 days share 660 units, about 47 each. The max() avoids a division by
  // zero for an empty list.
  const double slot = plot_w / static_cast<double>(std::max<std::size_t>(days.size(), 1));
  std::string out = "<svg class=\"chart\" id=\"" + id + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" role=\"img\" aria-labelledby=\"" + id +
                    "-title\" preserveAspectRatio=\"xMidYMid meet\"><title id=\"" + id + "-title\">" +
                    esc(label) + "</title>";
  for (std::int64_t v = 0; v <= scale_top; v += step) {
    // In SVG y grows downwards, so the value is taken from the bottom edge: 0 lies at 220 and
    // scale_top at 16.
    const double y = top + plot_h - plot_h * static_cast<double>(v) / static_cast<double>(scale_top);
    out += "<line class=\"grid\" x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - right) +
           "\" y1=\"" + std::to_string(y) + "\" y2=\"" + std::to_string(y) + "\"/><text class=\"axis\" x=\"" +
           std::to_string(left - 6) + "\" y=\"" + std::to_string(y + 4) + "\" text-anchor=\"end\">" +
           std::to_string(v) + "</text>";
  }
  // Thins the labels so they do not overlap: 14 days label each day, 366 days each 36th, which
  // makes 11 labels.
  const std::size_t label_every = std::max<std::size_t>(1, days.size() / 10);
  for (std::size_t i = 0; i < days.size(); ++i) {
    const auto it = per_day.find(days[i]);
    // A day without views is not in the map; it still gets its group, with a count of 0 and no
    // bars.
    const std::array<std::int64_t, 3> counts = it == per_day.end() ? std::array<std::int64_t, 3>{} : it->second;
    const std::int64_t total = counts[0] + counts[1] + counts[2];
    const double x = left + slot * static_cast<double>(i) + slot * 0.15, w = slot * 0.7;
    // The foot of the next bar part. It moves up by the height of each part drawn, so English is
    // at the bottom, Welsh on it and the rest on top.
    double base = top + plot_h;
    out += "<g class=\"day\" data-day=\"" + days[i] + "\" data-count=\"" + std::to_string(total) + "\"><title>" +
           days[i] + ": " + std::to_string(total) + "</title>";
    // In the order of the counts' indexes, which use_page() sets: 0 English, 1 Welsh, 2 any other.
    static constexpr const char *classes[] = {"en", "cy", "other"};
    for (int l = 0; l < 3; ++l) {
      if (counts[l] == 0)
        continue;
      const double h = plot_h * static_cast<double>(counts[l]) / static_cast<double>(scale_top);
      base -= h;
      out += "<rect class=\"bar " + std::string(classes[l]) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
             std::to_string(base) + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"/>";
    }
    out += "</g>";
    // The label leaves out the year: "2024-05-01" is shown as "05-01".
    if (i % label_every == 0)
      out += "<text class=\"axis\" x=\"" + std::to_string(x + w / 2) + "\" y=\"" + std::to_string(height - bottom + 16) +
             "\" text-anchor=\"middle\">" + days[i].substr(5) + "</text>";
  }
  out += "</svg>";
  (void)ctx;
  return out;
}

std::string minutes_since(const Context &ctx, std::int64_t then, std::int64_t now) {
  // Whole minutes, rounded down: 200 seconds give 3. A time later than now gives 0, not a negative
  // number.
  return ctx.fill(W::minutes_ago, std::to_string(std::max<std::int64_t>(0, (now - then) / 60)));
}

} // namespace

void StudioSite::use_page(Context &ctx, const Request &req, Response &res, bool csv) {
  // Midnight UTC of the current day, so that stepping by day_seconds stays on day starts.
  const std::int64_t today = clock_->now() / day_seconds * day_seconds;
  std::int64_t first = parse_day(req.get_param_value("from"));
  std::int64_t last = parse_day(req.get_param_value("to"));
  const bool asked = req.has_param("from") || req.has_param("to");
  bool understood = true;
  if (!asked) {
    last = today;
    // Both ends count, so 14 days begin 13 days before today.
    first = today - (default_range_days - 1) * day_seconds;
  } else if (first < 0 || last < 0 || last < first || (last - first) / day_seconds >= longest_range_days) {
    // A text that is no day, days in the wrong order or too long a range falls back to the default
    // days; the page then says so and still answers 200.
    understood = false;
    last = today;
    first = today - (default_range_days - 1) * day_seconds;
  }
  // Written anew from the parsed numbers, so the file name, form and links below carry this text
  // and not the request's own.
  const std::string first_day = day_text(first), last_day = day_text(last);
  const std::vector<ViewCount> counts = use_.views(first_day, last_day);

  // The CSV has the same days and counts as the page, but returns before the mail queue is read.
  if (csv) {
    std::string out = "day,kind,item,language,views\r\n";
    for (const ViewCount &c : counts)
      out += c.day + "," + c.kind + "," + csv_field(c.item) + "," + (c.language.empty() ? "" : c.language) + "," +
             std::to_string(c.count) + "\r\n";
    studio_headers(res);
    res.set_header("Content-Disposition", "attachment; filename=\"pib-views-" + first_day + "-" + last_day + ".csv\"");
    res.set_content(std::move(out), "text/csv; charset=utf-8");
    return;
  }

  // Every day of the range, with or without views, so the chart keeps a slot for each and gaps can
  // be seen.
  std::vector<std::string> days;
  for (std::int64_t d = first; d <= last; d += day_seconds)
    days.push_back(day_text(d));
  const std::string range_query = "from=" + first_day + "&to=" + last_day;
  std::string body;
  if (!understood)
    body += "<p class=\"notice\" role=\"alert\">" + std::string(ctx.say(W::bad_range)) + "</p>\n";
  body += "<form class=\"range\" method=\"get\" action=\"" + ctx.link("use") + "\"><p><label for=\"from\">" +
          std::string(ctx.say(W::first_day)) + "</label> <input id=\"from\" name=\"from\" type=\"date\" value=\"" +
          first_day + "\"></p><p><label for=\"to\">" + std::string(ctx.say(W::last_day)) +
          "</label> <input id=\"to\" name=\"to\" type=\"date\" value=\"" + last_day + "\"></p><p><button type=\"submit\">" +
          std::string(ctx.say(W::show)) + "</button> <a class=\"button\" href=\"" +
          esc(ctx.link("use.csv?" + range_query)) + "\" download>" + std::string(ctx.say(W::download_csv)) +
          "</a></p></form>\n<p class=\"legend\"><span class=\"key en\"></span> " +
          std::string(ctx.say(W::language_name_en)) + " <span class=\"key cy\"></span> " +
          std::string(ctx.say(W::language_name_cy)) + "</p>\n";
  for (const Kind &kind : kinds) {
    // Both maps start a new key with three zeros, so the sums below need no check for a first
    // entry. They also sort: the table lists its items by name in byte order.
    std::map<std::string, std::array<std::int64_t, 3>> per_day;
    std::map<std::string, std::array<std::int64_t, 3>> per_item;
    for (const ViewCount &c : counts) {
      if (c.kind != kind.key)
        continue;
      // A hit that did not say its language goes to index 2. It has no column in the table but is
      // part of the total: 3 English, 2 Welsh and 1 untold show as 3, 2 and 6.
      const int l = c.language == "en" ? 0 : c.language == "cy" ? 1 : 2;
      per_day[c.day][l] += c.count;
      per_item[c.item][l] += c.count;
    }
    const std::string title(ctx.say(kind.title));
    body += "<section class=\"use\" aria-labelledby=\"h-" + std::string(kind.key) + "\"><h2 id=\"h-" +
            std::string(kind.key) + "\">" + title + "</h2>\n";
    if (per_item.empty()) {
      body += "<p>" + std::string(ctx.say(W::no_views)) + "</p></section>\n";
      continue;
    }
    // The label is passed unescaped because chart_svg() escapes it.
    body += chart_svg(ctx, std::string("chart-") + kind.key,
                      studio::fill(ctx.lang, W::chart_label, title, first_day, last_day), days, per_day);
    body += "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-label=\"" + esc(title) + " – " +
            std::string(ctx.say(W::views)) +
            "\"><table class=\"counts\"><thead><tr><th scope=\"col\">" + std::string(ctx.say(W::item)) +
            "</th><th scope=\"col\">" + std::string(ctx.say(W::language_name_en)) + "</th><th scope=\"col\">" +
            std::string(ctx.say(W::language_name_cy)) + "</th><th scope=\"col\">" + std::string(ctx.say(W::total)) +
            "</th></tr></thead><tbody>";
    for (const auto &[item, c] : per_item)
      body += "<tr><th scope=\"row\">" + esc(item) + "</th><td>" + std::to_string(c[0]) + "</td><td>" +
              std::to_string(c[1]) + "</td><td>" + std::to_string(c[0] + c[1] + c[2]) + "</td></tr>";
    body += "</tbody></table></div></section>\n";
  }
  // The queue's numbers are as of now and do not depend on the days chosen.
  const QueueState queue = use_.queue();
  const std::int64_t now = clock_->now();
  // An oldest_seconds of 0 means that nothing waits and is shown as "none", not as a time since
  // 1970. Failures adds the mails to be tried again to those given up.
  body += "<section aria-labelledby=\"h-mail\"><h2 id=\"h-mail\">" + std::string(ctx.say(W::mail_queue)) +
          "</h2>\n<dl class=\"numbers\"><dt>" + std::string(ctx.say(W::waiting)) + "</dt><dd id=\"mail-waiting\">" +
          std::to_string(queue.waiting) + "</dd><dt>" + std::string(ctx.say(W::oldest_waiting)) + "</dt><dd>" +
          (queue.oldest_seconds ? minutes_since(ctx, queue.oldest_seconds, now) : std::string(ctx.say(W::none))) +
          "</dd><dt>" + std::string(ctx.say(W::failures)) + "</dt><dd id=\"mail-failures\">" +
          std::to_string(queue.retrying + queue.dropped) + "</dd><dt>" + std::string(ctx.say(W::uploads_waiting)) +
          "</dt><dd id=\"uploads-waiting\">" + std::to_string(queue.uploads_waiting) + "</dd></dl></section>\n";
  send_page(res, 200, page_html(ctx, ctx.say(W::use_title), "use", body, "use?" + range_query));
}

} // namespace pib::studio
