/*
 * Implements what the Winbond monitors share on top of the readReg and writeReg that each driver
 * supplies. Every operation first selects a bank through register 0x4E with a read-modify-write
 * and then reads or writes inside that bank. A fan's speed comes from its count and a 3-bit
 * divisor code split over two registers; winbondFanRaw turns the pair into revolutions per second.
 * ReadRaw returns one raw byte, and ReadValue converts it according to the kind of input. The PWM
 * operations look their register up in the pwmOutputs table, which a driver may override. diode_
 * and clk_ are set through setCommonParam and feed initializeRegisters.
 */
#include "winbond_monitor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "chip_params.h"
#include "linear_conversion.h"

namespace osm::hw {

using namespace winbond;

namespace {

// Index order 0..2 is the fan number used by PwmOutput.fan. Fan 1 keeps its low bits at bits 5-4
// of 0x47 and its high bit at 0x20 of 0x5D. Fan 2 uses bits 7-6 of 0x47 and 0x40. Fan 3 uses bits
// 7-6 of 0x4B and 0x80.
constexpr std::array<WinbondFan, 3> kFans = {{
    {kRegFanCount1, kRegFanDivisor12, 4, 0x20},
    {kRegFanCount2, kRegFanDivisor12, 6, 0x40},
    {kRegFanCount3, kRegFanDivisor3, 6, 0x80},
}};

constexpr std::array<WinbondMonitor::PwmOutput, 2> kPwmOutputs = {{{kRegPwm1, 0}, {kRegPwm2, 1}}};

constexpr uint32_t kFanCountClock = 135000;
constexpr uint32_t kPulsesPerSecondDivisor = 6;
constexpr uint8_t kStatusBit = 0x10;  // the bit of 0x5A reported as a value
constexpr double kLowestTemperature = -20.0;

}  // namespace

// Worked example: a count of 135 with code 1 gives 135000 / 135 = 1000, shifted right once to 500,
// divided by 6 to 83. Only the low three bits of the code are used.
uint8_t winbondFanRaw(uint8_t count, uint8_t divisorCode) {
  if (count <= 1 || count == 0xFF) return 0;
  return static_cast<uint8_t>(((kFanCountClock / count) >> (divisorCode & 7)) / kPulsesPerSecondDivisor);
}

// A linear search by count register; any other register, 0x83 to 0x86 included, gives nullptr.
const WinbondFan* winbondFanByCount(uint8_t countReg) {
  auto it = std::ranges::find(kFans, countReg, &WinbondFan::countReg);
  return it == kFans.end() ? nullptr : &*it;
}

// at throws std::out_of_range for an index outside 0..2.
const WinbondFan& winbondFan(int index) { return kFans.at(static_cast<size_t>(index)); }

std::span<const WinbondMonitor::PwmOutput> WinbondMonitor::pwmOutputs() const { return kPwmOutputs; }

bool WinbondMonitor::isFanInput(uint8_t reg) const { return winbondFanByCount(reg) != nullptr; }

// Keeps bits 7-4, which include the fan divisors' high bits, and sets the four enable bits 3-0.
uint8_t WinbondMonitor::vbatMonitorValue(uint8_t read) const { return read | 0x0F; }

// Nothing is written when the read fails. The written value is (old & keep) | set.
bool WinbondMonitor::modifyReg(uint8_t reg, uint8_t keep, uint8_t set) {
  uint8_t value = 0;
  return readReg(reg, value) && writeReg(reg, static_cast<uint8_t>((value & keep) | set));
}

// Keeps bits 7-3, vendor-id bit 7 included, and puts the bank in bits 2-0, so a channel of 9
// selects bank 1.
bool WinbondMonitor::selectBank(uint8_t bank) { return modifyReg(kRegBankSelect, 0xF8, bank & 0x07); }

// Example for fan 1: 0x47 = 0x20 gives low bits 2, and bit 0x20 set in 0x5D adds 4, so the code is
// 6.
bool WinbondMonitor::readFanDivisorCode(const WinbondFan& fan, uint8_t& code) {
  uint8_t low = 0;
  uint8_t high = 0;
  if (!readReg(fan.lowBitsReg, low) || !readReg(kRegVbatMonitor, high)) return false;
  code = static_cast<uint8_t>(((low >> fan.lowBitsShift) & 0x03) | ((high & fan.highBitMask) ? 0x04 : 0));
  return true;
}

// Two separate read-modify-writes: code 5 writes 01 into the field and sets the fan's bit in 0x5D.
// If the second write fails, the first stays written.
bool WinbondMonitor::writeFanDivisorCode(const WinbondFan& fan, uint8_t code) {
  const auto field = static_cast<uint8_t>(0x03 << fan.lowBitsShift);
  return modifyReg(fan.lowBitsReg, static_cast<uint8_t>(~field), static_cast<uint8_t>((code & 0x03) << fan.lowBitsShift)) &&
         modifyReg(kRegVbatMonitor, static_cast<uint8_t>(~fan.highBitMask), (code & 0x04) ? fan.highBitMask : 0);
}

// Fan inputs read the divisor code before the count, and a failure there is FailedEarly. Inputs
// 0x81 and 0x82 read 0x50 of whichever bank is selected, so the caller's bank must be 1 or 2.
// Every other input is a plain register read.
WinbondMonitor::Sample WinbondMonitor::sampleInput(uint8_t reg, uint8_t& raw) {
  if (const WinbondFan* fan = winbondFanByCount(reg)) {
    uint8_t code = 0;
    if (!readFanDivisorCode(*fan, code)) return Sample::FailedEarly;
    uint8_t count = 0;
    if (!readReg(reg, count)) return Sample::Failed;
    raw = winbondFanRaw(count, code);
    return Sample::Ok;
  }
  if (reg == kInputTemp2 || reg == kInputTemp3) {
    // The half-degree bit in 0x51 is read with the whole degrees but not used.
    uint8_t whole = 0;
    uint8_t half = 0;
    if (!readReg(kRegTempWhole, whole) || !readReg(kRegTempHalf, half)) return Sample::Failed;
    raw = whole;
    return Sample::Ok;
  }
  return readReg(reg, raw) ? Sample::Ok : Sample::Failed;
}

// Returns without EndAccess when bank selection or the divisor read fails. A failed read of the
// input register itself returns 0 after EndAccess.
int WinbondMonitor::ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) {
  raw = 0;
  BeginAccess();
  if (!selectBank(channel)) return 0;
  uint8_t value = 0;
  const Sample sample = sampleInput(reg, value);
  if (sample == Sample::FailedEarly) return 0;
  EndAccess();
  if (sample != Sample::Ok) return 0;
  raw = value;
  return 1;
}

