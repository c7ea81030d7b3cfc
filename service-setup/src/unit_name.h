// Service names turned into systemd unit and file names. The escaping is the
// one `systemd-escape` applies to a string (not a path), so a name can never
// carry a '/' or start with '.' and so never leaves the directory it is made in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace osm::svcsetup {

// Longest unit name systemd accepts, suffix included.
inline constexpr std::size_t kMaxUnitNameLength = 255;

std::string escapeUnitNamePart(std::string_view name);

// "<escaped>.service", or nullopt when the name is empty or too long for systemd.
std::optional<std::string> serviceUnitName(std::string_view serviceName);
// "<escaped>.conf" for modules-load.d, under the same rules.
std::optional<std::string> moduleListName(std::string_view serviceName);

}  // namespace osm::svcsetup
