/*
 * Stores records behind a mutex lent by the constructor's caller, so every lookup, edit and copy
 * takes that same lock. Lookups scan from the end, so the last record added for a sensor number
 * wins.
 */
#include "record_list.h"

#include "sdr_record.h"

namespace osm::engine {
namespace {

// Later reads stand before earlier ones in the engine's list order, so a
// duplicate number resolves to the record read last.
std::optional<Record> findOfType(const std::vector<Record>& records, uint8_t type, uint8_t sensorNumber) {
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    // Returns a copy, so the caller holds nothing inside the list once the lock is released.
    if (sdr::recordType(*it) == type && sdr::sensorNumber(*it) == sensorNumber) return *it;
  }
  return std::nullopt;
}

}  // namespace

bool RecordList::editFullRecord(uint8_t sensorNumber, const std::function<bool(Record&)>& edit) {
  std::lock_guard guard(lock_);
  // Uses the same newest-first order as findOfType, so an edit reaches the record a lookup would
  // return.
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    // Whatever edit changed before returning false stays in the record.
    if (sdr::recordType(*it) == sdr::kFullSensorRecord && sdr::sensorNumber(*it) == sensorNumber) return edit(*it);
  }
  return false;
}

void RecordList::clear() {
  std::lock_guard guard(lock_);
  records_.clear();
}

void RecordList::add(std::span<const uint8_t> record) {
  std::lock_guard guard(lock_);
  records_.emplace_back(record.begin(), record.end());
}

std::size_t RecordList::count() const {
  std::lock_guard guard(lock_);
  return records_.size();
}

std::vector<Record> RecordList::records() const {
  std::lock_guard guard(lock_);
  // The copy is made under the lock, so it reflects one consistent moment.
  return records_;
}

std::optional<Record> RecordList::findSensorRecord(uint8_t sensorNumber) const {
  std::lock_guard guard(lock_);
  // A full record is preferred even when a compact record with that number was added later.
  if (auto full = findOfType(records_, sdr::kFullSensorRecord, sensorNumber)) return full;
  return findOfType(records_, sdr::kCompactSensorRecord, sensorNumber);
}

std::optional<Record> RecordList::findFullRecord(uint8_t sensorNumber) const {
  std::lock_guard guard(lock_);
  return findOfType(records_, sdr::kFullSensorRecord, sensorNumber);
}

}  // namespace osm::engine
