/*
 * Takes the machine's host name, then asks the resolver for IPv4 stream addresses of that name and
 * keeps the first as dotted text. Any failure returns what was found so far.
 */
#include "host_identity.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>

namespace osm::engine {

HostIdentity lookUpHostIdentity() {
  HostIdentity host;
  std::array<char, 256> name{};
  // Passing one byte less than the buffer keeps its last zero byte as the terminator even when the
  // name is cut short.
  if (::gethostname(name.data(), name.size() - 1) != 0) return host;
  host.name = name.data();

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return host;
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  std::array<char, INET_ADDRSTRLEN> text{};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  if (::inet_ntop(AF_INET, &address->sin_addr, text.data(), text.size()) != nullptr) host.address = text.data();
  return host;
}

}  // namespace osm::engine
