/*
 * Builds the 102-byte Wake-on-LAN packet from a six-byte physical address, and turns addresses
 * into dash-separated text and back. Lower-case text parses, but formatting always gives it back
 * upper-case.
 */
#include "magic_packet.h"

#include <algorithm>
#include <cstdio>

namespace osm::client {
namespace {

std::optional<uint8_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

}  // namespace

MagicPacket encodeMagicPacket(const PhysicalAddress& address) {
  using namespace magic_packet;
  MagicPacket packet{};
  std::fill_n(packet.begin() + kSyncOffset, kSyncLength, 0xFF);
  for (std::size_t i = 0; i < kRepeats; ++i) {
    // Copy i starts at byte 6 + 6i, so the sixteenth copy fills bytes 96 to 101, the last of the
    // packet.
    std::copy(address.begin(), address.end(), packet.begin() + static_cast<std::ptrdiff_t>(kAddressesOffset + i * 6));
  }
  return packet;
}

std::optional<PhysicalAddress> parsePhysicalAddress(std::string_view text) {
  constexpr std::size_t kTextLength = 17;
  if (text.size() != kTextLength) return std::nullopt;
  PhysicalAddress address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    // Each byte takes three characters (two digits and a dash), so byte 5 starts at 15 and is the
    // only one with no dash after it.
    const std::size_t at = i * 3;
    const auto high = hexDigit(text[at]);
    const auto low = hexDigit(text[at + 1]);
    if (!high || !low || (i < 5 && text[at + 2] != '-')) return std::nullopt;
    address[i] = static_cast<uint8_t>((*high << 4) | *low);
  }
  return address;
}

std::string formatPhysicalAddress(const PhysicalAddress& a) {
  char text[18];
  std::snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
  return text;
}

}  // namespace osm::client
