/*
 * Drives the W83782D on top of the shared Winbond monitor code, reaching its registers over SMBus
 * at the address in slave_. Initialize runs the family set-up and then one board step: either it
 * routes the extra fan inputs through the Super-I/O, or it makes the board's bank-4 writes.
 * ReadRaw reads inputs 0x83 to 0x86 through fan 3's count register once selectInput has switched
 * the multiplexer. Every input is read kSamples times and reduced with trimmedMean. slave_ is set
 * and reported through the SLVADD parameter next to the shared ones.
 */
#include "w83782d.h"

#include <array>

#include "chip_params.h"
#include "register_access.h"
#include "superio.h"
#include "trimmed_mean.h"

namespace osm::hw {

using namespace winbond;
using namespace w83782d;

namespace {

// 0x5A and 0x5B are crossed over compared with the shared table, and 0x5F has no fan, so
// ApplyFanPwm writes only its duty.
constexpr std::array<WinbondMonitor::PwmOutput, 4> kPwmOutputs = {{
    {kRegPwm1, 1},  // 0x5A drives fan 2
    {kRegPwm2, 0},  // 0x5B drives fan 1
    {kRegPwm3, 2},
    {kRegPwm4, -1},
}};

// An inclusive range of input numbers, 0x83 to 0x86, that the driver handles itself rather than
// chip registers.
bool isSelectedFan(uint8_t reg) { return reg >= kFirstSelectedFan && reg <= kLastSelectedFan; }

}  // namespace

bool W83782d::readReg(uint8_t reg, uint8_t& value) { return SmbusRegisters{device(), slave_}.read(reg, value); }

bool W83782d::writeReg(uint8_t reg, uint8_t value) { return SmbusRegisters{device(), slave_}.write(reg, value); }

std::span<const WinbondMonitor::PwmOutput> W83782d::pwmOutputs() const { return kPwmOutputs; }

bool W83782d::isFanInput(uint8_t reg) const { return WinbondMonitor::isFanInput(reg) || isSelectedFan(reg); }

// Looks for the Super-I/O on both configuration ports and clears bit 2 of register 0x24. It then
// reads the base of logical device 7 and keeps it aligned down to 16 bytes, so a base of 0x0E05 is
// stored as 0x0E00.
bool W83782d::setUpInputSelect() {
  static constexpr std::array<uint32_t, 2> kPorts = {superio::kPrimaryPort, superio::kSecondaryPort};
  const auto port = findSuperIo(device(), kPorts, kSuperIoChipId);
  if (!port) return false;
  SuperIo sio(device(), *port);
  uint16_t base = 0;
  const bool ok = modifyRegister(sio, kRegSuperIoMultiFunction, 0xFB, 0) && sio.selectDevice(kLogicalDeviceGpio) &&
                  sio.readBase(base);
  if (ok) inputSelectBase_ = base & 0xFFF0u;
  const bool activated = ok && sio.write(superio::kRegActivate, 1);
  // exit runs whatever happened before, so the Super-I/O leaves configuration mode on failure too.
  const bool left = sio.exit();
  return activated && left;
}

// Boards with the input-select quirk get the Super-I/O step instead of the bank-4 writes, never
// both.
bool W83782d::boardRegisters() {
  const BoardQuirks& quirks = boardQuirks(board_);
  if (quirks.w83782dInputSelect) return setUpInputSelect();
  return writeBank4(quirks.w83782dBank4Writes);
}

// initialized_ is set only when both the shared registers and the board step succeed.
int W83782d::Initialize() {
  if (!initializeRegisters() || !boardRegisters()) return 0;
  initialized_ = 1;
  return 1;
}

// Without a stored base there is nothing to route, and this counts as success. Bits 5-2 carry the
// choice: 0x83 gives 0x04 and 0x86 gives 0x20, while 0xC3 covers the bits outside that field.
bool W83782d::selectInput(uint8_t reg) {
  if (inputSelectBase_ == 0) return true;
  const uint32_t port = inputSelectBase_ + kInputSelectPortOffset;
  const auto bit = static_cast<uint8_t>(1u << (reg - kFirstSelectedFan + 2));
  if (!modifyPort(device(), port, 0xC3, bit)) return false;
  // Waits kInputSettle after switching, before fan 3's count register is sampled.
  pause_(kInputSettle);
  return true;
}

int W83782d::ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) {
  raw = 0;
  uint8_t input = reg;
  if (isSelectedFan(reg)) {
    // Without the quirk, inputs 0x83 to 0x86 fail even though isFanInput accepts them.
    if (!boardQuirks(board_).w83782dInputSelect || !selectInput(reg)) return 0;
    input = kRegFanCount3;
  }
  std::array<uint32_t, kSamples> samples{};
  for (uint32_t& sample : samples) {
    uint8_t value = 0;
    // The bank is selected again before every sample. Any failure, early or late, ends the read
    // with raw left at 0.
    if (!selectBank(channel) || sampleInput(input, value) != Sample::Ok) return 0;
    sample = value;
  }
  auto median = static_cast<uint8_t>(trimmedMean(samples));
  // The board offset is added in 8-bit arithmetic, so it wraps modulo 256: a whole value of 40
  // with an offset of 5 gives 45.
  if (reg == kInputTemp2 || reg == kInputTemp3) median += boardQuirks(board_).w83782dBankTemperatureOffset;
  raw = median;
  return 1;
}

// SLVADD keeps only the low byte. Any other key goes to setCommonParam, and its result is ignored,
// so every key returns 1.
int W83782d::SetParam(std::string_view key, uint32_t value) {
  if (equalsIgnoringCase(key, "SLVADD")) {
    slave_ = static_cast<uint8_t>(value);
  } else {
    setCommonParam(key, value);
  }
  return 1;
}

// index walks the four entries in this order, SLVADD first.
int W83782d::GetParam(std::string& key, std::string& value, int index) {
  const std::array<SavedParam, 4> params = {
      {{"SLVADD", slave_}, {"DIODE", diode_}, {"CLK", clk_}, {"BOARD", board_, board_ != 0}}};
  return getSavedParam(params, index, key, value);
}

}  // namespace osm::hw
