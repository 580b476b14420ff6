#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pib {
class AnalyticsStore;
namespace mail {
class MailService;
}
} // namespace pib

namespace pib::studio {

// How often one thing was viewed on one day (UTC), in one language.
struct ViewCount {
  std::string day;      // "2024-05-01"
  std::string kind;     // "song", "game", "story" or "promo"
  std::string item;     // its name or key
  std::string language; // "en", "cy", or "" when the hit did not say
  std::int64_t count = 0;
};

// The mail queue and the uploads as numbers only: no address, no message.
struct QueueState {
  std::size_t waiting = 0;
  std::int64_t oldest_seconds = 0; // when the oldest waiting came; 0: none
  std::size_t retrying = 0;        // waiting after a failed try
  std::size_t dropped = 0;         // given up by this process since it started
  std::size_t uploads_waiting = 0; // photos uploaded and not yet sent
};

// What the Use page reads, from the state store: the analytics' daily
// counts of the hits the app posts for a song, game, story or promo (a
// view named "song:NAME", or game:, story:, promo:) by language, and the
// mail queue's and uploads' numbers. Other views are left out. Throws
// store::Unavailable when the store cannot be reached.
class UseData {
public:
  static constexpr std::size_t max_item_bytes = 128;

  UseData(AnalyticsStore &analytics, mail::MailService &mail)
      : analytics_(analytics), mail_(mail) {}

  // Every count of the days from `first` to `last` ("YYYY-MM-DD", both
  // included), in day order; nothing for a text that is no such day.
  std::vector<ViewCount> views(const std::string &first, const std::string &last);
  QueueState queue();

private:
  AnalyticsStore &analytics_;
  mail::MailService &mail_;
};

} // namespace pib::studio
