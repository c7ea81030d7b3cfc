// The engine's sensors: its copy of the sensor data records and, for every
// sensor record, the sensor's state in reading order. The store takes the
// record lock and the state lock itself (their order is in engine_locks.h);
// callers hold neither.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "record_list.h"
#include "sensor_state.h"

namespace osm::engine {

// One sensor as the monitor keeps it.
struct SensorNode {
  SensorState state;
  bool unreadable = false;          // the last read gave no reading
  bool unreadableBefore = false;    // the read before it gave none
  bool reportedUnreadable = false;  // what the log last said of it
};

class SensorStore {
 public:
  SensorStore(std::mutex& stateLock, std::mutex& recordLock) : stateLock_(stateLock), records_(recordLock) {}

  // Empties the record list, then the sensor list (two lock holds).
  void clear();
  // Appends a record, and a sensor for it when it is a sensor record.
  void add(std::span<const uint8_t> record);

  // Every call into the record list takes the record lock.
  RecordList& records() { return records_; }
  const RecordList& records() const { return records_; }

  std::size_t sensorCount();
  std::vector<SensorState> states();  // reading order
  // `index` counts from 1 in reading order; nothing when it is out of range.
  std::optional<SensorState> stateAt(int32_t index);
  // The state read and the record look-up are two lock holds: a reload in
  // between makes the look-up fail, never see a mix.
  std::optional<Record> fullRecordAt(int32_t index);
  // Changes one sensor's state under the state lock; its sensor number, or
  // nothing when `index` is out of range.
  std::optional<uint8_t> editStateAt(int32_t index, const std::function<void(SensorState&)>& edit);

  // Runs `pass` over the sensor list with the state lock held for the whole
  // pass, as the poll and the alert-mask fill need it.
  template <typename Pass>
  auto withSensorsLocked(Pass&& pass) {
    std::lock_guard guard(stateLock_);
    return pass(sensors_);
  }

 private:
  std::mutex& stateLock_;
  RecordList records_;
  std::vector<SensorNode> sensors_;  // state lock; reading order
};

}  // namespace osm::engine
