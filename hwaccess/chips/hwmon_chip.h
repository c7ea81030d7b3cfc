// A chip of the running machine read through the kernel's hardware monitors
// (libsensors), not through the SMBus and port driver. The chip ID is the
// libsensors chip name ("nct6775-isa-0290"); a sensor's channel byte holds its
// kind and scale (hwmon_scale.h) and its register byte the hwmon channel
// number. Fan duty goes to the hwmon pwmN files (pwm register N), switching
// pwmN_enable to manual on the first write; each pwmN_enable is put back as it
// was when the chip goes away (the engine's stop).
//
// A chip that disappears makes its readings fail; the chip is then looked up
// again (the kernel's monitors rescanned at most every few seconds) and reads
// again once it is back.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "hw_monitor.h"
#include "hwmon_scale.h"
#include "sensors_session.h"

namespace osm::hw {

inline constexpr const char* kHwmonChipType = "HWMON";

class HwmonChip : public HwMonitor {
 public:
  explicit HwmonChip(SmbDevice& device) : HwMonitor(kHwmonChipType, device) {}
  ~HwmonChip() override;

  int Initialize() override;
  int ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) override;
  int ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                double& value) override;
  int ApplyFanPwm(int pwmReg, int divisorCode, int duty) override;
  int ApplyFanPwm2(int pwmReg, int countReg, int divisorCode, int duty) override;
  int ReadFanDuty(uint8_t pwmReg, uint8_t& duty) override;

  // The kernel's value of an input (°C, volts, rpm), or nothing.
  std::optional<double> readInput(HwmonKind kind, uint8_t number);

 private:
  const sensors_chip_name* chip();
  void lost();
  std::string pwmPath(int number, std::string_view suffix);

  std::shared_ptr<SensorsSession> session_;
  const sensors_chip_name* chip_ = nullptr;
  uint64_t generation_ = 0;
  std::map<int, std::string> savedEnable_;  // pwm number -> pwmN_enable before the first write
};

}  // namespace osm::hw
