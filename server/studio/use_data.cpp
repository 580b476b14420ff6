#include "studio/use_data.h"

namespace pib::studio {

void ViewTally::record(const FormFields &hit, const std::string &day) {
  const auto view = hit.find("v");
  if (view == hit.end())
    return;
  const std::string &v = view->second;
  const std::size_t colon = v.find(':');
  if (colon == std::string::npos)
    return;
  const std::string kind = v.substr(0, colon);
  if (kind != "song" && kind != "game" && kind != "story" && kind != "promo")
    return;
  const std::string item = v.substr(colon + 1);
  if (item.empty() || item.size() > max_item_bytes || !is_single_line_text(item))
    return;
  std::string language;
  if (auto lang = hit.find("lang"); lang != hit.end() && (lang->second == "en" || lang->second == "cy"))
    language = lang->second;
  std::lock_guard lock(mutex_);
  Key key{day, kind, item, language};
  auto it = counts_.find(key);
  if (it == counts_.end()) {
    // Full: the oldest day's counts make room.
    while (counts_.size() >= max_keys && !counts_.empty() && std::get<0>(counts_.begin()->first) < day)
      counts_.erase(counts_.begin());
    if (counts_.size() >= max_keys)
      return;
    it = counts_.emplace(std::move(key), 0).first;
  }
  ++it->second;
}

std::vector<ViewCount> ViewTally::between(const std::string &first, const std::string &last) const {
  std::vector<ViewCount> out;
  std::lock_guard lock(mutex_);
  for (auto it = counts_.lower_bound(Key{first, {}, {}, {}});
       it != counts_.end() && std::get<0>(it->first) <= last; ++it) {
    const auto &[day, kind, item, language] = it->first;
    out.push_back({day, kind, item, language, it->second});
  }
  return out;
}

} // namespace pib::studio