int WinbondMonitor::ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp,
                              int32_t offsetExp, double& value) {
  value = 0;
  uint8_t raw = 0;
  if (!ReadRaw(channel, reg, raw)) return 0;
  // Temperatures are signed bytes: a raw value of 0xF6 is -10 before the linear conversion.
  if (reg == kRegTemp1 || reg == kInputTemp2 || reg == kInputTemp3) {
    const double celsius = linearValue(static_cast<int8_t>(raw), m, b, resultExp, offsetExp);
    // Below -20 C only an open or shorted diode reads; report it as 0.
    value = (celsius >= kLowestTemperature) ? celsius : 0.0;
  } else if (isFanInput(reg)) {
    // Times 60 turns the per-second speed from winbondFanRaw into a per-minute value.
    value = linearValue(raw, m, b, resultExp, offsetExp) * 60.0;
  } else if (reg == kRegPwm1) {
    // The value is 16 or 0 and is not scaled.
    value = raw & kStatusBit;
  } else {
    value = linearValue(raw, m, b, resultExp, offsetExp);
  }
  return 1;
}

// The parameter is an int, so values outside a byte simply find nothing.
const WinbondMonitor::PwmOutput* WinbondMonitor::findPwmOutput(int pwmReg) const {
  for (const PwmOutput& output : pwmOutputs()) {
    if (output.pwmReg == pwmReg) return &output;
  }
  return nullptr;
}

// The divisor code is clamped to 0..6, so 9 becomes 6 and -1 becomes 0. An output whose fan is -1
// gets only its duty written.
int WinbondMonitor::ApplyFanPwm(int pwmReg, int divisorCode, int duty) {
  const auto code = static_cast<uint8_t>(std::clamp<int>(divisorCode, 0, kMaxDivisorCode));
  BeginAccess();
  if (!selectBank(0)) return 0;
  const PwmOutput* output = findPwmOutput(pwmReg);
  if (output == nullptr) return 0;
  if (output->fan >= 0 && !writeFanDivisorCode(winbondFan(output->fan), code)) return 0;
  if (!writeReg(output->pwmReg, static_cast<uint8_t>(duty))) return 0;
  EndAccess();
  return 1;
}

