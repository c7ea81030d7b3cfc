// Winbond W83627HF hardware monitor read over SMBus. On some boards its SMBus
// address is found through the Super-I/O, and two board port bits open the
// path to the chip around every access.
#pragma once

#include "winbond_monitor.h"

namespace osm::hw {

namespace w83627hf {
constexpr uint8_t kDefaultSlave = 0x58;
constexpr uint8_t kLogicalDeviceHwm = 0x0B;
constexpr uint8_t kRegSmbusAddress = 0x48;  // 7-bit form, in the hardware monitor
constexpr uint32_t kHwmAddressPortOffset = 5;
}  // namespace w83627hf

class W83627hf : public WinbondMonitor {
 public:
  explicit W83627hf(SmbDevice& device) : WinbondMonitor("W83627HF", device) {}

  int BeginAccess() override;
  int EndAccess() override;
  int Initialize() override;
  int SetParam(std::string_view key, uint32_t value) override;
  int GetParam(std::string& key, std::string& value, int index) override;

  uint8_t slave() const { return slave_; }

 protected:
  bool readReg(uint8_t reg, uint8_t& value) override;
  bool writeReg(uint8_t reg, uint8_t value) override;

 private:
  void discoverAddress();
  uint32_t accessPort() const;

  uint8_t slave_ = w83627hf::kDefaultSlave;
};

}  // namespace osm::hw
