// ITE IT8712 Super-I/O hardware monitor, reached through the address/data ports
// at its environment-controller base + 5 / + 6 (found at initialisation).
// Fan 1 is sampled five times and the trimmed mean kept.
#pragma once

#include "pause.h"
#include "hw_monitor.h"

namespace osm::hw {

namespace it8712 {
constexpr uint8_t kLogicalDeviceEc = 4;
constexpr uint8_t kRegSuperIoConfigControl = 0x02;  // 0x02 leaves configuration mode
constexpr uint32_t kAddressPortOffset = 5;
constexpr uint8_t kRegFanDivisor = 0x0B;  // bits 2-0 fan 1, 5-3 fan 2, bit 6 fan 3
constexpr uint8_t kRegFan1 = 0x0D;
constexpr uint8_t kRegFan2 = 0x0E;
constexpr uint8_t kRegFan3 = 0x0F;
constexpr uint8_t kRegFirstPwm = 0x15;
constexpr uint8_t kRegLastPwm = 0x17;
constexpr uint8_t kRegFirstInput = 0x20;
constexpr uint8_t kRegLastInput = 0x2B;
constexpr uint8_t kRegFirstTemp = 0x29;
constexpr uint8_t kRegLastTemp = 0x2B;
constexpr int kFan1Samples = 5;
constexpr uint8_t kMaxDivisorCode = 7;
constexpr std::chrono::milliseconds kInitFixupSettle{1000};
}  // namespace it8712

class It8712 : public HwMonitor {
 public:
  explicit It8712(SmbDevice& device, Pause pause = sleepPause)
      : HwMonitor("IT8712", device), pause_(std::move(pause)) {}

  int Initialize() override;
  int ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) override;
  int ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                double& value) override;
  int ApplyFanPwm2(int pwmReg, int countReg, int divisorCode, int duty) override;
  int ReadFanDuty(uint8_t pwmReg, uint8_t& duty) override;
  int SetParam(std::string_view key, uint32_t value) override;
  int GetParam(std::string& key, std::string& value, int index) override;

  uint32_t addressPort() const { return port_; }

 private:
  bool findAddressPort();
  bool readFanCount(uint8_t reg, uint8_t divisorBits, uint32_t& divisor, uint32_t& count);

  uint32_t port_ = 0;
  uint8_t diode_ = 0;
  uint32_t board_ = 0;
  Pause pause_;
};

// Speed in revolutions per second: 22500 / (divisor * count), cut to a byte; a
// count of 0 or 255 gives 0.
uint8_t it8712FanRaw(uint32_t count, uint32_t divisor);

}  // namespace osm::hw
