// PC87366 Super-I/O monitoring units, each at the I/O base of its logical
// device: fans (device 9; per fan i a status port at base+8+3i with the
// divisor code in bits 6-5, bit 0 monitoring on and bit 2 overflow, write 1 to
// clear; the count at base+7+3i = 480000 / (rpm * 2^code)), voltages (device
// 13) and temperatures (device 14): channel select at base+9, control at
// base+10 (write bit 0 to convert, bit 7 reads 1 when done, write 1 to clear),
// the selected channel's value at base+11.
#include <array>

#include "chip_models.h"
#include "encoding.h"

namespace osm::boardsim {
namespace {

constexpr size_t kFans = 3, kVoltages = 14, kTemperatures = 3;
constexpr size_t kFan1 = 0, kIn0 = kFan1 + kFans, kTemp1 = kIn0 + kVoltages;
constexpr double kFanClock = 480000.0;
// 8-bit converter over the 2.444 V reference.
constexpr double kVoltLsb = 2.444 / 256;
constexpr uint8_t kOpenDiode = 0x80;
constexpr uint16_t kUnitSpan = 16;
constexpr uint8_t kFanLdn = 0x09, kVoltageLdn = 0x0D, kTemperatureLdn = 0x0E;
constexpr uint8_t kStatusOn = 0x01, kStatusOverflow = 0x04, kReady = 0x80, kConvert = 0x01;

std::vector<std::string> pc87366Inputs() {
  std::vector<std::string> names;
  for (size_t i = 0; i < kFans; ++i) names.push_back("fan" + std::to_string(i + 1));
  for (size_t i = 0; i < kVoltages; ++i) names.push_back("in" + std::to_string(i));
  for (size_t i = 0; i < kTemperatures; ++i) names.push_back("temp" + std::to_string(i + 1));
  return names;
}

class Pc87366;

class FanUnit final : public PortUnit {
 public:
  explicit FanUnit(const Pc87366& chip) : chip_(chip) { regs_.fill(0); for (size_t f = 0; f < kFans; ++f) regs_[status(f)] = kStatusOn | 0x20; }
  bool in(uint16_t offset, uint8_t& value) override;
  bool out(uint16_t offset, uint8_t value) override;
  std::array<uint8_t, kUnitSpan>& regs() { return regs_; }

 private:
  static uint16_t status(size_t fan) { return static_cast<uint16_t>(8 + 3 * fan); }
  std::optional<size_t> countOf(uint16_t offset) const {
    if (offset >= 7 && offset <= 13 && (offset - 7) % 3 == 0) return (offset - 7) / 3;
    return std::nullopt;
  }
  std::optional<size_t> statusOf(uint16_t offset) const {
    if (offset >= 8 && offset <= 14 && (offset - 8) % 3 == 0) return (offset - 8) / 3;
    return std::nullopt;
  }
  uint8_t count(size_t fan);

  const Pc87366& chip_;
  std::array<uint8_t, kUnitSpan> regs_{};
};

class ConverterUnit final : public PortUnit {
 public:
  ConverterUnit(const Pc87366& chip, bool temperatures) : chip_(chip), temperatures_(temperatures) {}
  bool in(uint16_t offset, uint8_t& value) override;
  bool out(uint16_t offset, uint8_t value) override;
  std::array<uint8_t, kUnitSpan>& regs() { return regs_; }

 private:
  static constexpr uint16_t kChannel = 9, kControl = 10, kValue = 11;
  std::optional<uint8_t> measured() const;

  const Pc87366& chip_;
  bool temperatures_;
  std::array<uint8_t, kUnitSpan> regs_{};
};

class Pc87366 final : public SimChip {
 public:
  Pc87366() : SimChip("PC87366", pc87366Inputs()), fans_(*this), voltages_(*this, false), temperatures_(*this, true) {}

