/*
 * Runs the PC87417 watchdog unit. Get finds the chip at 0x2E or 0x4E, enables the unit and
 * activates logical device 4, then keeps its I/O base and leaves configuration mode. Set writes
 * config 0, the count, and then control 1. Put writes control 0.
 */
#include "pc87417_watchdog.h"

#include <array>

#include "register_access.h"
#include "smb_device.h"
#include "superio.h"

namespace osm::hw {

using namespace pc87417_wdt;

int Pc87417Watchdog::Get() {
  static constexpr std::array<uint32_t, 2> kPorts = {superio::kPrimaryPort, superio::kSecondaryPort};
  const auto port = findSuperIo(device_, kPorts, kChipId);
  if (!port) {
    // With no chip found, the exit key is sent to 0x4E, the last port tried.
    SuperIo(device_, superio::kSecondaryPort).exit();
    return 0;
  }
  SuperIo sio(device_, *port);
  uint16_t base = 0;
  // The chain stops at the first failed step. The base is kept only when every step succeeds, and
  // exit is attempted either way.
  const bool ok = modifyRegister(sio, kRegSioConfig, 0xFF, 0x80) && sio.selectDevice(kLogicalDevice) &&
                  sio.write(superio::kRegActivate, 1) && sio.readBase(base);
  if (ok) base_ = base;
  const bool left = sio.exit();
  return ok && left ? 1 : 0;
}

int Pc87417Watchdog::Set(int count, int /*flags*/) {
  if (base_ == 0) return 0;
  return device_.PortWrite(base_ + kPortConfig, 0xFF, 0) &&
                 device_.PortWrite(base_ + kPortCount, 0xFF, static_cast<uint8_t>(count)) &&
                 device_.PortWrite(base_ + kPortControl, 0xFF, 1)
             ? 1
             : 0;
}

int Pc87417Watchdog::Put() {
  if (base_ == 0) return 0;
  return device_.PortWrite(base_ + kPortControl, 0xFF, 0) ? 1 : 0;
}

}  // namespace osm::hw
