/*
 * Reads PC87366 fans, voltages and temperatures by register number. Initialize finds each unit's
 * I/O base through its Super-I/O logical device at indexPort_ and writes set-up values. Only the
 * fan base is required; a voltage or temperature base left at 0 marks that unit absent. ReadRaw
 * dispatches register 1 to 3 to the fan unit, 0x30 to 0x3D to the voltage unit and 0x60 to 0x62 to
 * the temperature unit. ReadValue then converts the raw byte linearly.
 */
#include "n87366.h"

#include <array>

#include "chip_params.h"
#include "linear_conversion.h"
#include "superio.h"

namespace osm::hw {

using namespace n87366;

namespace {

struct FanPorts {
  uint32_t status;
  uint32_t count;
};
// Offsets from fanBase_, by fan: fan 1 uses status 8 and count 7, fan 2 uses 11 and 10, fan 3 uses
// 14 and 13.
constexpr std::array<FanPorts, 3> kFanPorts = {{{8, 7}, {11, 10}, {14, 13}}};

bool isFan(uint8_t reg) { return reg >= 1 && reg <= 3; }
bool isVoltage(uint8_t reg) { return reg >= kFirstVoltage && reg <= kLastVoltage; }
bool isTemp(uint8_t reg) { return reg >= kFirstTemp && reg <= kLastTemp; }

}  // namespace

// Example with count 100 and code 1: 16000/100 is 160, shifted once gives 80, and halved gives 40.
// With count 10 and code 0, 1600 keeps its low byte 64, which halves to 32.
uint8_t n87366FanRaw(uint8_t count, uint8_t divisorCode) {
  if (count == 0) return 0;
  const uint32_t speed = (kFanClock / count) >> (divisorCode & 0x07);
  return static_cast<uint8_t>(static_cast<uint8_t>(speed) >> 1);
}

// The 16-bit base is zero-extended. On failure, base keeps its previous value.
bool N87366::unitBase(uint8_t logicalDevice, uint32_t& base) {
  SuperIo sio(device(), indexPort_);
  uint16_t value = 0;
  if (!sio.selectDevice(logicalDevice) || !sio.readBase(value)) return false;
  base = value;
  return true;
}

int N87366::Initialize() {
  if (!unitBase(kLogicalDeviceFans, fanBase_)) return 0;
  // A voltage or temperature unit whose base cannot be read stays at 0: absent.
  // Its set-up writes are skipped rather than sent to ports 8 to 14, which belong
  // to the DMA controller.
  unitBase(kLogicalDeviceVoltages, voltageBase_);
  unitBase(kLogicalDeviceTemps, tempBase_);
  struct Write {
    uint32_t base;
    uint32_t offset;
    uint8_t value;
  };
  // Enable the units and the three temperature channels with their settings.
  const std::array<Write, 9> setup = {{
      {tempBase_, kUnitConfig, 0x00},
      {voltageBase_, kUnitConfig, 0x00},
      {tempBase_, kUnitConfig, 0x00},
      {tempBase_, 9, 0x0F},
      {tempBase_, 10, 0x08},
      {tempBase_, 11, 0x05},
      {tempBase_, 12, 0x35},
      {tempBase_, 13, 0x3D},
      {tempBase_, 14, 0x3D},
  }};
  // Writes go out in list order; an entry whose base is 0 is skipped, and the first failed write
  // aborts with 0.
  for (const Write& write : setup) {
    if (write.base == 0) continue;
    if (!device().PortWrite(write.base + write.offset, 0xFF, write.value)) return 0;
  }
  // Set only after every write that was not skipped has succeeded.
  initialized_ = 1;
  return 1;
}

bool N87366::readFan(uint8_t fan, uint8_t& raw) {
  // at() throws for a fan outside 1 to 3; ReadRaw passes only those.
  const FanPorts& offsets = kFanPorts.at(fan - 1u);
  const uint32_t status = fanBase_ + offsets.status;
  uint8_t value = 0;
  if (!device().PortRead(status, kFanOverflowBit, value)) return false;
  if (value == kFanOverflowBit && !device().PortWrite(status, 0xFF, kFanOverflowBit)) return false;
  // Polls at most kPolls (4) times. The count is read even when the ready bit never appeared.
  for (int poll = 0; poll < kPolls; ++poll) {
    if (!device().PortRead(status, kFanReadyBit, value)) return false;
    if (value == kFanReadyBit) break;
  }
  uint8_t divisorBits = 0;
  uint8_t count = 0;
  if (!device().PortRead(status, kFanDivisorMask, divisorBits) ||
      !device().PortRead(fanBase_ + offsets.count, 0xFF, count)) {
    return false;
  }
  // The divisor field in bits 5 and 6 is shifted down to a code from 0 to 3.
  raw = n87366FanRaw(count, static_cast<uint8_t>(divisorBits >> kFanDivisorShift));
  return true;
}

// Sequence: select the channel, write 1 to start a conversion, poll up to 4 times for bit 7, read
// the data, then write 0x80 back to control.
bool N87366::readChannel(uint32_t base, uint8_t channel, uint8_t& raw) {
  if (base == 0) return false;  // unit absent
  if (!device().PortWrite(base + kUnitChannel, 0xFF, channel) || !device().PortWrite(base + kUnitControl, 0xFF, 1)) {
    return false;
  }
  uint8_t status = 0;
  for (int poll = 0; poll < kPolls; ++poll) {
    if (!device().PortRead(base + kUnitControl, kUnitDataReady, status)) return false;
    if (status == kUnitDataReady) break;
  }
  uint8_t value = 0;
  if (!device().PortRead(base + kUnitData, 0xFF, value) ||
      !device().PortWrite(base + kUnitControl, 0xFF, kUnitDataReady)) {
    return false;
  }
  raw = value;
  return true;
}

// The channel is ignored. A register outside all three ranges returns 0 with raw 0. Register 0x32,
// for example, is voltage channel 2.
int N87366::ReadRaw(uint8_t /*channel*/, uint8_t reg, uint8_t& raw) {
  raw = 0;
  uint8_t value = 0;
  bool ok = false;
  if (isFan(reg)) {
    ok = readFan(reg, value);
  } else if (isVoltage(reg)) {
    ok = readChannel(voltageBase_, reg - kFirstVoltage, value);
  } else if (isTemp(reg)) {
    ok = readChannel(tempBase_, reg - kFirstTemp, value);
  }
  if (!ok) return 0;
  raw = value;
  return 1;
}

int N87366::ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                      double& value) {
  value = 0;
  uint8_t raw = 0;
  if (!ReadRaw(channel, reg, raw)) return 0;
  if (isFan(reg)) {
    // Fan raw values are revolutions per second, so the result is multiplied by 60 to give a
    // per-minute value.
    value = linearValue(raw, m, b, resultExp, offsetExp) * 60.0;
  } else if (isTemp(reg)) {
    // Temperature bytes are signed, so 0xF6 converts as -10.
    value = linearValue(static_cast<int8_t>(raw), m, b, resultExp, offsetExp);
  } else {
    value = linearValue(raw, m, b, resultExp, offsetExp);
  }
  return 1;
}

int N87366::SetParam(std::string_view key, uint32_t value) {
  // The index port must be set before Initialize, which uses it to find the unit bases.
  if (equalsIgnoringCase(key, "IDXREG")) indexPort_ = value;
  return 1;
}

int N87366::GetParam(std::string& key, std::string& value, int index) {
  const std::array<SavedParam, 1> params = {{{"IDXREG", indexPort_}}};
  return getSavedParam(params, index, key, value);
}

}  // namespace osm::hw
