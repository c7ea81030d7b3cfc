// The board's sensors in configuration order, looked up by sensor number (first
// match wins) or by 1-based position.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sensor_record.h"

namespace osm::hw {

class SensorTable {
 public:
  static constexpr size_t kMaxSensors = 64;

  // False (and the record dropped) when the table is full.
  bool append(SensorRecord record);
  // Only the low byte of the number counts.
  SensorRecord* findByNumber(int number);
  // 1-based, in table order.
  SensorRecord* findByIndex(int index);

  size_t count() const { return records_.size(); }
  std::vector<SensorRecord>& records() { return records_; }
  const std::vector<SensorRecord>& records() const { return records_; }

  // Set when the sensor numbers come from the configuration instead of the order.
  bool explicitNumbering = false;

 private:
  std::vector<SensorRecord> records_;
};

}  // namespace osm::hw
