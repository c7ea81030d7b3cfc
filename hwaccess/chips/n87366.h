// PC87366 Super-I/O with separate fan, voltage and temperature units, each at an
// I/O base found through its logical device. Fans are inputs 1 to 3, voltage
// channels 0x30-0x3D, temperature channels 0x60-0x62.
#pragma once

#include "hw_monitor.h"

namespace osm::hw {

namespace n87366 {
constexpr uint32_t kDefaultIndexPort = 0x2E;
constexpr uint8_t kLogicalDeviceFans = 9;
constexpr uint8_t kLogicalDeviceVoltages = 13;
constexpr uint8_t kLogicalDeviceTemps = 14;
// Fan unit: per fan a status port and a count port relative to the base.
constexpr uint8_t kFanOverflowBit = 0x04;  // in the status port, cleared by writing it
constexpr uint8_t kFanReadyBit = 0x01;
constexpr uint8_t kFanDivisorMask = 0x60;
constexpr int kFanDivisorShift = 5;
constexpr uint32_t kFanClock = 16000;
// Voltage and temperature units: channel select, control/status and data ports.
constexpr uint32_t kUnitConfig = 8;
constexpr uint32_t kUnitChannel = 9;
constexpr uint32_t kUnitControl = 10;  // write 1 to convert; bit 7 = data ready
constexpr uint32_t kUnitData = 11;
constexpr uint8_t kUnitDataReady = 0x80;
constexpr uint8_t kFirstVoltage = 0x30;
constexpr uint8_t kLastVoltage = 0x3D;
constexpr uint8_t kFirstTemp = 0x60;
constexpr uint8_t kLastTemp = 0x62;
constexpr int kPolls = 4;
}  // namespace n87366

class N87366 : public HwMonitor {
 public:
  explicit N87366(SmbDevice& device) : HwMonitor("N87366", device) {}

  int Initialize() override;
  int ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) override;
  int ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                double& value) override;
  int SetParam(std::string_view key, uint32_t value) override;
  int GetParam(std::string& key, std::string& value, int index) override;

  uint32_t fanBase() const { return fanBase_; }
  uint32_t voltageBase() const { return voltageBase_; }
  uint32_t tempBase() const { return tempBase_; }

 private:
  bool unitBase(uint8_t logicalDevice, uint32_t& base);
  bool readFan(uint8_t fan, uint8_t& raw);
  bool readChannel(uint32_t unitBase, uint8_t channel, uint8_t& raw);

  uint32_t indexPort_ = n87366::kDefaultIndexPort;
  uint32_t fanBase_ = 0;
  uint32_t voltageBase_ = 0;
  uint32_t tempBase_ = 0;
};

// Speed in revolutions per second: ((16000 / count) / 2^code), low byte, halved;
// a count of 0 gives 0.
uint8_t n87366FanRaw(uint8_t count, uint8_t divisorCode);

}  // namespace osm::hw
