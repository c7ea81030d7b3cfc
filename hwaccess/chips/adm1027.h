// ADM1027 hardware monitor over SMBus: voltages 0x20-0x24, temperatures 0x25-0x27
// (two's complement), four 16-bit tachometers with pulses-per-revolution codes in
// 0x7B, and three PWM outputs.
#pragma once

#include "hw_monitor.h"

namespace osm::hw {

namespace adm1027 {
constexpr uint8_t kDefaultSlave = 0x5C;
constexpr uint8_t kRegConfig1 = 0x40;         // bit 0 start, bit 7 Vcc selection
constexpr uint8_t kRegInterruptMask1 = 0x74;
constexpr uint8_t kRegInterruptMask2 = 0x75;
constexpr uint8_t kRegConfig3 = 0x78;
constexpr uint8_t kRegThermMask = 0x73;
constexpr uint8_t kRegFanPulses = 0x7B;  // 2 bits per tachometer
constexpr uint8_t kRegFirstVoltage = 0x20;
constexpr uint8_t kRegLastVoltage = 0x24;
constexpr uint8_t kRegFirstTemp = 0x25;
constexpr uint8_t kRegLastTemp = 0x27;
constexpr uint8_t kRegFirstPwm = 0x30;
constexpr uint8_t kRegLastPwm = 0x32;
constexpr uint8_t kMaxPulsesCode = 3;
}  // namespace adm1027

class Adm1027 : public HwMonitor {
 public:
  explicit Adm1027(SmbDevice& device) : HwMonitor("ADM1027", device) {}

  int Initialize() override;
  int ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) override;
  int ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                double& value) override;
  int ApplyFanPwm2(int pwmReg, int countReg, int divisorCode, int duty) override;
  int ReadFanDuty(uint8_t pwmReg, uint8_t& duty) override;
  int SetParam(std::string_view key, uint32_t value) override;
  int GetParam(std::string& key, std::string& value, int index) override;

  uint8_t slave() const { return slave_; }

 private:
  uint8_t slave_ = adm1027::kDefaultSlave;
  uint8_t vccFlag_ = 0;
};

// Speed in revolutions per second from a tachometer count and its pulses code:
// (code + 1) * 45000 / count, cut to a byte; a count of 0 or 0xFFFF gives 0.
uint8_t adm1027FanRaw(uint16_t count, uint8_t pulsesCode);

}  // namespace osm::hw
