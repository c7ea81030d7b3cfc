// The board output port whose bits 3 and 4 route the SMBus to the hardware
// monitor and processor sensors on some boards (board_quirks.h): opened (bit 3
// clear, bit 4 set) around an access and closed (both set) afterwards.
#pragma once

#include <cstdint>

#include "smb_device.h"

namespace osm::hw {

// Both return the transfers' result (the write is skipped when the read fails),
// and 1 on boards without the port.
int openBoardAccessPort(SmbDevice& device, uint32_t board);
int closeBoardAccessPort(SmbDevice& device, uint32_t board);

}  // namespace osm::hw
