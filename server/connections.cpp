#include "connections.h"

#include <httplib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace pib {

void set_socket_options(int sock) {
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

void configure_connections(httplib::Server &server) {
  server.set_socket_options(set_socket_options);
  server.set_keep_alive_max_count(max_requests_per_connection);
  server.set_payload_max_length(max_request_body);
}

} // namespace pib
