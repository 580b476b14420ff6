#pragma once

#include "text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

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
  std::size_t dropped = 0;         // given up since the server started
  std::size_t uploads_waiting = 0; // photos uploaded and not yet sent
};

// What the Use page reads. The server's state store can stand behind it.
class UseData {
public:
  virtual ~UseData() = default;
  // Every count of the days from `first` to `last` ("YYYY-MM-DD", both
  // included), in day order.
  virtual std::vector<ViewCount> views(const std::string &first, const std::string &last) = 0;
  virtual QueueState queue() = 0;
};

// Daily counts of the hits the app posts for a song, game, story or
// promo: a view named "song:NAME" (or game:, story:, promo:), with the
// language in a "lang" field, counted on the server's day. In memory,
// bounded in keys; other views are not counted here.
class ViewTally {
public:
  static constexpr std::size_t max_keys = 200000;
  static constexpr std::size_t max_item_bytes = 128;

  void record(const FormFields &hit, const std::string &day);
  std::vector<ViewCount> between(const std::string &first, const std::string &last) const;

private:
  using Key = std::tuple<std::string, std::string, std::string, std::string>;
  mutable std::mutex mutex_;
  std::map<Key, std::int64_t> counts_; // by day first, so the oldest day goes first
};

// UseData over a tally and a reading of the queue.
class TallyUseData final : public UseData {
public:
  TallyUseData(const ViewTally &tally, std::function<QueueState()> queue)
      : tally_(tally), queue_(std::move(queue)) {}
  std::vector<ViewCount> views(const std::string &first, const std::string &last) override {
    return tally_.between(first, last);
  }
  QueueState queue() override { return queue_ ? queue_() : QueueState{}; }

private:
  const ViewTally &tally_;
  std::function<QueueState()> queue_;
};

} // namespace pib::studio
