/*
 * Holds the board's sensors in a vector capped at kMaxSensors, searched linearly by number or by
 * position.
 */
#include "sensor_table.h"

#include "text_util.h"

namespace osm::hw {

bool SensorRecord::isFan() const { return equalsIgnoringCase(unit, "RPM"); }
bool SensorRecord::isTemperature() const { return equalsIgnoringCase(unit, "C"); }
bool SensorRecord::isVoltage() const { return equalsIgnoringCase(unit, "V"); }

bool SensorTable::append(SensorRecord record) {
  if (records_.size() >= kMaxSensors) return false;
  records_.push_back(std::move(record));
  return true;
}

SensorRecord* SensorTable::findByNumber(int number) {
  // Masking makes 0x105 find sensor 5; with duplicate numbers the first in table order wins.
  const auto wanted = static_cast<uint8_t>(number & 0xFF);
  for (auto& record : records_) {
    if (record.number == wanted) return &record;
  }
  return nullptr;
}

SensorRecord* SensorTable::findByIndex(int index) {
  // Index 0, negatives and indexes past count() give null.
  if (index < 1 || static_cast<size_t>(index) > records_.size()) return nullptr;
  return &records_[static_cast<size_t>(index) - 1];
}

}  // namespace osm::hw
