// Where a server text ("host", "address", "host:port", or nothing for this
// machine) leads: the engine's local socket or a TLS endpoint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace osm::client {

struct Endpoint {
  bool local = false;  // the engine's local socket
  std::string host;
  uint16_t port = 0;
};

// None, empty, ".", "localhost" or a loopback address (without a port) name
// this machine; with no user name such a server is reached on the local
// socket. nullopt for a text that is not a host, address or host:port.
std::optional<Endpoint> resolveEndpoint(const std::optional<std::string>& server, bool haveUser);

}  // namespace osm::client
