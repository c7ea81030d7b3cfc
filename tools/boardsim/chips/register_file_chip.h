// A plain 256-byte register file on the SMBus: devices the drivers only write
// (path multiplexers) or that a test wants to script byte by byte.
#pragma once

#include <array>

#include "sim_chip.h"

namespace osm::boardsim {

class RegisterFileChip final : public SimChip {
 public:
  RegisterFileChip() : SimChip("regs", {}) {}
  uint8_t read(uint8_t reg) override { return regs_[reg]; }
  void write(uint8_t reg, uint8_t value) override { regs_[reg] = value; }
  uint8_t peek(uint8_t reg, int) override { return regs_[reg]; }
  void poke(uint8_t reg, uint8_t value, int) override { regs_[reg] = value; }

 private:
  std::array<uint8_t, 256> regs_{};
};

}  // namespace osm::boardsim
