/*
 * Drives the IT8712 monitor through its indexed address/data port. Initialize finds that port
 * through the Super-I/O configuration space, writes the setup table and any board-specific fixup,
 * and only then marks the chip ready. A fan read combines the tachometer count with the divisor
 * register's bits into a byte of revolutions per second; fan 1 is averaged over several samples. A
 * duty write also sets the matching fan's divisor. LPCADD, DIODE and BOARD are taken and saved,
 * BOARD only when it is nonzero.
 */
#include "it8712.h"

#include <algorithm>
#include <array>

#include "board_quirks.h"
#include "chip_params.h"
#include "input_value.h"
#include "register_access.h"
#include "superio.h"
#include "trimmed_mean.h"

namespace osm::hw {

using namespace it8712;

namespace {

constexpr std::array<uint8_t, 4> kEnterKey = {0x87, 0x01, 0x55, 0x55};
constexpr uint32_t kFanClock = 22500;

// Start monitoring, enable the fan tachometers and voltage/temperature inputs.
constexpr std::array<RegisterWrite, 8> kSetup = {{
    {0x00, 0x59},
    {0x04, 0x37},
    {0x05, 0xFF},
    {0x06, 0x07},
    {0x07, 0x37},
    {0x08, 0xFF},
    {0x09, 0x07},
    {0x13, 0x77},
}};

bool isFan(uint8_t reg) { return reg >= kRegFan1 && reg <= kRegFan3; }
bool isPwm(int reg) { return reg >= kRegFirstPwm && reg <= kRegLastPwm; }

// The fixup runs only when its register reads exactly the expected value. Its writes go in order
// and stop at the first failure. An empty fixup or a non-matching read succeeds without writing,
// while a failed read fails Initialize.
bool applyInitFixup(const IndexedRegisters& regs, const ConditionalWrites& fixup, const Pause& pause) {
  if (fixup.writes.empty()) return true;
  uint8_t value = 0;
  if (!regs.read(fixup.reg, value)) return false;
  if (value != fixup.whenRead) return true;
  const bool ok = std::ranges::all_of(fixup.writes, [&](const RegisterWrite& w) { return regs.write(w.reg, w.value); });
  pause(kInitFixupSettle);  // also after a failed write
  return ok;
}

InputKind inputKindOf(uint8_t reg) {
  if (isFan(reg)) return InputKind::kFan;
  if (reg >= kRegFirstTemp && reg <= kRegLastTemp) return InputKind::kTemperature;
  return InputKind::kUnsigned;
}

}  // namespace

// The raw byte is the fan clock divided by divisor × count. Example: count 90 with divisor 2 gives
// 22500 / 180 = 125 rps (7500 rpm). Counts of 0 and 0xFF give 0 without dividing.
uint8_t it8712FanRaw(uint32_t count, uint32_t divisor) {
  if (count == 0 || count == 0xFF) return 0;
  return static_cast<uint8_t>(kFanClock / (divisor * count));
}

bool It8712::findAddressPort() {
  SuperIo sio(device());
  uint16_t base = 0;
  if (!sio.enter(kEnterKey) || !sio.selectDevice(kLogicalDeviceEc) || !sio.readBase(base)) return false;
  // The port found here replaces any LPCADD value given earlier through SetParam.
  port_ = uint32_t{base} + kAddressPortOffset;
  return sio.write(kRegSuperIoConfigControl, 0x02);
}

int It8712::Initialize() {
  if (!findAddressPort()) return 0;
  const IndexedRegisters regs{device(), port_};
  // Writes go in table order; the first failure returns and leaves the chip uninitialized.
  for (const RegisterWrite& write : kSetup) {
    if (!regs.write(write.reg, write.value)) return 0;
  }
  if (!applyInitFixup(regs, boardQuirks(board_).it8712InitFixup, pause_)) return 0;
  initialized_ = 1;
  return 1;
}

bool It8712::readFanCount(uint8_t reg, uint8_t divisorBits, uint32_t& divisor, uint32_t& count) {
  const IndexedRegisters regs{device(), port_};
  switch (reg) {
    case kRegFan1: {
      // Fan 1's divisor is 2 to the power of bits 0–2, fan 2's uses bits 3–5, and fan 3 gets 8 or
      // 2 by bit 6. Example: bits 0x0B give fan 1 a divisor of 8 and fan 2 a divisor of 2.
      divisor = 1u << (divisorBits & 0x07);
      std::array<uint32_t, kFan1Samples> samples{};
      for (uint32_t& sample : samples) {
        uint8_t value = 0;
        if (!regs.read(reg, value)) return false;
        sample = value;
      }
      // One failed sample fails the whole reading; otherwise the trimmed mean of kFan1Samples
      // counts is used.
      count = trimmedMean(samples);
      return true;
    }
    case kRegFan2:
      divisor = 1u << ((divisorBits >> 3) & 0x07);
      break;
    default:
      divisor = (divisorBits & 0x40) ? 8 : 2;
      break;
  }
  uint8_t value = 0;
  if (!regs.read(reg, value)) return false;
  count = value;
  return true;
}

int It8712::ReadRaw(uint8_t /*channel*/, uint8_t reg, uint8_t& raw) {
  raw = 0;
  const IndexedRegisters regs{device(), port_};
  if (isFan(reg)) {
    uint8_t divisorBits = 0;
    uint32_t divisor = 0;
    uint32_t count = 0;
    // The divisor register is read first, because the count means nothing without it.
    if (!regs.read(kRegFanDivisor, divisorBits) || !readFanCount(reg, divisorBits, divisor, count)) return 0;
    raw = it8712FanRaw(count, divisor);
    return 1;
  }
  // Only registers inside the input range are read directly; any other register fails and leaves
  // raw at 0.
  if (reg >= kRegFirstInput && reg <= kRegLastInput) return regs.read(reg, raw) ? 1 : 0;
  return 0;
}

int It8712::ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                      double& value) {
  value = 0;
  uint8_t raw = 0;
  if (!ReadRaw(channel, reg, raw)) return 0;
  // Fan raw is already in rps, so fans ignore the factors and read as raw × 60 rpm.
  value = inputValue(inputKindOf(reg), raw, m, b, resultExp, offsetExp);
  return 1;
}

