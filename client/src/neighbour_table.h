// The kernel's IPv4 neighbour table, read over rtnetlink (no privilege needed).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "magic_packet.h"

namespace osm::client {

struct NeighbourEntry {
  in_addr_t address = 0;  // network order
  std::optional<PhysicalAddress> physical;
  uint16_t state = 0;          // NUD_* bits
  uint32_t confirmedAgeMs = 0; // since the kernel last confirmed the entry
};

// Every IPv4 entry of every interface; nullopt when the table cannot be read.
std::optional<std::vector<NeighbourEntry>> readNeighbourTable();

}  // namespace osm::client
