#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace pib::studio {

struct StudioOptions {
  // The content folders the studio checks and publishes (as one tree, the
  // first holding a path answering for it); none: no publishing.
  std::vector<std::string> sources;
  // The address a publication names the content server by; empty: the
  // live generation's.
  std::string publish_url;
  // The content tool (pib-content) that checks, publishes and rolls back.
  std::string content_tool;
  // When set, the time of day is read from this file (whole seconds since
  // the epoch) at every reading: for tests.
  std::string clock_file;
  // A session ends after this long without a request, and in any case
  // after session_lifetime.
  std::chrono::minutes session_idle{30};
};

inline constexpr std::chrono::hours session_lifetime{12};
inline constexpr std::size_t max_session_minutes_option = 24 * 60;

} // namespace pib::studio
