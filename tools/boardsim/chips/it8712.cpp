// IT8712 environment controller behind its LPC window (base+5/base+6, base from
// logical device 4): fan counts 0x0D-0x0F with divisors in 0x0B (fan 1 bits
// 2-0 and fan 2 bits 5-3 as powers of two, fan 3 bit 6: 8 else 2), PWM
// 0x15-0x17 (bits 6-0 duty, 0-127), voltages 0x20-0x28 (16 mV), temperatures
// 0x29-0x2B (two's complement degrees).
#include <array>

#include "chip_models.h"
#include "encoding.h"
#include "lpc_window.h"

namespace osm::boardsim {
namespace {

// Indices into kInputs: voltages start at 0, temperatures at 9 and fans at 12, so a register
// offset added to a base picks the input.
enum Input : size_t { In0, Temp1 = 9, Fan1 = 12 };
const std::vector<std::string> kInputs{"in0", "in1", "in2",   "in3",   "in4",   "in5",  "in6",
                                       "in7", "in8", "temp1", "temp2", "temp3", "fan1", "fan2", "fan3"};
constexpr double kVoltLsb = 0.016;
constexpr double kFanClock = 1350000.0;
constexpr uint8_t kDivisors = 0x0B, kOpenDiode = 0x80;

class It8712 final : public SimChip {
 public:
  It8712() : SimChip("IT8712", kInputs), window_(*this) {
    // 0x09 sets the fan 1 and fan 2 codes to 1 (divisor 2) and leaves bit 6 clear, so fan 3 also
    // divides by 2.
    regs_[kDivisors] = 0x09;  // divisor 2 on every fan
    regs_[0x15] = regs_[0x16] = regs_[0x17] = 0x7F;
    regs_[0x58] = 0x90;  // vendor
  }

  uint8_t read(uint8_t reg) override { return peek(reg, -1); }
  void write(uint8_t reg, uint8_t value) override {
    // Counts, voltages, temperatures and the vendor byte ignore bus writes. poke still stores
    // them, but peek recomputes every one of them except 0x58.
    if ((reg >= 0x0D && reg <= 0x0F) || (reg >= 0x20 && reg <= 0x2B) || reg == 0x58) return;
    regs_[reg] = value;
  }
  uint8_t peek(uint8_t reg, int) override {
    // Register 0x0D is fan 1, 0x0E fan 2 and 0x0F fan 3.
    if (reg >= 0x0D && reg <= 0x0F) return fanCount(reg - 0x0D);
    if (reg >= 0x20 && reg <= 0x28) {
      const auto volts = inputValue(In0 + (reg - 0x20));
      return volts ? encode::unsignedSteps(*volts, kVoltLsb) : 0;
    }
    if (reg >= 0x29 && reg <= 0x2B) {
      const auto degrees = inputValue(Temp1 + (reg - 0x29));
      return degrees ? encode::signedDegrees(*degrees) : kOpenDiode;
    }
    return regs_[reg];
  }
  void poke(uint8_t reg, uint8_t value, int) override { regs_[reg] = value; }
  PortUnit* lpcWindow() override { return &window_; }
  std::optional<uint8_t> lpcLogicalDevice() const override { return 0x04; }
  // Fan inputs report the speed after PWM is applied, not the nominal value from the board.
  std::optional<double> effectiveInput(size_t index) const override {
    if (index >= Fan1) return speed(static_cast<int>(index - Fan1));
    return SimChip::effectiveInput(index);
  }

 private:
  // Fans 1 and 2 take 3-bit power-of-two codes; fan 3 has only bit 6.
  unsigned divisor(int fan) const {
    const uint8_t bits = regs_[kDivisors];
    if (fan == 0) return 1u << (bits & 0x07);
    if (fan == 1) return 1u << ((bits >> 3) & 0x07);
    return bits & 0x40 ? 8 : 2;
  }
  std::optional<double> speed(int fan) const {
    const auto nominal = inputValue(Fan1 + fan);
    if (!nominal) return std::nullopt;
    // Bit 7 of the PWM register is masked off, so duty runs from 0 to 127 against a full scale of
    // 127.
    return encode::fanSpeedAtDuty(*nominal, regs_[0x15 + fan] & 0x7F, 0x7F);
  }
  uint8_t fanCount(int fan) const {
    // For example, a 3000 rpm fan at duty 127 with divisor 2 gives round(675000 / 3000) = 225. A
    // stopped or unconnected fan reads 255.
    return static_cast<uint8_t>(encode::fanCount(speed(fan), kFanClock / divisor(fan), 255));
  }

  std::array<uint8_t, 256> regs_{};
  LpcWindow window_;
};

}  // namespace

std::unique_ptr<SimChip> makeIt8712() { return std::make_unique<It8712>(); }

}  // namespace osm::boardsim
