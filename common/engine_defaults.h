// Where the engine is found on a machine and who administers it, unless its
// settings say otherwise: the defaults the engine, the client library and the
// tools share.
#pragma once

#include <cstdint>

namespace osm {

// The TCP port of remote calls (TLS).
inline constexpr uint16_t kDefaultEnginePort = 7353;
// The directory of the engine's local socket.
inline constexpr const char* kDefaultRunDir = "/run/osm";
// Members of this group, and root, are the engine's administrators.
inline constexpr const char* kDefaultAdministratorsGroup = "sudo";

}  // namespace osm
