/*
 * Holds sensor data records as byte vectors in arrival order, each identified by the ID in its own
 * header. add keeps that ID unless it clashes, startErase empties the repository at once and then
 * counts down the status answers, and addPiece gathers Partial Add pieces in pending_ until the
 * last one, then hands the whole record to add.
 */
#include "sdr_repository.h"

#include <algorithm>

#include "ipmi/sdr_record.h"
#include "ipmi/storage_requests.h"

namespace osm::boardsim {
namespace sdr = ipmi::sdr;

uint16_t SdrRepository::freeId() const {
  uint16_t highest = 0;
  // IDs are not reused from gaps: records with IDs 3, 7 and 5 give 8.
  for (const Record& r : records_) highest = std::max(highest, sdr::recordId(r));
  return static_cast<uint16_t>(highest + 1);
}

uint16_t SdrRepository::add(Record record) {
  // Padding a short record to the header size keeps recordId and putU16 inside its bytes.
  if (record.size() < sdr::kHeaderSize) record.resize(sdr::kHeaderSize, 0);
  uint16_t id = sdr::recordId(record);
  // 0000h and FFFFh are the first and last markers that resolve and nextId use, so no stored
  // record may carry them.
  if (id == 0 || id == ipmi::kLastRecordId || find(id)) id = freeId();
  ipmi::putU16(record, sdr::kRecordIdLow, id);
  records_.push_back(std::move(record));
  return id;
}

const SdrRepository::Record* SdrRepository::find(uint16_t recordId) const {
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [recordId](const Record& r) { return sdr::recordId(r) == recordId; });
  return it == records_.end() ? nullptr : &*it;
}

std::optional<uint16_t> SdrRepository::resolve(uint16_t recordId) const {
  if (records_.empty()) return std::nullopt;
  // 0000h names the first record.
  if (recordId == 0) return sdr::recordId(records_.front());
  if (!find(recordId)) return std::nullopt;
  return recordId;
}

uint16_t SdrRepository::nextId(uint16_t recordId) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    if (sdr::recordId(records_[i]) != recordId) continue;
    if (i + 1 < records_.size()) return sdr::recordId(records_[i + 1]);
    // Past the last record the chain ends at FFFFh, or wraps to the first record when loop-back is
    // set.
    return loopBack_ ? sdr::recordId(records_.front()) : ipmi::kLastRecordId;
  }
  return ipmi::kLastRecordId;
}

void SdrRepository::startErase(int pollsInProgress) {
  records_.clear();
  // A record half-sent with Partial Add is dropped too.
  pending_.clear();
  erasePollsLeft_ = pollsInProgress;
}

uint8_t SdrRepository::eraseStatus() {
  // After startErase(2), the answers are in progress, in progress, then completed from then on.
  if (erasePollsLeft_ > 0) {
    --erasePollsLeft_;
    return ipmi::clear_sdr::kEraseInProgress;
  }
  return ipmi::clear_sdr::kEraseCompleted;
}

std::optional<uint16_t> SdrRepository::addPiece(uint8_t offset, bool last, std::span<const uint8_t> data) {
  // Offset 0 starts a new record and drops any unfinished one.
  if (offset == 0) pending_.clear();
  // Each piece must start where the bytes so far end: after 16 bytes, the next offset must be 16.
  if (offset != pending_.size()) return std::nullopt;
  pending_.insert(pending_.end(), data.begin(), data.end());
  // 0 can mean "in progress" because add never hands out ID 0000h.
  if (!last) return 0;
  // The last piece is padded: the record is as long as its length byte says.
  if (pending_.size() < sdr::kHeaderSize || pending_.size() < sdr::totalLength(pending_)) {
    pending_.clear();
    return std::nullopt;
  }
  // Padding past the length that the header gives is cut off.
  pending_.resize(sdr::totalLength(pending_));
  const uint16_t id = add(std::move(pending_));
  // pending_ was moved from, so it is cleared to start the next record empty.
  pending_.clear();
  return id;
}

}  // namespace osm::boardsim
