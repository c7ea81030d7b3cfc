// ADM1027 hardware monitor on the SMBus: voltages 0x20-0x24 (nominal value at
// 3/4 of the scale), temperatures 0x25-0x27 (two's complement, 0x80 for an
// open diode), four 16-bit tachometers 0x28-0x2F (low byte first; reading it
// latches the high byte), pulses per revolution in 0x7B, PWM 0x30-0x32.
#include <array>

#include "chip_models.h"
#include "encoding.h"

namespace osm::boardsim {
namespace {

enum Input : size_t { In0, In1, In2, In3, In4, Temp1, Temp2, Temp3, Fan1, Fan2, Fan3, Fan4 };
const std::vector<std::string> kInputs{"in0",   "in1",   "in2",  "in3",  "in4",  "temp1",
                                       "temp2", "temp3", "fan1", "fan2", "fan3", "fan4"};
// Nominal input voltages, each reading 192 steps.
constexpr std::array<double, 5> kNominal{2.5, 2.25, 3.3, 5.0, 12.0};
// count = pulses per revolution * 2700000 / rpm (90 kHz clock, two periods).
constexpr double kTachClock = 2700000.0;
constexpr uint16_t kNoFan = 0xFFFF;
constexpr uint8_t kOpenDiode = 0x80;
constexpr uint8_t kPulses = 0x7B;

class Adm1027 final : public SimChip {
 public:
  Adm1027() : SimChip("ADM1027", kInputs) {
    regs_[0x30] = regs_[0x31] = regs_[0x32] = 0xFF;
    regs_[0x3D] = 0x27;  // device
    regs_[0x3E] = 0x41;  // company
    regs_[0x3F] = 0x60;  // revision
    regs_[0x40] = 0x04;
    regs_[kPulses] = 0x55;  // two pulses per revolution on every fan
  }

  uint8_t read(uint8_t reg) override {
    if (isTachLow(reg)) {
      const uint16_t count = tachCount((reg - 0x28) / 2);
      latchedHigh_ = static_cast<uint8_t>(count >> 8);
      return static_cast<uint8_t>(count);
    }
    if (isTachHigh(reg)) return latchedHigh_;
    return peek(reg, -1);
  }
  void write(uint8_t reg, uint8_t value) override {
    if (reg >= 0x20 && reg <= 0x2F) return;  // measured values
    if (reg >= 0x3D && reg <= 0x3F) return;  // identification
    regs_[reg] = value;
  }
  uint8_t peek(uint8_t reg, int) override {
    if (reg >= 0x20 && reg <= 0x24) {
      const auto volts = inputValue(In0 + (reg - 0x20));
      return volts ? encode::unsignedSteps(*volts, kNominal[reg - 0x20] / 192.0) : 0;
    }
    if (reg >= 0x25 && reg <= 0x27) {
      const auto degrees = inputValue(Temp1 + (reg - 0x25));
      return degrees ? encode::signedDegrees(*degrees) : kOpenDiode;
    }
    if (isTachLow(reg) || isTachHigh(reg)) {
      const uint16_t count = tachCount((reg - 0x28) / 2);
      return static_cast<uint8_t>(isTachLow(reg) ? count : count >> 8);
    }
    return regs_[reg];
  }
  void poke(uint8_t reg, uint8_t value, int) override { regs_[reg] = value; }
  std::optional<double> effectiveInput(size_t index) const override {
    if (index >= Fan1) return speed(static_cast<int>(index - Fan1));
    return SimChip::effectiveInput(index);
  }

 private:
  static bool isTachLow(uint8_t reg) { return reg >= 0x28 && reg <= 0x2F && (reg & 1) == 0; }
  static bool isTachHigh(uint8_t reg) { return reg >= 0x28 && reg <= 0x2F && (reg & 1) == 1; }
  // PWM1 drives fan 1, PWM2 fan 2, PWM3 fans 3 and 4.
  std::optional<double> speed(int fan) const {
    const auto nominal = inputValue(Fan1 + fan);
    if (!nominal) return std::nullopt;
    const uint8_t pwm = regs_[0x30 + (fan < 2 ? fan : 2)];
    return encode::fanSpeedAtDuty(*nominal, pwm, 255);
  }
  uint16_t tachCount(int fan) const {
    const unsigned pulses = ((regs_[kPulses] >> (2 * fan)) & 0x03) + 1;
    return static_cast<uint16_t>(encode::fanCount(speed(fan), pulses * kTachClock, kNoFan));
  }

  std::array<uint8_t, 256> regs_{};
  uint8_t latchedHigh_ = 0;
};

}  // namespace

std::unique_ptr<SimChip> makeAdm1027() { return std::make_unique<Adm1027>(); }

}  // namespace osm::boardsim