int It8712::ApplyFanPwm2(int pwmReg, int countReg, int divisorCode, int duty) {
  // The code is clamped to 0..kMaxDivisorCode. For fan 3, any nonzero code selects the divisor-8
  // bit.
  const auto code = static_cast<uint8_t>(std::clamp<int>(divisorCode, 0, kMaxDivisorCode));
  const IndexedRegisters regs{device(), port_};
  uint8_t divisors = 0;
  if (!regs.read(kRegFanDivisor, divisors)) return 0;
  switch (countReg) {
    case kRegFan1:
      divisors = static_cast<uint8_t>((divisors & ~0x07) | code);
      break;
    case kRegFan2:
      divisors = static_cast<uint8_t>((divisors & ~0x38) | (code << 3));
      break;
    case kRegFan3:
      divisors = static_cast<uint8_t>((divisors & ~0x40) | (code != 0 ? 0x40 : 0));
      break;
    default:
      return 0;
  }
  if (!regs.write(kRegFanDivisor, divisors) || !isPwm(pwmReg)) return 0;
  // Only the low seven bits of the duty are written, so a duty of 200 becomes 72.
  return regs.write(static_cast<uint8_t>(pwmReg), static_cast<uint8_t>(duty & 0x7F)) ? 1 : 0;
}

int It8712::ReadFanDuty(uint8_t pwmReg, uint8_t& duty) {
  if (!isPwm(pwmReg)) return 0;
  uint8_t value = 0;
  if (!IndexedRegisters{device(), port_}.read(pwmReg, value)) return 0;
  duty = value & 0x7F;
  return 1;
}

int It8712::SetParam(std::string_view key, uint32_t value) {
  if (equalsIgnoringCase(key, "LPCADD")) port_ = value;
  if (equalsIgnoringCase(key, "DIODE")) diode_ = static_cast<uint8_t>(value);
  if (equalsIgnoringCase(key, "BOARD")) board_ = value;
  return 1;
}

int It8712::GetParam(std::string& key, std::string& value, int index) {
  // BOARD is saved only when nonzero. Because it comes last, index 2 then returns 0, the same as
  // past the end.
  const std::array<SavedParam, 3> params = {{{"LPCADD", port_}, {"DIODE", diode_}, {"BOARD", board_, board_ != 0}}};
  return getSavedParam(params, index, key, value);
}

}  // namespace osm::hw
