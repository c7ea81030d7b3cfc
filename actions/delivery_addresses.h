// Where mail for a name goes: its mail exchangers from DNS MX records, ordered by
// preference, or the host itself when the name has none.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace osm::act {

struct MxRecord {
  std::string exchange;
  uint16_t preference;
};

struct DeliveryAddress {
  std::string address;  // dotted IPv4
  uint16_t preference;
};

// The MX records among the leading answer records whose owner is exactly `name`
// (case counts); decoding stops at the first record owned by another name.
std::vector<MxRecord> decodeMxAnswer(std::span<const uint8_t> answer, const std::string& name);

// Addresses to try in order; empty when the name resolves neither way.
std::vector<DeliveryAddress> deliveryAddressesFor(const std::string& name);
// The exchange with the lowest preference (the earlier of equals), else the name itself.
std::string bestMailExchanger(const std::string& name);

}  // namespace osm::act
