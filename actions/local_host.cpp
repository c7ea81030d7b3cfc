/*
 * Reads the host name and resolves it to its first IPv4 address in dotted text, the two pieces the
 * default mail subject shows.
 */
#include "local_host.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace osm::act {

std::string localHostName(size_t maxBytes) {
  // One extra zero byte keeps the text terminated even when gethostname fills all maxBytes without
  // a terminator.
  std::vector<char> name(maxBytes + 1, '\0');
  // Any failure gives an empty name.
  if (::gethostname(name.data(), maxBytes) != 0) return {};
  return std::string(name.data());
}

std::optional<std::string> firstIpv4Address(const std::string& hostName) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Only the first entry of the result list is used.
  if (::getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  char text[INET_ADDRSTRLEN] = {};
  auto* address = reinterpret_cast<sockaddr_in*>(found->ai_addr);
  if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) return std::nullopt;
  return std::string(text);
}

}  // namespace osm::act
