#pragma once

#include <memory>
#include <string>

#include "ipmi/transport.h"

namespace osm::ipmi {

// The Linux IPMI driver (/dev/ipmi0).
std::unique_ptr<Transport> openInbandTransport();
// IPMI 2.0 over LAN to HOST:PORT.
std::unique_ptr<Transport> openLanTransport(std::string hostAndPort, LanCredentials credentials);

}  // namespace osm::ipmi
