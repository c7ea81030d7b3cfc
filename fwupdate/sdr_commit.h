// The pending record list and the commit that replaces the BMC's repository
// with it: update mode, reservation, clear with erase polls, then each record in
// 16-byte Partial Add SDR pieces.
#pragma once

#include <cstdint>
#include <span>

namespace osm::fwburn {

inline constexpr size_t kMaxPendingRecords = 127;
inline constexpr uint8_t kMaxRecordLengthByte = 0x7F;
inline constexpr int kErasePolls = 5;

// 1 added, 0 refused (see addSdrEntry in fwburn.h).
int addPendingRecord(std::span<const uint8_t> record);
void releasePendingRecords();
size_t pendingRecordCount();

// 1 rewritten, 0 otherwise. The list is emptied once the BMC was reached.
int commitPendingRecords();

}  // namespace osm::fwburn
