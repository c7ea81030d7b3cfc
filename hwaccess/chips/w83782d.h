// Winbond W83782D hardware monitor over SMBus. Every input is sampled three
// times and the median kept. On some boards (board_quirks.h) four extra fan
// inputs (0x83 to 0x86) are multiplexed onto fan 3 through an input-select port
// of the Super-I/O, or the two bank temperatures read low.
#pragma once

#include "pause.h"
#include "winbond_monitor.h"

namespace osm::hw {

namespace w83782d {
constexpr uint8_t kDefaultSlave = 0x5C;
constexpr uint8_t kRegPwm3 = 0x5E;
constexpr uint8_t kRegPwm4 = 0x5F;
constexpr uint8_t kFirstSelectedFan = 0x83;
constexpr uint8_t kLastSelectedFan = 0x86;
constexpr int kSamples = 3;
// Input selection through the Super-I/O.
constexpr uint8_t kSuperIoChipId = 0xEE;
constexpr uint8_t kRegSuperIoMultiFunction = 0x24;  // bit 2 cleared
constexpr uint8_t kLogicalDeviceGpio = 7;
constexpr uint32_t kInputSelectPortOffset = 6;
constexpr std::chrono::milliseconds kInputSettle{60};
}  // namespace w83782d

class W83782d : public WinbondMonitor {
 public:
  explicit W83782d(SmbDevice& device, Pause pause = sleepPause)
      : WinbondMonitor("W83782D", device), pause_(std::move(pause)) {}

  int Initialize() override;
  int ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) override;
  int SetParam(std::string_view key, uint32_t value) override;
  int GetParam(std::string& key, std::string& value, int index) override;

  uint8_t slave() const { return slave_; }
  uint32_t inputSelectBase() const { return inputSelectBase_; }

 protected:
  bool readReg(uint8_t reg, uint8_t& value) override;
  bool writeReg(uint8_t reg, uint8_t value) override;
  std::span<const PwmOutput> pwmOutputs() const override;
  bool isFanInput(uint8_t reg) const override;

 private:
  bool boardRegisters();
  bool setUpInputSelect();
  bool selectInput(uint8_t reg);

  uint8_t slave_ = w83782d::kDefaultSlave;
  uint32_t inputSelectBase_ = 0;
  Pause pause_;
};

}  // namespace osm::hw