  // Registers as the operator addresses them: bank 0 fans, 1 voltages, 2
  // temperatures; the register is the offset from the unit's base.
  uint8_t read(uint8_t reg) override { return peek(reg, 0); }
  void write(uint8_t reg, uint8_t value) override { poke(reg, value, 0); }
  uint8_t peek(uint8_t reg, int bank) override { return unitRegs(bank)[reg % kUnitSpan]; }
  void poke(uint8_t reg, uint8_t value, int bank) override { unitRegs(bank)[reg % kUnitSpan] = value; }
  std::vector<UnitSlot> superIoUnits() override {
    return {{kFanLdn, kUnitSpan, &fans_}, {kVoltageLdn, kUnitSpan, &voltages_}, {kTemperatureLdn, kUnitSpan, &temperatures_}};
  }
  std::optional<double> value(size_t index) const { return inputValue(index); }

 private:
  std::array<uint8_t, kUnitSpan>& unitRegs(int bank) {
    if (bank == 1) return voltages_.regs();
    if (bank == 2) return temperatures_.regs();
    return fans_.regs();
  }

  FanUnit fans_;
  ConverterUnit voltages_;
  ConverterUnit temperatures_;
};

uint8_t FanUnit::count(size_t fan) {
  const auto rpm = chip_.answering() ? chip_.value(kFan1 + fan) : std::nullopt;
  const unsigned code = (regs_[status(fan)] >> 5) & 0x03;
  // A stopped fan gives no pulse to count: the count stays 0 and overflow is flagged.
  if (!rpm || *rpm <= 0) {
    regs_[status(fan)] |= kStatusOverflow;
    return 0;
  }
  const uint32_t c = encode::fanCount(rpm, kFanClock / (1u << code), 0x100);
  if (c > 0xFF) regs_[status(fan)] |= kStatusOverflow;
  return static_cast<uint8_t>(c > 0xFF ? 0xFF : c);
}

bool FanUnit::in(uint16_t offset, uint8_t& value) {
  if (!chip_.answering() || offset >= kUnitSpan) return false;
  if (const auto fan = countOf(offset)) {
    value = count(*fan);
  } else {
    value = regs_[offset];
  }
  return true;
}

bool FanUnit::out(uint16_t offset, uint8_t value) {
  if (!chip_.answering() || offset >= kUnitSpan) return false;
  if (statusOf(offset)) {
    const uint8_t cleared = regs_[offset] & ~(value & kStatusOverflow);
    regs_[offset] = static_cast<uint8_t>((value & ~kStatusOverflow) | (cleared & kStatusOverflow));
  } else if (!countOf(offset)) {
    regs_[offset] = value;
  }
  return true;
}

std::optional<uint8_t> ConverterUnit::measured() const {
  const uint8_t channel = regs_[kChannel];
  if (temperatures_) {
    if (channel >= kTemperatures) return std::nullopt;
    const auto degrees = chip_.value(kTemp1 + channel);
    return degrees ? encode::signedDegrees(*degrees) : kOpenDiode;
  }
  if (channel >= kVoltages) return std::nullopt;
  const auto volts = chip_.value(kIn0 + channel);
  return volts ? encode::unsignedSteps(*volts, kVoltLsb) : 0;
}

bool ConverterUnit::in(uint16_t offset, uint8_t& value) {
  if (!chip_.answering() || offset >= kUnitSpan) return false;
  const auto reading = offset == kValue ? measured() : std::nullopt;
  value = reading ? *reading : regs_[offset];
  return true;
}

bool ConverterUnit::out(uint16_t offset, uint8_t value) {
  if (!chip_.answering() || offset >= kUnitSpan) return false;
  if (offset != kControl) {
    regs_[offset] = value;
    return true;
  }
  uint8_t control = static_cast<uint8_t>((regs_[kControl] & kReady) | (value & ~(kReady | kConvert)));
  if (value & kReady) control &= ~kReady;
  if (value & kConvert) control |= kReady;  // conversions finish at once
  regs_[kControl] = control;
  return true;
}

}  // namespace

std::unique_ptr<SimChip> makePc87366() { return std::make_unique<Pc87366>(); }

}  // namespace osm::boardsim
