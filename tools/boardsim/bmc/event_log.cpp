/*
 * Keeps the simulated system event log as a vector of 16-byte entries in the order they were
 * added. Each entry carries its own record ID, taken from a counter that starts at 1 and that
 * clear leaves alone. find, resolve and nextId walk the vector by that stored ID, so a reader can
 * start at 0000h and follow next IDs until FFFFh, or around to the first entry when loop-back is
 * on.
 */
#include "event_log.h"

#include <algorithm>

#include "ipmi/storage_requests.h"

namespace osm::boardsim {
namespace entry = ipmi::sel_entry;

uint16_t EventLog::add(std::span<const uint8_t> bytes, uint32_t now) {
  Entry e{};
  // The entry starts zeroed, so shorter input is zero-padded; bytes past 16 are dropped.
  std::copy_n(bytes.begin(), std::min(bytes.size(), e.size()), e.begin());
  const uint16_t id = nextRecordId_++;
  // Any record ID in the caller's bytes is overwritten by the log's own.
  ipmi::putU16(e, entry::kRecordId, id);
  if (ipmi::getU32(e, entry::kTimestamp) == 0) ipmi::putU32(e, entry::kTimestamp, now);
  entries_.push_back(e);
  lastAddition_ = now;
  return id;
}

void EventLog::clear(uint32_t now) {
  entries_.clear();
  lastErase_ = now;
}

const EventLog::Entry* EventLog::find(uint16_t recordId) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [recordId](const Entry& e) { return ipmi::getU16(e, entry::kRecordId) == recordId; });
  return it == entries_.end() ? nullptr : &*it;
}

std::optional<uint16_t> EventLog::resolve(uint16_t recordId) const {
  if (entries_.empty()) return std::nullopt;
  // 0000h names the first entry, whatever its ID.
  if (recordId == 0) return ipmi::getU16(entries_.front(), entry::kRecordId);
  if (!find(recordId)) return std::nullopt;
  return recordId;
}

uint16_t EventLog::nextId(uint16_t recordId) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (ipmi::getU16(entries_[i], entry::kRecordId) != recordId) continue;
    if (i + 1 < entries_.size()) return ipmi::getU16(entries_[i + 1], entry::kRecordId);
    // Past the last entry the chain ends at FFFFh, or wraps to the first entry when loop-back is
    // set.
    return loopBack_ ? ipmi::getU16(entries_.front(), entry::kRecordId) : ipmi::kLastRecordId;
  }
  // An ID not in the log also answers FFFFh.
  return ipmi::kLastRecordId;
}

}  // namespace osm::boardsim
