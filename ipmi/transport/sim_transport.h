/*
 * Makes a transport for the board simulator's socket at path.
 */
#pragma once

#include <memory>
#include <string>

#include "ipmi/transport.h"

namespace osm::ipmi {

std::unique_ptr<Transport> openSimTransport(std::string path);

}  // namespace osm::ipmi
