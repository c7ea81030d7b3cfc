/*
 * Keeps the record list and the sensor list in step. add appends every record, plus a sensor node
 * only for sensor records, and clear empties both. Each method here takes the record lock and the
 * state lock one after the other, not nested. The index accessors translate a 1-based
 * reading-order index under the state lock.
 */
#include "sensor_store.h"

#include "sdr_record.h"

namespace osm::engine {

void SensorStore::clear() {
  records_.clear();
  std::lock_guard guard(stateLock_);
  sensors_.clear();
}

void SensorStore::add(std::span<const uint8_t> record) {
  records_.add(record);
  if (!sdr::isSensorRecord(record)) return;
  std::lock_guard guard(stateLock_);
  // A new node holds only its sensor number; the rest of its state keeps default values until it
  // is filled in later.
  sensors_.push_back(SensorNode{.state = SensorState{.sensorNumber = sdr::sensorNumber(record)}});
}

std::size_t SensorStore::sensorCount() {
  std::lock_guard guard(stateLock_);
  return sensors_.size();
}

std::vector<SensorState> SensorStore::states() {
  std::lock_guard guard(stateLock_);
  std::vector<SensorState> states;
  states.reserve(sensors_.size());
  for (const SensorNode& node : sensors_) states.push_back(node.state);
  return states;
}

std::optional<SensorState> SensorStore::stateAt(int32_t index) {
  std::lock_guard guard(stateLock_);
  // Index 0, negative values and anything past the count give nothing; index 1 is the first node.
  if (index < 1 || static_cast<std::size_t>(index) > sensors_.size()) return std::nullopt;
  return sensors_[static_cast<std::size_t>(index) - 1].state;
}

std::optional<Record> SensorStore::fullRecordAt(int32_t index) {
  const std::optional<SensorState> state = stateAt(index);
  if (!state) return std::nullopt;
  return records_.findFullRecord(state->sensorNumber);
}

std::optional<uint8_t> SensorStore::editStateAt(int32_t index, const std::function<void(SensorState&)>& edit) {
  std::lock_guard guard(stateLock_);
  if (index < 1 || static_cast<std::size_t>(index) > sensors_.size()) return std::nullopt;
  SensorState& state = sensors_[static_cast<std::size_t>(index) - 1].state;
  edit(state);
  return state.sensorNumber;
}

}  // namespace osm::engine
