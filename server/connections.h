#pragma once

#include <cstddef>

namespace httplib {
class Server;
}

namespace pib {

// Requests served on one kept-alive connection before it is closed.
inline constexpr std::size_t max_requests_per_connection = 1000;

// Options for the listening socket, which accepted connections inherit:
// SO_REUSEADDR, and TCP_NODELAY, since a reply goes out as separate
// writes (headers, then body) that Nagle's algorithm would hold back
// until the client's delayed acknowledgement. Unlike the library's
// default, no SO_REUSEPORT, which would let a second server share a port
// already in use.
void set_socket_options(int sock);

// Largest request body the library reads, for the route that takes the
// most (the photo upload). Each route keeps to its own, smaller limit
// (see request_body.h); a body over this one gets 413 from the library.
inline constexpr std::size_t max_request_body = 2304 * 1024;

// The content server's connection settings: the socket options above,
// max_requests_per_connection, and request bodies up to max_request_body.
void configure_connections(httplib::Server &server);

} // namespace pib
