/*
 * Drives an ADM1027 over SMBus at a configurable slave address. Initialize masks the interrupts,
 * starts monitoring and applies the Vcc flag. ReadRaw returns the register byte for ordinary
 * inputs. For the four tachometers it returns a byte-sized speed built from the 16-bit count and
 * the pulses code in 0x7B, and ReadValue scales the byte by input kind. ApplyFanPwm2 rewrites one
 * tachometer's pulses field, then writes the PWM duty.
 */
#include "adm1027.h"

#include <algorithm>
#include <array>
#include <optional>

#include "chip_params.h"
#include "input_value.h"
#include "register_access.h"

namespace osm::hw {

using namespace adm1027;

namespace {

constexpr uint32_t kTachClock = 45000;

// Bit position of each tachometer's field in 0x7B; the count is the register
// (low byte) and the next one (high byte).
std::optional<uint8_t> pulsesShift(int tachReg) {
  // Keys are the tachometers' low-byte registers; any other register is not a tachometer.
  switch (tachReg) {
    case 0x28:
      return 0;
    case 0x2A:
      return 2;
    case 0x2C:
      return 4;
    case 0x2E:
      return 6;
    default:
      return std::nullopt;
  }
}

bool isPwm(int reg) { return reg >= kRegFirstPwm && reg <= kRegLastPwm; }

InputKind inputKindOf(uint8_t reg) {
  // The kind picks the scaling in inputValue: tachometers as fans, 0x25 to 0x27 as temperatures,
  // the rest unsigned.
  if (pulsesShift(reg)) return InputKind::kFan;
  if (reg >= kRegFirstTemp && reg <= kRegLastTemp) return InputKind::kTemperature;
  return InputKind::kUnsigned;
}

}  // namespace

uint8_t adm1027FanRaw(uint16_t count, uint8_t pulsesCode) {
  if (count == 0 || count == 0xFFFF) return 0;
  // E.g. code 1, count 900: 2 * 45000 / 900 = 100; results above 255 keep only their low byte.
  return static_cast<uint8_t>((uint32_t{pulsesCode} + 1) * kTachClock / count);
}

int Adm1027::Initialize() {
  const SmbusRegisters regs{device(), slave_};
  // Only bit 0 of the flag counts, mapped to bit 7 of configuration 1.
  const uint8_t vccBit = (vccFlag_ & 1) ? 0x80 : 0x00;
  // Stops at the first failed transfer, leaving initialized_ unset and skipping the remaining
  // writes.
  if (!regs.write(kRegInterruptMask1, 0xFF) || !regs.write(kRegInterruptMask2, 0xFF) ||
      !modifyRegister(regs, kRegConfig1, 0xFF, static_cast<uint8_t>(0x01 | vccBit)) ||
      !regs.write(kRegThermMask, 0x00) || !regs.write(kRegConfig3, 0xF8)) {
    return 0;
  }
  initialized_ = 1;
  return 1;
}

int Adm1027::ReadRaw(uint8_t /*channel*/, uint8_t reg, uint8_t& raw) {
  raw = 0;
  const SmbusRegisters regs{device(), slave_};
  const auto shift = pulsesShift(reg);
  if (!shift) return regs.read(reg, raw) ? 1 : 0;
  uint8_t pulses = 0;
  uint8_t low = 0;
  uint8_t high = 0;
  // The low byte is read first: it latches the high byte.
  if (!regs.read(kRegFanPulses, pulses) || !regs.read(reg, low) || !regs.read(static_cast<uint8_t>(reg + 1), high)) {
    return 0;
  }
  // E.g. high 0x03 and low 0x84 give a count of 900.
  raw = adm1027FanRaw(static_cast<uint16_t>(high << 8 | low), (pulses >> *shift) & 0x03);
  return 1;
}

int Adm1027::ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                       double& value) {
  value = 0;
  uint8_t raw = 0;
  if (!ReadRaw(channel, reg, raw)) return 0;
  value = inputValue(inputKindOf(reg), raw, m, b, resultExp, offsetExp);
  return 1;
}

int Adm1027::ApplyFanPwm2(int pwmReg, int countReg, int divisorCode, int duty) {
  // The code is clamped to 0..3, e.g. 5 becomes 3.
  const auto code = static_cast<uint8_t>(std::clamp<int>(divisorCode, 0, kMaxPulsesCode));
  const SmbusRegisters regs{device(), slave_};
  uint8_t pulses = 0;
  if (!regs.read(kRegFanPulses, pulses)) return 0;
  const auto shift = pulsesShift(countReg);
  if (!shift) return 0;
  // Clears this tachometer's two bits and inserts the code, e.g. shift 2, 0xFF and code 1 give
  // 0xF7.
  pulses = static_cast<uint8_t>((pulses & ~(0x03 << *shift)) | (code << *shift));
  if (!regs.write(kRegFanPulses, pulses)) return 0;
  // The pulses are already written when the PWM register is checked, so an out-of-range pwmReg
  // still changes them before returning 0.
  if (!isPwm(pwmReg)) return 0;
  return regs.write(static_cast<uint8_t>(pwmReg), static_cast<uint8_t>(duty)) ? 1 : 0;
}

int Adm1027::ReadFanDuty(uint8_t pwmReg, uint8_t& duty) {
  if (!isPwm(pwmReg)) return 0;
  return SmbusRegisters{device(), slave_}.read(pwmReg, duty) ? 1 : 0;
}

int Adm1027::SetParam(std::string_view key, uint32_t value) {
  // Unknown keys are accepted too; the result is always 1.
  if (equalsIgnoringCase(key, "SLVADD")) slave_ = static_cast<uint8_t>(value);
  if (equalsIgnoringCase(key, "VCCFLAG")) vccFlag_ = static_cast<uint8_t>(value);
  return 1;
}

int Adm1027::GetParam(std::string& key, std::string& value, int index) {
  // Reports the current fields, including the defaults 0x5C and 0 when never set.
  const std::array<SavedParam, 2> params = {{{"SLVADD", slave_}, {"VCCFLAG", vccFlag_}}};
  return getSavedParam(params, index, key, value);
}

}  // namespace osm::hw
