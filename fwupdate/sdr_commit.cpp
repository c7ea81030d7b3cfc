/*
 * Keeps a mutex-guarded list of pending SDR records and replaces the BMC's repository with them.
 * addPendingRecord checks a record and copies it in. commitPendingRecords takes the whole list,
 * enters update mode, reserves and clears the repository with erase polling, adds each record in
 * Partial Add pieces, then leaves update mode. The list is emptied once a session opens, whatever
 * the outcome.
 */
#include "sdr_commit.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "bmc_session.h"
#include "ipmi/sdr_record.h"
#include "ipmi/storage_requests.h"

namespace osm::fwburn {
namespace {

namespace cc = ipmi::completion;
namespace cmd = ipmi::cmd;

using Record = std::vector<uint8_t>;

// Every access to pending goes through this mutex.
std::mutex pendingMutex;
std::vector<Record> pending;

uint16_t reserve(BmcSession& bmc) {
  const BmcAnswer answer = bmc.send(cmd::kReserveSdrRepository);
  // A refused or short answer yields reservation 0, which is then sent as is.
  return answer.ok() && answer.data.size() >= 2 ? ipmi::getU16(answer.data, 0) : 0;
}

bool enterUpdateMode(BmcSession& bmc) {
  const BmcAnswer answer = bmc.send(cmd::kEnterSdrUpdateMode);
  if (!answer.delivered) return false;
  const uint8_t code = answer.completionCode;
  // Besides OK, two other completion codes also count as being in update mode.
  return code == cc::kOk || code == cc::kSdrAlreadyInUpdateMode || code == cc::kSdrUpdateModeD1;
}

// Initiates the erase and polls its status, at most five polls 100 ms apart.
bool clearRepository(BmcSession& bmc, uint16_t reservation) {
  namespace c = ipmi::clear_sdr;
  if (!bmc.send(cmd::kClearSdrRepository, ipmi::encodeClearSdr(reservation, c::kInitiateErase)).ok()) return false;
  for (int poll = 0; poll < kErasePolls; ++poll) {
    // The first status poll follows the initiate request directly; only later polls wait.
    if (poll > 0) pauseBetweenPolls();
    const BmcAnswer status = bmc.send(cmd::kClearSdrRepository, ipmi::encodeClearSdr(reservation, c::kGetStatus));
    if (!status.ok() || status.data.empty()) return false;
    if (status.data[0] == c::kEraseCompleted) return true;
    // Any other status fails the clear, and so does still being in progress after kErasePolls
    // polls.
    if (status.data[0] != c::kEraseInProgress) return false;
  }
  return false;
}

// The record in 16-byte pieces; the last carries the rest padded with zeros.
bool addRecord(BmcSession& bmc, const Record& record) {
  namespace p = ipmi::partial_add;
  // Each record gets a reservation of its own.
  const uint16_t reservation = reserve(bmc);
  for (size_t offset = 0; offset < record.size(); offset += p::kPieceSize) {
    // For example, a 20-byte record is sent as a piece at offset 0 with 16 bytes, then a last
    // piece at 16 with 4 bytes and 12 zeros.
    const bool last = offset + p::kPieceSize >= record.size();
    std::vector<uint8_t> data(p::kData + p::kPieceSize, 0);
    ipmi::putU16(data, p::kReservation, reservation);
    data[p::kRecordId] = record[ipmi::sdr::kRecordIdLow];
    data[p::kRecordId + 1] = record[ipmi::sdr::kRecordIdHigh];
    // Records are at most 5 + 127 bytes, so the offset fits one byte.
    data[p::kOffset] = static_cast<uint8_t>(offset);
    data[p::kProgress] = last ? p::kLastPiece : p::kInProgress;
    const size_t count = std::min(p::kPieceSize, record.size() - offset);
    std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(offset), count, data.begin() + p::kData);
    if (!bmc.send(cmd::kPartialAddSdr, data).ok()) return false;
  }
  return true;
}

}  // namespace

int addPendingRecord(std::span<const uint8_t> record) {
  if (record.size() < ipmi::sdr::kHeaderSize) return 0;
  const uint8_t lengthByte = record[ipmi::sdr::kRecordLength];
  // The length byte must be at most kMaxRecordLengthByte, and the span must be exactly the header
  // plus that many bytes.
  if (lengthByte > kMaxRecordLengthByte || record.size() != ipmi::sdr::kHeaderSize + lengthByte) return 0;
  const std::lock_guard lock(pendingMutex);
  if (pending.size() >= kMaxPendingRecords) return 0;
  pending.emplace_back(record.begin(), record.end());
  return 1;
}

void releasePendingRecords() {
  const std::lock_guard lock(pendingMutex);
  pending.clear();
}

size_t pendingRecordCount() {
  const std::lock_guard lock(pendingMutex);
  return pending.size();
}

int commitPendingRecords() {
  auto bmc = BmcSession::open();
  if (!bmc) return 0;
  std::vector<Record> records;
  {
    const std::lock_guard lock(pendingMutex);
    // Swapping takes the records out under the lock, so BMC traffic runs unlocked and the list
    // stays empty even when the commit fails.
    records.swap(pending);
  }
  int result = 0;
  if (enterUpdateMode(*bmc)) {
    settle();
    result = 1;
    const uint16_t reservation = reserve(*bmc);
    if (!clearRepository(*bmc, reservation)) {
      result = 0;
    } else {
      // A refused piece ends its record only; the others still go.
      for (const Record& record : records)
        if (!addRecord(*bmc, record)) result = 0;
    }
    // Leaving update mode is tried even after a failed clear or add, and a refusal also makes the
    // result 0.
    if (!bmc->send(cmd::kExitSdrUpdateMode).ok()) result = 0;
    settle();
  }
  return result;
}

}  // namespace osm::fwburn
