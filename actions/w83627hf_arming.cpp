/*
 * Runs the arm and disarm sequences through a SuperIo session on the given device: enter, select
 * the watchdog logical device, change registers with modifyRegister or plain writes, then exit.
 */
#include "w83627hf_arming.h"

#include "register_access.h"
#include "superio.h"
#include "w83627hf_watchdog.h"

namespace osm::act {

using namespace hw::w83627hf_wdt;
using hw::modifyRegister;

bool armW83627hfWatchdog(hw::SmbDevice& device, int count, int flags) {
  hw::SuperIo sio(device);
  // Only bit 0 of flags picks the unit, so flags 2 counts in seconds and 3 in minutes.
  const uint8_t unit = (flags & 1) != 0 ? kControlMinutes : 0;
  // Only the low byte of count is written: 300 & 0xFF gives 0x2C.
  return sio.enter() && modifyRegister(sio, kRegPinMultiplex, 0xEF, 0) && sio.selectDevice(kLogicalDevice) &&
         modifyRegister(sio, kRegStatus, 0x0F, 0) &&
         modifyRegister(sio, kRegControl, static_cast<uint8_t>(~kControlMinutes), unit | kControlArm) &&
         sio.write(kRegCount, static_cast<uint8_t>(count & 0xFF)) && sio.write(hw::superio::kRegActivate, 0x01) &&
         sio.exit();
}

bool disarmW83627hfWatchdog(hw::SmbDevice& device) {
  hw::SuperIo sio(device);
  return sio.enter() && sio.selectDevice(kLogicalDevice) && modifyRegister(sio, hw::superio::kRegActivate, 0xFE, 0) &&
         sio.exit();
}

}  // namespace osm::act
