/*
 * Turns the analytics' daily counts and the mail service's figures into the plain structs the use
 * page shows. views() parses both days, asks for the counts between them and keeps those whose
 * name splits into a known kind and a usable item. queue() copies numbers alone, so nothing of a
 * message gets out.
 */
#include "studio/use_data.h"

#include "analytics.h"
#include "mail/mail_service.h"
#include "text.h"

#include <chrono>
#include <optional>

namespace pib::studio {

std::vector<ViewCount> UseData::views(const std::string &first, const std::string &last) {
  std::vector<ViewCount> out;
  const std::optional<long long> first_day = pib::parse_day(first), last_day = pib::parse_day(last);
  if (!first_day || !last_day)
    return out;
  for (DailyCount &count : analytics_.language_counts(*first_day, *last_day)) {
    // The first colon splits the name, so "song:a:b" gives the kind "song" and the item "a:b"; a
    // name without a colon is passed over.
    const std::size_t colon = count.view.find(':');
    if (colon == std::string::npos)
      continue;
    std::string kind = count.view.substr(0, colon);
    if (kind != "song" && kind != "game" && kind != "story" && kind != "promo")
      continue;
    std::string item = count.view.substr(colon + 1);
    if (item.empty() || item.size() > max_item_bytes || !is_single_line_text(item))
      continue;
    out.push_back({pib::day_text(count.day), std::move(kind), std::move(item), std::move(count.language),
                   count.hits});
  }
  return out;
}

QueueState UseData::queue() {
  const mail::MailQueue::Counts counts = mail_.queue().counts();
  QueueState out;
  out.waiting = counts.waiting;
  out.retrying = counts.retrying;
  out.dropped = mail_.queue().dropped();
  if (counts.oldest)
    out.oldest_seconds =
        std::chrono::duration_cast<std::chrono::seconds>(counts.oldest->time_since_epoch()).count();
  out.uploads_waiting = mail_.uploads().count();
  return out;
}

} // namespace pib::studio
