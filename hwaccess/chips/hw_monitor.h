// HwMonitor: the abstract hardware-monitor chip driver every reading passes through.
//
// The eleven operations are virtual in this slot order; the defaults report
// success and produce no output, so callers that need a value pre-set it.
// Results are 1 for success and 0 for failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace osm::hw {

class SmbDevice;

class HwMonitor {
 public:
  HwMonitor(std::string typeName, SmbDevice& device) : typeName_(std::move(typeName)), device_(device) {}
  virtual ~HwMonitor() = default;
  HwMonitor(const HwMonitor&) = delete;
  HwMonitor& operator=(const HwMonitor&) = delete;

  /* 0 */ virtual uint8_t IsInitialized() { return initialized_; }
  /* 1 */ virtual int BeginAccess() { return 1; }
  /* 2 */ virtual int EndAccess() { return 1; }
  /* 3 */ virtual int Initialize() {
    initialized_ = 1;
    return 1;
  }
  /* 4 */ virtual int ReadValue(uint8_t /*channel*/, uint8_t /*reg*/, int32_t /*m*/, int32_t /*b*/,
                                int32_t /*resultExp*/, int32_t /*offsetExp*/, double& /*value*/) {
    return 1;
  }
  /* 5 */ virtual int ReadRaw(uint8_t /*channel*/, uint8_t /*reg*/, uint8_t& /*raw*/) { return 1; }
  /* 6 */ virtual int ApplyFanPwm(int /*pwmReg*/, int /*divisorCode*/, int /*duty*/) { return 1; }
  /* 7 */ virtual int ApplyFanPwm2(int /*pwmReg*/, int /*countReg*/, int /*divisorCode*/, int /*duty*/) {
    return 1;
  }
  /* 8 */ virtual int ReadFanDuty(uint8_t /*pwmReg*/, uint8_t& /*duty*/) { return 1; }
  // Byte-wide keys (SLVADD, VCCFLAG, DIODE, CLK) arrive already cut to their low
  // byte; the others as 32-bit integers. A key the chip does not take is ignored.
  /* 9 */ virtual int SetParam(std::string_view /*key*/, uint32_t /*value*/) { return 1; }
  // The index-th saved parameter as key text and decimal value text; 0 past the last.
  /* 10 */ virtual int GetParam(std::string& /*key*/, std::string& /*value*/, int /*index*/) { return 0; }

  const std::string& id() const { return id_; }
  void setId(std::string id) { id_ = std::move(id); }
  const std::string& typeName() const { return typeName_; }

 protected:
  SmbDevice& device() { return device_; }
  uint8_t initialized_ = 0;

 private:
  std::string id_;
  std::string typeName_;
  SmbDevice& device_;
};

}  // namespace osm::hw
