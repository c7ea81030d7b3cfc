// The processor's own thermal sensor, read over SMBus (register 0x01, two's
// complement degrees). Several boards must open a path to it first (board_quirks.h).
#pragma once

#include "hw_monitor.h"

namespace osm::hw {

namespace intel_xeon {
constexpr uint8_t kDefaultSlave = 0x30;
constexpr uint8_t kRegRemoteTemp = 0x01;
constexpr uint8_t kRegConfigWrite = 0x09;
constexpr uint8_t kRegRateWrite = 0x0A;
// ProcessorPath::kGpioBit: a GPIO port bit routes the SMBus to the processors.
constexpr uint32_t kGpioPort = 0x118E;
constexpr uint8_t kGpioRouteBit = 0x04;
// ProcessorPath::kSmbusSegment: an SMBus multiplexer selects the processor segment.
constexpr uint8_t kMuxSlave = 0xE2;
constexpr uint8_t kMuxCommand = 0x00;
constexpr uint8_t kMuxProcessorSegment = 0x04;
}  // namespace intel_xeon

class IntelXeon : public HwMonitor {
 public:
  explicit IntelXeon(SmbDevice& device) : HwMonitor("IntelXeon", device) {}

  int BeginAccess() override;
  int EndAccess() override;
  int Initialize() override;
  int ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) override;
  int ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                double& value) override;
  int SetParam(std::string_view key, uint32_t value) override;
  int GetParam(std::string& key, std::string& value, int index) override;

  uint8_t slave() const { return slave_; }
  uint32_t board() const { return board_; }

 private:
  uint8_t slave_ = intel_xeon::kDefaultSlave;
  uint32_t board_ = 0;
};

}  // namespace osm::hw
