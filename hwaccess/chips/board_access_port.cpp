/*
 * Opens and closes the board access port named in the board's quirks row by changing bits 3 and 4;
 * boards without a port succeed with no transfer.
 */
#include "board_access_port.h"

#include "board_quirks.h"
#include "register_access.h"

namespace osm::hw {

namespace {
constexpr uint8_t kRouteBit3 = 0x08;
constexpr uint8_t kRouteBit4 = 0x10;
}  // namespace

int openBoardAccessPort(SmbDevice& device, uint32_t board) {
  const uint32_t port = boardQuirks(board).accessPort;
  if (port == 0) return 1;
  // Keeps every bit but 3, then sets bit 4.
  return modifyPort(device, port, static_cast<uint8_t>(~kRouteBit3), kRouteBit4) ? 1 : 0;
}

int closeBoardAccessPort(SmbDevice& device, uint32_t board) {
  const uint32_t port = boardQuirks(board).accessPort;
  if (port == 0) return 1;
  return modifyPort(device, port, 0xFF, kRouteBit3 | kRouteBit4) ? 1 : 0;
}

}  // namespace osm::hw
