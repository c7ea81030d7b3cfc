// The processor-temperature selector: no chip of its own. Each initialisation
// probes, by SPNUM, whether the processor temperature comes from a hardware
// monitor chip or from the processor's thermal sensor, and readings are then
// forwarded to the driver chosen, at an input fixed by SPNUM.
//
// The initialised flag is never set, so the library initialises (and probes)
// before every reading through it.
#pragma once

#include <memory>

#include "hw_monitor.h"

namespace osm::hw {

class Kvmbsp : public HwMonitor {
 public:
  explicit Kvmbsp(SmbDevice& device) : HwMonitor("KVMBSP", device) {}

  int Initialize() override;
  int ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) override;
  int ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                double& value) override;
  int SetParam(std::string_view key, uint32_t value) override;
  int GetParam(std::string& key, std::string& value, int index) override;

  // The driver readings go to, or none.
  const HwMonitor* chosen() const { return chosen_.get(); }

 private:
  struct Input {
    uint8_t channel;
    uint8_t reg;
  };
  bool forwardInput(Input& input) const;
  int probeThenFallBack();
  int thermalSensorFirst();

  uint32_t spnum_ = 0;
  std::unique_ptr<HwMonitor> chosen_;
};

}  // namespace osm::hw