// The divisor is chosen by fan count register, not by the PWM table. A countReg outside a byte or
// not a fan count skips the divisor but still writes the duty. The divisor is written before the
// PWM lookup, so an unknown pwmReg still leaves it changed.
int WinbondMonitor::ApplyFanPwm2(int pwmReg, int countReg, int divisorCode, int duty) {
  const auto code = static_cast<uint8_t>(std::clamp<int>(divisorCode, 0, kMaxDivisorCode));
  BeginAccess();
  if (!selectBank(0)) return 0;
  if (countReg >= 0 && countReg <= 0xFF) {
    if (const WinbondFan* fan = winbondFanByCount(static_cast<uint8_t>(countReg))) {
      if (!writeFanDivisorCode(*fan, code)) return 0;
    }
  }
  const PwmOutput* output = findPwmOutput(pwmReg);
  if (output == nullptr) return 0;
  if (!writeReg(output->pwmReg, static_cast<uint8_t>(duty))) return 0;
  EndAccess();
  return 1;
}

// Only registers in the PWM table are read. duty is left as it was on any failure.
int WinbondMonitor::ReadFanDuty(uint8_t pwmReg, uint8_t& duty) {
  BeginAccess();
  if (!selectBank(0)) return 0;
  if (findPwmOutput(pwmReg) == nullptr) return 0;
  uint8_t value = 0;
  if (!readReg(pwmReg, value)) return 0;
  EndAccess();
  duty = value;
  return 1;
}

// The fixed writes select bank 4 for 0x51 and then return to bank 0. The return is needed because
// the later steps use bank-0 registers.
bool WinbondMonitor::initializeRegisters() {
  struct Write {
    uint8_t reg;
    uint8_t value;
  };
  static constexpr std::array<Write, 7> kSetup = {{
      {kRegBankSelect, kBank0WithVendorHigh},
      {kRegBeepControl, 0x95},
      {kRegIrqMask1, 0xFF},
      {kRegIrqMask2, 0x3F},
      {kRegBankSelect, kBank4WithVendorHigh},
      {0x51, 0x03},  // bank 4: beep and interrupt control
      {kRegBankSelect, kBank0WithVendorHigh},
  }};
  for (const Write& write : kSetup) {
    if (!writeReg(write.reg, write.value)) return false;
  }
  // The low two bits of clk_ go into bits 3-2 of 0x4B, so clk_ = 2 sets 0x08.
  if (!modifyReg(kRegFanDivisor3, 0xF3, static_cast<uint8_t>((clk_ & 0x03) << 2))) return false;
  uint8_t vbat = 0;
  if (!readReg(kRegVbatMonitor, vbat) || !writeReg(kRegVbatMonitor, vbatMonitorValue(vbat))) return false;
  // diode_ & 0x70 replaces bits 6-4 of 0x59; the default 0x30 sets bits 5 and 4.
  if (!modifyReg(kRegDiodeSelect, 0x8F, diode_ & 0x70)) return false;
  return writeReg(kRegConfig, 0x01);  // start monitoring
}

// Bank 4 stays selected afterwards; the read and PWM operations select their own bank first.
bool WinbondMonitor::writeBank4(std::span<const RegisterWrite> writes) {
  if (writes.empty()) return true;
  if (!writeReg(kRegBankSelect, kBank4WithVendorHigh)) return false;
  return std::ranges::all_of(writes, [this](const RegisterWrite& w) { return writeReg(w.reg, w.value); });
}

// Keys are matched ignoring case. DIODE and CLK keep only the low byte, and an unknown key returns
// false with nothing changed.
bool WinbondMonitor::setCommonParam(std::string_view key, uint32_t value) {
  if (equalsIgnoringCase(key, "DIODE")) {
    diode_ = static_cast<uint8_t>(value);
  } else if (equalsIgnoringCase(key, "CLK")) {
    clk_ = static_cast<uint8_t>(value);
  } else if (equalsIgnoringCase(key, "BOARD")) {
    board_ = value;
  } else {
    return false;
  }
  return true;
}

}  // namespace osm::hw
