// Arming and disarming the W83627HF watchdog as the action library does it. The
// sequences differ on purpose, step for step, from the hardware library's
// W83627hfWatchdog; what they share with it is the Super-I/O access and the
// register map. Each routine runs the whole sequence on an open device; the
// first failed access ends it, without the exit key.
#pragma once

#include "smb_device.h"

namespace osm::act {

// Arms with the low 8 bits of `count`; bit 0 of `flags` counts in minutes.
bool armW83627hfWatchdog(hw::SmbDevice& device, int count, int flags);
bool disarmW83627hfWatchdog(hw::SmbDevice& device);

}  // namespace osm::act
