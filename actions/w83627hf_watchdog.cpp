/*
 * Arms and disarms the watchdog with raw SmbDevice port and indexed accesses: the enter key
 * written twice, the logical device register set to the watchdog device, read-then-write register
 * changes, and the exit key. Each chain of && stops at the first access that fails.
 */
#include "w83627hf_watchdog.h"

namespace osm::act {
namespace {

using namespace w83627hf;

bool enterConfiguration(hw::SmbDevice& d) {
  return d.PortWrite(kIndexPort, 0xFF, kEnterKey) && d.PortWrite(kIndexPort, 0xFF, kEnterKey);
}

// Reads a register, changes it and writes it back.
template <typename Change>
bool modify(hw::SmbDevice& d, uint8_t reg, Change change) {
  uint8_t value = 0;
  // A failed read skips the write, so a register is never written from the zero start value.
  return d.IndexedRead(kIndexPort, reg, value) && d.IndexedWrite(kIndexPort, reg, change(value));
}

}  // namespace

bool armW83627hfWatchdog(hw::SmbDevice& d, int count, int mode) {
  const bool minutes = (mode & 1) != 0;
  return enterConfiguration(d) &&
         modify(d, kRegPinMultiplex, [](uint8_t v) { return uint8_t(v & 0xEF); }) &&
         d.IndexedWrite(kIndexPort, kRegLogicalDevice, kWatchdogDevice) &&
         modify(d, kRegStatus, [](uint8_t v) { return uint8_t(v & 0x0F); }) &&
         modify(d, kRegControl,
                [minutes](uint8_t v) { return minutes ? uint8_t(v | 0x0C) : uint8_t((v & 0xF7) | 0x04); }) &&
         d.IndexedWrite(kIndexPort, kRegCount, static_cast<uint8_t>(count & 0xFF)) &&
         d.IndexedWrite(kIndexPort, kRegActivate, 0x01) && d.PortWrite(kIndexPort, 0xFF, kExitKey);
}

bool disarmW83627hfWatchdog(hw::SmbDevice& d) {
  return enterConfiguration(d) && d.IndexedWrite(kIndexPort, kRegLogicalDevice, kWatchdogDevice) &&
         modify(d, kRegActivate, [](uint8_t v) { return uint8_t(v & 0xFE); }) &&
         d.PortWrite(kIndexPort, 0xFF, kExitKey);
}

}  // namespace osm::act
