// Winbond W83627HF hardware monitor read through its LPC address/data ports
// (LPCADD and LPCADD + 1): no board port bits, no address discovery.
#pragma once

#include "winbond_monitor.h"

namespace osm::hw {

namespace w83627hf_lpc {
constexpr uint32_t kDefaultAddressPort = 0x295;
}

class W83627hfLpc : public WinbondMonitor {
 public:
  explicit W83627hfLpc(SmbDevice& device) : WinbondMonitor("W83627HF_2", device) {}

  int Initialize() override;
  int SetParam(std::string_view key, uint32_t value) override;
  int GetParam(std::string& key, std::string& value, int index) override;

 protected:
  bool readReg(uint8_t reg, uint8_t& value) override;
  bool writeReg(uint8_t reg, uint8_t value) override;
  uint8_t vbatMonitorValue(uint8_t read) const override;

 private:
  uint32_t port_ = w83627hf_lpc::kDefaultAddressPort;
};

}  // namespace osm::hw
