#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace pib {

// Requests served on one kept-alive connection before it is closed.
inline constexpr std::size_t max_requests_per_connection = 1000;

inline constexpr long long max_timeout_option = 3600; // seconds

inline constexpr std::size_t mebibyte = 1024 * 1024;
inline constexpr long long max_body_budget_option = 65536; // MiB

// Retry-After of a request refused for want of room (its body's, or in a
// full work queue): soon, since others are done in seconds.
inline constexpr int busy_retry_seconds = 5;

// How long a connection may take over each step, and how much it may send.
// A request's whole header, and then its whole body, must arrive within
// their deadlines however they trickle in; slow connections cost a file
// descriptor and a few KiB each, never a thread.
struct ConnectionLimits {
  std::chrono::milliseconds header_timeout{20000}; // the whole header
  std::chrono::milliseconds body_timeout{60000};   // the whole body
  // A kept-alive connection waiting for the first byte of its next request.
  std::chrono::milliseconds idle_timeout{5000};
  // Each piece (up to 64 KiB) of a reply while the client is not reading.
  std::chrono::milliseconds write_timeout{30000};
  // After a refusal whose body was left unread: reading and dropping what
  // the client still sends, so that the refusal is not lost to a reset.
  std::chrono::milliseconds linger{5000};
  std::size_t max_requests = max_requests_per_connection;
  std::size_t header_limit = 16 * 1024; // request line and header fields
  // A body sent where the route takes none is read and dropped up to this
  // size; a longer one is left unread and the connection closed.
  std::size_t discard_limit = 64 * 1024;
  // Bytes that the bodies of requests in flight may hold, in memory or in
  // a spool file, across the server and from one client address. A body
  // is given its declared length before it is read (a chunked one grows
  // as it comes); one that does not fit now is refused 503 with
  // Retry-After, one that never could, 413 as too large.
  std::size_t body_budget = 128 * mebibyte;
  std::size_t address_body_budget = 16 * mebibyte;
  // Peers (numeric addresses) that are proxies in front of the server, such
  // as nginx on the loopback: for a request from one, the client's address
  // (for the per-address limits and budgets) is the one it names in
  // X-Real-IP. From any other peer that header is ignored.
  std::vector<std::string> trusted_proxies;
};

// Socket options of an accepted connection: TCP_NODELAY, since a reply can
// go out as separate writes (headers, then body pieces) that Nagle's
// algorithm would hold back until the client's delayed acknowledgement.
void set_socket_options(int sock);

// Raises the soft limit on open files to the hard one, so that many
// connections can be held at once; returns the soft limit now in force.
long long raise_file_limit();

} // namespace pib
