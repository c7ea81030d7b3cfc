// The processors' thermal sensor on the SMBus: remote (die) temperature in
// register 0x01, local temperature in 0x00, both two's complement degrees;
// configuration and conversion rate written at 0x09/0x0A and read back at
// 0x03/0x04.
#include <array>

#include "chip_models.h"
#include "encoding.h"

namespace osm::boardsim {
namespace {

enum Input : size_t { Remote, Local };
constexpr uint8_t kLocal = 0x00, kRemote = 0x01, kConfigRead = 0x03, kRateRead = 0x04;
constexpr uint8_t kConfigWrite = 0x09, kRateWrite = 0x0A;
// An open remote diode reads as the top of the scale.
constexpr uint8_t kOpenDiode = 0x7F;

class CpuThermalSensor final : public SimChip {
 public:
  CpuThermalSensor() : SimChip("IntelXeon", {"temp", "local"}) {
    regs_[kRateRead] = 0x02;
    regs_[0xFE] = 0x4D;  // manufacturer
  }

  uint8_t read(uint8_t reg) override { return peek(reg, -1); }
  void write(uint8_t reg, uint8_t value) override {
    if (reg == kConfigWrite) regs_[kConfigRead] = value;
    if (reg == kRateWrite) regs_[kRateRead] = value;
    if (reg > kRemote && reg != 0xFE) regs_[reg] = value;
  }
  uint8_t peek(uint8_t reg, int) override {
    if (reg == kRemote) {
      const auto degrees = inputValue(Remote);
      return degrees ? encode::signedDegrees(*degrees) : kOpenDiode;
    }
    if (reg == kLocal) {
      const auto degrees = inputValue(Local);
      return degrees ? encode::signedDegrees(*degrees) : regs_[kLocal];
    }
    return regs_[reg];
  }
  void poke(uint8_t reg, uint8_t value, int) override { regs_[reg] = value; }

 private:
  std::array<uint8_t, 256> regs_{};
};

}  // namespace

std::unique_ptr<SimChip> makeCpuThermalSensor() { return std::make_unique<CpuThermalSensor>(); }

}  // namespace osm::boardsim
