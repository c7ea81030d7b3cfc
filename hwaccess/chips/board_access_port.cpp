#include "board_access_port.h"

#include "register_access.h"

namespace osm::hw {

namespace {
constexpr uint8_t kRouteBit3 = 0x08;
constexpr uint8_t kRouteBit4 = 0x10;
}  // namespace

uint32_t boardAccessPort(uint32_t board) {
  if (board >= 9015 && board <= 9018) return 0x50F;
  if (board == 9019) return 0x48F;
  return 0;
}

int openBoardAccessPort(SmbDevice& device, uint32_t board) {
  const uint32_t port = boardAccessPort(board);
  if (port == 0) return 1;
  return modifyPort(device, port, static_cast<uint8_t>(~kRouteBit3), kRouteBit4) ? 1 : 0;
}

int closeBoardAccessPort(SmbDevice& device, uint32_t board) {
  const uint32_t port = boardAccessPort(board);
  if (port == 0) return 1;
  return modifyPort(device, port, 0xFF, kRouteBit3 | kRouteBit4) ? 1 : 0;
}

}  // namespace osm::hw
