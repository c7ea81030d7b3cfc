// Board-level steps chosen by the board model text or the board number: the
// one-time Super-I/O set-up at start, and the board-specific queries of
// CustomCmdWithInt.
#pragma once

#include <cstdint>

namespace osm::hw {

class BoardConfig;
class SmbDevice;

// False when there is no board, the device is closed or the board has no model;
// otherwise true, whatever the register transfers did.
bool runBoardSetup(const BoardConfig* board, SmbDevice& device);

// Commands 1 and 2 set `value`; any other command leaves it untouched.
void runCustomCommand(SmbDevice& device, int command, int& value);

}  // namespace osm::hw
