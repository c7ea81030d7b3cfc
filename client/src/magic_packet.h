// The Wake-on-LAN magic packet and the physical address text it is made from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace osm::client {

using PhysicalAddress = std::array<uint8_t, 6>;

namespace magic_packet {
inline constexpr std::size_t kSyncOffset = 0;  // six 0xFF bytes
inline constexpr std::size_t kSyncLength = 6;
inline constexpr std::size_t kAddressesOffset = 6;  // the address sixteen times
inline constexpr std::size_t kRepeats = 16;
inline constexpr std::size_t kSize = kAddressesOffset + kRepeats * 6;  // 102
}  // namespace magic_packet

inline constexpr uint16_t kWakeOnLanPort = 56653;

using MagicPacket = std::array<uint8_t, magic_packet::kSize>;

MagicPacket encodeMagicPacket(const PhysicalAddress& address);

// "XX-XX-XX-XX-XX-XX", hexadecimal digits of either case; nothing for any
// other text (a text that does not name six bytes wakes nothing).
std::optional<PhysicalAddress> parsePhysicalAddress(std::string_view text);
// Upper-case, 17 characters.
std::string formatPhysicalAddress(const PhysicalAddress& address);

}  // namespace osm::client
