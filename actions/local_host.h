// The local host's name and address as the mail path shows them to a server.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace osm::act {

// The host name, cut to at most `maxBytes` bytes.
std::string localHostName(size_t maxBytes);
// The first IPv4 address the name resolves to, in dotted form.
std::optional<std::string> firstIpv4Address(const std::string& hostName);

}  // namespace osm::act
