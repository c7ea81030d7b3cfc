// WakeServerOnLAN: one magic packet to the limited broadcast address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "magic_packet.h"
#include "osmextension.h"
#include "unique_fd.h"

extern "C" int WakeServerOnLAN(const char* physicalAddress) {
  if (physicalAddress == nullptr) return 0;
  const auto address = osm::client::parsePhysicalAddress(physicalAddress);
  if (!address) return 0;
  const osm::client::MagicPacket packet = osm::client::encodeMagicPacket(*address);
  // A packet that cannot be sent is lost silently, as on the wire.
  const osm::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return 1;
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local));
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(osm::client::kWakeOnLanPort);
  target.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  ::sendto(fd.get(), packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
  return 1;
}
