// The engine's copy of the sensor data records, in the order they were read.
// Every access holds the record lock.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace osm::engine {

using Record = std::vector<uint8_t>;

class RecordList {
 public:
  explicit RecordList(std::mutex& recordLock) : lock_(recordLock) {}

  void clear();
  void add(std::span<const uint8_t> record);
  std::size_t count() const;
  // Copies, reading order.
  std::vector<Record> records() const;
  // The sensor's full record, else its compact record.
  std::optional<Record> findSensorRecord(uint8_t sensorNumber) const;
  // Only the sensor's full record.
  std::optional<Record> findFullRecord(uint8_t sensorNumber) const;
  // Changes the sensor's full record in place under the record lock; false
  // when there is none or `edit` refuses.
  bool editFullRecord(uint8_t sensorNumber, const std::function<bool(Record&)>& edit);

  // Runs `pass` over the list (reading order) with the record lock held, for
  // work that goes by position or changes several records at once.
  template <typename Pass>
  auto withRecordsLocked(Pass&& pass) {
    std::lock_guard guard(lock_);
    return pass(records_);
  }

 private:
  std::mutex& lock_;
  std::vector<Record> records_;
};

}  // namespace osm::engine
