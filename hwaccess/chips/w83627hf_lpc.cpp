/*
 * Implements the LPC variant. Each register access goes through the index/data port pair at port_,
 * Initialize runs only the shared register setup, and the VBAT monitor value is adjusted per
 * board.
 */
#include "w83627hf_lpc.h"

#include <array>

#include "chip_params.h"
#include "register_access.h"

namespace osm::hw {

bool W83627hfLpc::readReg(uint8_t reg, uint8_t& value) { return IndexedRegisters{device(), port_}.read(reg, value); }

bool W83627hfLpc::writeReg(uint8_t reg, uint8_t value) { return IndexedRegisters{device(), port_}.write(reg, value); }

uint8_t W83627hfLpc::vbatMonitorValue(uint8_t read) const {
  const VbatMonitorSetting& setting = boardQuirks(board_).w83627hfLpcVbatMonitor;
  // A board's replacement value is used as it is; otherwise the base class value is ANDed with the
  // board's keep mask.
  if (setting.replacement) return *setting.replacement;
  return static_cast<uint8_t>(WinbondMonitor::vbatMonitorValue(read) & setting.keep);
}

int W83627hfLpc::Initialize() {
  if (!initializeRegisters()) return 0;
  initialized_ = 1;
  return 1;
}

int W83627hfLpc::SetParam(std::string_view key, uint32_t value) {
  if (equalsIgnoringCase(key, "LPCADD")) {
    port_ = value;
  } else {
    setCommonParam(key, value);
  }
  return 1;
}

int W83627hfLpc::GetParam(std::string& key, std::string& value, int index) {
  const std::array<SavedParam, 4> params = {
      {{"LPCADD", port_}, {"DIODE", diode_}, {"CLK", clk_}, {"BOARD", board_, board_ != 0}}};
  return getSavedParam(params, index, key, value);
}

}  // namespace osm::hw
