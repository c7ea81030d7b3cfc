#include "w83627hf_watchdog.h"

#include "register_access.h"

namespace osm::hw {

using namespace w83627hf_wdt;

// Every step runs only when all before it succeeded; on a failure the chip is
// left in configuration mode, as the next successful sequence starts by entering
// it again anyway.

int W83627hfWatchdog::Get() {
  SuperIo sio(device_);
  uint8_t id = 0;
  if (!sio.enter() || !sio.read(superio::kRegChipId, id) || !sio.exit() || id != kChipId) return 0;
  const bool ok = sio.enter() && modifyRegister(sio, kRegPinMultiplex, 0xEF, 0) && sio.selectDevice(kLogicalDevice) &&
                  sio.write(kRegCount, 0) && modifyRegister(sio, kRegStatus, 0x0F, 0) &&
                  modifyRegister(sio, superio::kRegActivate, 0xFF, 0x01);
  return ok && sio.exit() ? 1 : 0;
}

int W83627hfWatchdog::Set(int count, int flags) {
  SuperIo sio(device_);
  const uint8_t unit = (flags & 1) ? kControlMinutes : 0;
  const bool ok = sio.enter() && sio.selectDevice(kLogicalDevice) &&
                  modifyRegister(sio, kRegControl, static_cast<uint8_t>(~kControlMinutes), unit | kControlArm) &&
                  modifyRegister(sio, kRegStatus, 0x2F, 0) && sio.write(kRegCount, static_cast<uint8_t>(count)) &&
                  modifyRegister(sio, superio::kRegActivate, 0xFF, 0x01);
  return ok && sio.exit() ? 1 : 0;
}

int W83627hfWatchdog::Put() {
  SuperIo sio(device_);
  const bool ok = sio.enter() && sio.selectDevice(kLogicalDevice) && modifyRegister(sio, superio::kRegActivate, 0xFE, 0);
  return ok && sio.exit() ? 1 : 0;
}

}  // namespace osm::hw
