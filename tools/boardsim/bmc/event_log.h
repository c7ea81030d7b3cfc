// The simulated BMC's system event log: 16-byte entries with their record IDs
// and the two timestamps Get SEL Info reports.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace osm::boardsim {

class EventLog {
 public:
  using Entry = std::array<uint8_t, 16>;

  // Gives the entry the next record ID; a zero timestamp becomes `now`.
  uint16_t add(std::span<const uint8_t> bytes, uint32_t now);
  void clear(uint32_t now);
  const std::vector<Entry>& entries() const { return entries_; }
  const Entry* find(uint16_t recordId) const;
  std::optional<uint16_t> resolve(uint16_t recordId) const;
  uint16_t nextId(uint16_t recordId) const;
  void setLoopBack(bool loop) { loopBack_ = loop; }
  uint32_t lastAddition() const { return lastAddition_; }
  uint32_t lastErase() const { return lastErase_; }
  uint16_t reserve() { return ++reservation_ == 0 ? ++reservation_ : reservation_; }

 private:
  std::vector<Entry> entries_;
  uint16_t nextRecordId_ = 1;
  uint32_t lastAddition_ = 0;
  uint32_t lastErase_ = 0;
  uint16_t reservation_ = 0;
  bool loopBack_ = false;
};

}  // namespace osm::boardsim
