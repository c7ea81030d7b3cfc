// The address/data port pair through which an LPC hardware monitor's registers
// are reached: the register number is written to base+5, the data moves at base+6.
#pragma once

#include "port_unit.h"
#include "sim_chip.h"

namespace osm::boardsim {

class LpcWindow final : public PortUnit {
 public:
  static constexpr uint16_t kAddressOffset = 5;
  static constexpr uint16_t kDataOffset = 6;
  static constexpr uint16_t kSpan = 8;

  explicit LpcWindow(SimChip& chip) : chip_(chip) {}

  bool in(uint16_t offset, uint8_t& value) override {
    if (!chip_.answering()) return false;
    if (offset == kAddressOffset) {
      value = address_;
    } else if (offset == kDataOffset) {
      value = chip_.read(address_);
    } else {
      return false;
    }
    return true;
  }
  bool out(uint16_t offset, uint8_t value) override {
    if (!chip_.answering()) return false;
    if (offset == kAddressOffset) {
      address_ = value & 0x7F;  // bit 7 of the address port is the busy flag, not address
      return true;
    }
    if (offset == kDataOffset) {
      chip_.write(address_, value);
      return true;
    }
    return false;
  }

 private:
  SimChip& chip_;
  uint8_t address_ = 0;
};

}  // namespace osm::boardsim
