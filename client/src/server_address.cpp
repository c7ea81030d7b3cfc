/*
 * Decides whether a server text leads to the engine's local socket or to a network host and port.
 * The port after a colon must be 1 to 65535. "This machine" goes to the local socket only when
 * there is no user name and no port was given.
 */
#include "server_address.h"

#include <arpa/inet.h>

#include <charconv>
#include <string_view>

#include "engine_defaults.h"

namespace osm::client {
namespace {

bool isLoopback(const std::string& host) {
  in_addr address{};
  return host == "localhost" || (::inet_pton(AF_INET, host.c_str(), &address) == 1 &&
                                 (ntohl(address.s_addr) >> 24) == 127);
}

}  // namespace

std::optional<Endpoint> resolveEndpoint(const std::optional<std::string>& server, bool haveUser) {
  std::string host = server.value_or("");
  uint16_t port = kDefaultEnginePort;
  bool portGiven = false;
  if (const auto colon = host.find(':'); colon != std::string::npos) {
    const std::string_view digits = std::string_view(host).substr(colon + 1);
    const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // For "host:8080" the port is 8080. ":", "host:0", "host:70000" (out of range) and "host:80x"
    // all give nullopt.
    if (problem != std::errc{} || end != digits.data() + digits.size() || port == 0) return std::nullopt;
    host.resize(colon);
    portGiven = true;
  }
  const bool thisMachine = host.empty() || host == "." || isLoopback(host);
  if (!haveUser && thisMachine && !portGiven) return Endpoint{true, {}, 0};
  if (host.empty() || host == ".") host = "127.0.0.1";
  if (host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") != std::string::npos) {
    return std::nullopt;
  }
  return Endpoint{false, host, port};
}

}  // namespace osm::client
