/*
 * Implements the SMBus variant of the Winbond monitor. Register reads and writes go to slave_, and
 * the board's access port is opened and closed around accesses. Initialize can discover the slave
 * address first, then runs the shared register setup and the board's bank-4 writes.
 */
#include "w83627hf.h"

#include <array>

#include "board_access_port.h"
#include "chip_params.h"
#include "register_access.h"
#include "superio.h"

namespace osm::hw {

bool W83627hf::readReg(uint8_t reg, uint8_t& value) { return SmbusRegisters{device(), slave_}.read(reg, value); }

bool W83627hf::writeReg(uint8_t reg, uint8_t value) { return SmbusRegisters{device(), slave_}.write(reg, value); }

int W83627hf::BeginAccess() { return openBoardAccessPort(device(), board_); }

int W83627hf::EndAccess() { return closeBoardAccessPort(device(), board_); }

void W83627hf::discoverAddress() {
  SuperIo sio(device());
  uint16_t base = 0;
  // Any failed Super-I/O step leaves slave_ unchanged, for example at the value set through
  // SLVADD.
  if (!sio.enter() || !sio.selectDevice(w83627hf::kLogicalDeviceHwm) || !sio.readBase(base) || !sio.exit()) return;
  uint8_t address = 0;
  if (!device().IndexedRead(base + w83627hf::kHwmAddressPortOffset, w83627hf::kRegSmbusAddress, address)) return;
  // The register holds the 7-bit address; shifting gives the 8-bit form, so 0x2D becomes 0x5A.
  slave_ = static_cast<uint8_t>(address << 1);
}

int W83627hf::Initialize() {
  const BoardQuirks& quirks = boardQuirks(board_);
  if (quirks.discoversW83627hfAddress) discoverAddress();
  BeginAccess();
  // A failed setup returns before EndAccess.
  if (!initializeRegisters()) return 0;
  const bool ok = writeBank4(quirks.w83627hfBank4Writes);
  EndAccess();
  if (ok) initialized_ = 1;
  return ok ? 1 : 0;
}

int W83627hf::SetParam(std::string_view key, uint32_t value) {
  if (equalsIgnoringCase(key, "SLVADD")) {
    slave_ = static_cast<uint8_t>(value);
  } else {
    setCommonParam(key, value);
  }
  return 1;
}

int W83627hf::GetParam(std::string& key, std::string& value, int index) {
  const std::array<SavedParam, 4> params = {{{"SLVADD", slave_}, {"DIODE", diode_}, {"CLK", clk_}, {"BOARD", board_}}};
  return getSavedParam(params, index, key, value);
}

}  // namespace osm::hw
