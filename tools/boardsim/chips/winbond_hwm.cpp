#include "winbond_hwm.h"

#include "encoding.h"

namespace osm::boardsim {
namespace {

// Input order; the names are those of the board description.
enum Input : size_t { In0, In1, In2, In3, In4, In5, In6, In7, In8, Temp1, Temp2, Temp3, Fan1, Fan2, Fan3, Fan3a };
const std::vector<std::string> kInputs{"in0",   "in1",   "in2",   "in3",  "in4",  "in5",  "in6",  "in7",
                                       "in8",   "temp1", "temp2", "temp3", "fan1", "fan2", "fan3", "fan3a",
                                       "fan3b", "fan3c", "fan3d"};

constexpr double kVoltLsb = 0.016;            // 16 mV per step at the pin
constexpr double kFanClock = 1350000.0;        // count = 1350000 / (rpm * divisor)
constexpr uint8_t kBankSelect = 0x4E, kVendorId = 0x4F, kAddress = 0x48;
constexpr uint8_t kFanDivisor = 0x47, kFan3Divisor = 0x4B, kDivisorBit2 = 0x5D, kChipIdReg = 0x58;
// A disconnected thermal diode reads as the top of the scale.
constexpr uint8_t kOpenDiode = 0x7F;

bool banked(uint8_t reg) { return reg >= 0x50 && reg <= 0x5F; }

}  // namespace

WinbondHwm::WinbondHwm(const WinbondVariant& variant)
    : SimChip(variant.model, kInputs), variant_(variant), pwmOfFan_(variant.pwmOfFan), window_(*this) {
  // Power-on values of the registers the drivers touch.
  regs_[0x40] = 0x01;
  regs_[kFanDivisor] = 0x5F;  // fans 1 and 2 divisor 2
  regs_[kAddress] = 0x2D;
  regs_[kFan3Divisor] = 0x44;  // fan 3 divisor 2
  regs_[kBankSelect] = 0x80;
  for (uint8_t r = 0x20; r <= 0x26; ++r) regs_[r] = 0;
  banked_[0][kChipIdReg - 0x50] = variant.chipId;
  banked_[0][0x59 - 0x50] = 0x70;
  for (uint8_t pwm : variant.pwmOfFan)
    if (pwm) banked_[0][pwm - 0x50] = 0xFF;  // fans start at full speed
  banked_[0][kDivisorBit2 - 0x50] = 0x00;
}

std::optional<uint8_t> WinbondHwm::smbusAddress() const {
  if (!onSmbus_) return std::nullopt;
  return static_cast<uint8_t>((regs_[kAddress] & 0x7F) << 1);
}

void WinbondHwm::setSmbusAddress(uint8_t address8) {
  onSmbus_ = true;
  regs_[kAddress] = address8 >> 1;
}

// fan3-select=PORT (chips with an input selector); fanN-pwm=REG rewires which
// bank 0 PWM register drives fan N on this board (0: none).
bool WinbondHwm::setOption(std::string_view key, uint32_t value) {
  if (key == "fan3-select" && variant_.fan3Select && value <= 0xFFFF) {
    fan3SelectPort_ = static_cast<uint16_t>(value);
    return true;
  }
  // The PWM register driving the fans behind the selector (0: none).
  if (key == "selected-fan-pwm" && variant_.fan3Select && (value == 0 || (value >= 0x50 && value <= 0x5F))) {
    selectedFanPwm_ = static_cast<uint8_t>(value);
    return true;
  }
  for (int fan = 0; fan < 3; ++fan) {
    if (key != "fan" + std::to_string(fan + 1) + "-pwm") continue;
    if (value != 0 && (value < 0x50 || value > 0x5F)) return false;
    pwmOfFan_[fan] = static_cast<uint8_t>(value);
    return true;
  }
  return false;
}

unsigned WinbondHwm::divisorCode(int fan) const {
  const uint8_t low = fan == 2 ? regs_[kFan3Divisor] >> 6 : regs_[kFanDivisor] >> (fan == 0 ? 4 : 6);
  const uint8_t high = banked_[0][kDivisorBit2 - 0x50] >> (5 + fan);
  return (low & 0x03) | (high & 0x01) << 2;
}

// Fan 3 of a chip with an input selector counts the input whose select bit
// (2..5 of the board port) is set; with none set it counts its own input.
size_t WinbondHwm::fanInput(int fan) const {
  if (fan != 2 || !fan3SelectPort_) return Fan1 + fan;
  const auto select = probe(*fan3SelectPort_);
  if (select)
    for (size_t bit = 0; bit < 4; ++bit)
      if (*select & (0x04 << bit)) return Fan3a + bit;
  return Fan3;
}

std::optional<double> WinbondHwm::fanSpeed(int fan) const {
  const size_t input = fanInput(fan);
  const auto nominal = inputValue(input);
  if (!nominal) return std::nullopt;
  const uint8_t pwm = input >= Fan3a ? selectedFanPwm_ : pwmOfFan_[fan];
  if (!pwm) return nominal;
  return encode::fanSpeedAtDuty(*nominal, banked_[0][pwm - 0x50], 255);
}

std::optional<double> WinbondHwm::effectiveInput(size_t index) const {
  if (index >= Fan1 && index <= Fan3) return fanSpeed(static_cast<int>(index - Fan1));
  const auto nominal = SimChip::effectiveInput(index);
  if (index >= Fan3a && nominal && selectedFanPwm_)
    return encode::fanSpeedAtDuty(*nominal, banked_[0][selectedFanPwm_ - 0x50], 255);
  return nominal;
}

uint8_t WinbondHwm::fanCount(int fan) const {
  const double divisor = 1u << divisorCode(fan);
  return static_cast<uint8_t>(encode::fanCount(fanSpeed(fan), kFanClock / divisor, 255));
}

// Registers the chip's converters fill; none for storage registers and for
// inputs with nothing connected to them.
std::optional<uint8_t> WinbondHwm::measured(uint8_t reg, uint8_t bank) const {
  if (reg >= 0x20 && reg <= 0x26) {
    const auto volts = inputValue(In0 + (reg - 0x20));
    return volts ? encode::unsignedSteps(*volts, kVoltLsb) : std::optional<uint8_t>();
  }
  if (reg == 0x27) {
    const auto degrees = inputValue(Temp1);
    return degrees ? encode::signedDegrees(*degrees) : kOpenDiode;
  }
  if (reg >= 0x28 && reg <= 0x2A) return fanCount(reg - 0x28);
  if ((reg == 0x50 || reg == 0x51) && (bank == 1 || bank == 2)) {
    const auto degrees = inputValue(bank == 1 ? Temp2 : Temp3);
    if (!degrees) return reg == 0x50 ? kOpenDiode : 0x80;
    const auto pair = encode::halfDegrees(*degrees);
    return reg == 0x50 ? pair.high : pair.low;
  }
  if ((reg == 0x50 || reg == 0x51) && bank == 5) {
    const auto volts = inputValue(reg == 0x50 ? In7 : In8);
    return volts ? encode::unsignedSteps(*volts, kVoltLsb) : std::optional<uint8_t>();
  }
  return std::nullopt;
}

uint8_t WinbondHwm::readAt(uint8_t reg, uint8_t bank) {
  if (reg == kVendorId) return regs_[kBankSelect] & 0x80 ? 0x5C : 0xA3;
  if (const auto value = measured(reg, bank)) return *value;
  return banked(reg) ? banked_[bank][reg - 0x50] : regs_[reg];
}

uint8_t WinbondHwm::read(uint8_t reg) { return readAt(reg, bank()); }

void WinbondHwm::write(uint8_t reg, uint8_t value) {
  // The value RAM is the converters' and the identification registers are fixed.
  if ((reg >= 0x20 && reg <= 0x2A) || reg == kVendorId) return;
  if (banked(reg)) {
    if (bank() == 0 && reg == kChipIdReg) return;
    banked_[bank()][reg - 0x50] = value;
    return;
  }
  regs_[reg] = value;
}

uint8_t WinbondHwm::peek(uint8_t reg, int bank) { return readAt(reg, bank < 0 ? this->bank() : static_cast<uint8_t>(bank)); }

void WinbondHwm::poke(uint8_t reg, uint8_t value, int bank) {
  const uint8_t b = bank < 0 ? this->bank() : static_cast<uint8_t>(bank);
  if (banked(reg)) {
    banked_[b][reg - 0x50] = value;
  } else {
    regs_[reg] = value;
  }
}

}  // namespace osm::boardsim
