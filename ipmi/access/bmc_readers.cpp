/*
 * Reads the SDR repository, sensor readings, the event log and the FRU inventory through one
 * BmcRequester, and sends the watchdog requests. Anything longer than one answer is fetched in
 * 16-byte pieces: readRest asks a callback for each next offset until the length from the record's
 * own header is reached, and takeBytes copies only bytes that arrived. The SDR and SEL walks
 * follow each answer's next-ID field and keep every ID seen, so both end on FFFFh or on a repeat.
 * Inventory reads the header first, then each present area, splitting it into length-prefixed
 * fields.
 */
#include "ipmi/bmc_readers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

#include "ipmi/fru_layout.h"
#include "ipmi/sdr_record.h"
#include "ipmi/sensor_reading.h"
#include "ipmi/storage_requests.h"

namespace osm::ipmi {
namespace {

// The most asked for in one request, both for SDR pieces and for FRU reads.
constexpr size_t kPiece = 16;
// A one-byte offset reaches no further than this.
constexpr size_t kLargestReadableRecord = 256;

// Reads `total` bytes in 16-byte pieces after the `first` ones: whole pieces,
// then one request for the rest. `readAt(offset, count, out)` appends exactly
// `count` bytes or returns the error that stops the read.
template <typename ReadAt>
int readRest(std::vector<uint8_t>& bytes, size_t total, ReadAt&& readAt) {
  while (bytes.size() < total) {
    // A 40-byte record with 16 bytes already held asks for 16 bytes at offset 16, then 8 at offset
    // 32.
    const size_t count = std::min(kPiece, total - bytes.size());
    if (const int error = readAt(bytes.size(), count, bytes)) return error;
  }
  return 0;
}

// The answer's bytes after `skip`, when at least `count` of them came.
bool takeBytes(const BmcReply& reply, size_t skip, size_t count, std::vector<uint8_t>& out) {
  if (reply.data.size() < skip + count) return false;
  out.insert(out.end(), reply.data.begin() + static_cast<std::ptrdiff_t>(skip),
             reply.data.begin() + static_cast<std::ptrdiff_t>(skip + count));
  return true;
}

// A transport error comes first. A delivered answer that is not ok failed on its completion code,
// which becomes 13.
int failureOf(const BmcReply& reply) { return reply.error != 0 ? reply.error : kErrorBadAnswer; }

}  // namespace

int readSdrRepository(BmcRequester& bmc, const std::function<void(std::vector<uint8_t>)>& onRecord) {
  namespace g = get_record;
  uint16_t id = 0;
  // ID 0 asks for the first record, so starting the set with it ends a chain that points back to
  // the start.
  std::set<uint16_t> seen{0};
  for (;;) {
    const BmcReply first = bmc.send(cmd::kGetSdr, encodeGetRecord(0, id, 0, kPiece));
    if (!first.ok()) return failureOf(first);
    // The record header must arrive in the first answer, since it holds the length.
    if (first.data.size() < g::kRecordData + sdr::kHeaderSize) return kErrorBadAnswer;
    const uint16_t next = getU16(first.data, g::kNextRecordId);
    // The header's length byte counts only the bytes after the header.
    const size_t total = sdr::kHeaderSize + first.data[g::kRecordData + sdr::kRecordLength];
    if (total > kLargestReadableRecord) return kErrorBadAnswer;
    std::vector<uint8_t> record;
    // A record of 16 bytes or fewer is complete after this. Extra bytes in the answer are dropped.
    if (!takeBytes(first, g::kRecordData, std::min(kPiece, total), record)) return kErrorBadAnswer;
    // Each further piece asks for the same record ID again, with reservation 0 and the byte offset
    // reached so far.
    const int error = readRest(record, total, [&](size_t offset, size_t count, std::vector<uint8_t>& out) {
      const BmcReply piece =
          bmc.send(cmd::kGetSdr, encodeGetRecord(0, id, static_cast<uint8_t>(offset), static_cast<uint8_t>(count)));
      if (!piece.ok()) return failureOf(piece);
      return takeBytes(piece, g::kRecordData, count, out) ? 0 : kErrorBadAnswer;
    });
    if (error) return error;
    // The record's own ID joins the set, so a next ID naming it also ends the walk.
    seen.insert(sdr::recordId(record));
    onRecord(std::move(record));
    // A chain that points back to a record already read would never end.
    if (next == kLastRecordId || !seen.insert(next).second) return 0;
    id = next;
  }
}

std::optional<std::array<uint8_t, 4>> readSensor(BmcRequester& bmc, uint8_t sensorNumber) {
  const std::array<uint8_t, 1> data{sensorNumber};
  const BmcReply reply = bmc.send(cmd::kGetSensorReading, data);
  if (!reply.ok()) return std::nullopt;
  // Zero-filled, so a short answer leaves its missing bytes at 0, and a longer one is cut to four.
  std::array<uint8_t, reading::kSize> bytes{};
  std::copy_n(reply.data.begin(), std::min(reply.data.size(), bytes.size()), bytes.begin());
  return bytes;
}

int readEventLog(BmcRequester& bmc, SelTimestamps& saved, const std::function<void()>& clear,
                 const std::function<void(const SelEntryBytes&)>& onEntry) {
  namespace g = get_record;
  const BmcReply info = bmc.send(cmd::kGetSelInfo);
  // Only a transport error stops here. A failed or short SEL Info answer still leads to a full
  // read, and saved is left as it was.
  if (info.error != 0) return info.error;
  if (info.completionCode == completion::kOk && info.data.size() >= sel_info::kLastErase + 4) {
    const SelTimestamps now{getU32(info.data, sel_info::kLastAddition), getU32(info.data, sel_info::kLastErase),
                            getU16(info.data, sel_info::kEntries)};
    // Nothing has changed, so there is no clear and no entry request.
    if (now.lastAddition == saved.lastAddition && now.lastErase == saved.lastErase && now.entries == saved.entries)
      return 0;
    saved = now;
  }
  // The consumer drops its old entries before the walk refills them. If a later request fails,
  // only the entries read so far remain.
  clear();
  uint16_t id = 0;
  std::set<uint16_t> seen{0};
  for (;;) {
    const BmcReply reply = bmc.send(cmd::kGetSelEntry, encodeGetRecord(0, id, 0, sel_entry::kSize));
    if (!reply.ok()) return failureOf(reply);
    if (reply.data.size() < g::kRecordData + sel_entry::kSize) return kErrorBadAnswer;
    SelEntryBytes entry{};
    std::copy_n(reply.data.begin() + g::kRecordData, entry.size(), entry.begin());
    onEntry(entry);
    seen.insert(getU16(entry, sel_entry::kRecordId));
    const uint16_t next = getU16(reply.data, g::kNextRecordId);
    // Same end rule as the SDR walk: FFFFh, or an ID already seen, including each entry's own ID.
    if (next == kLastRecordId || !seen.insert(next).second) return 0;
    id = next;
  }
}

namespace {

// `count` bytes of FRU device 0 at `offset`, appended to `out`.
int readFru(BmcRequester& bmc, size_t offset, size_t count, std::vector<uint8_t>& out) {
  const BmcReply reply = bmc.send(cmd::kReadFruData, encodeReadFru(fru::kDefaultDevice, static_cast<uint16_t>(offset),
                                                                   static_cast<uint8_t>(count)));
  if (!reply.ok()) return failureOf(reply);
  if (reply.data.empty()) return kErrorBadAnswer;
  const size_t returned = reply.data[fru_read::kReturnedCount];
  // The count the BMC claims must have come, and must be what was asked.
  if (returned < count || !takeBytes(reply, fru_read::kData, count, out)) return kErrorBadAnswer;
  return 0;
}

enum class AreaKind { Chassis, Board, Product };

// Whether an end marker ends the list now (the chassis list after more than 2
// nodes, the board's after at least 6, the product's at once).
bool endMarkerEnds(AreaKind kind, size_t nodes) {
  switch (kind) {
    case AreaKind::Chassis: return nodes > 2;
    case AreaKind::Board: return nodes >= 6;
    case AreaKind::Product: return true;
  }
  return true;
}

// Each field is a type/length byte followed by that many bytes. The list already holds the chassis
// type or the board date. So the board's end marker ends the list only after the date plus five
// fields. Before that, the marker is read as a field of its own decoded length.
void readFields(const std::vector<uint8_t>& area, size_t from, AreaKind kind, std::vector<std::string>& list) {
  size_t at = from;
  while (at < area.size()) {
    const uint8_t typeLength = area[at];
    if (typeLength == fru::kEndOfFields && endMarkerEnds(kind, list.size())) return;
    const size_t length = fru::fieldLength(typeLength);
    if (at + 1 + length > area.size()) return;  // a field past the area's end is not read
    list.emplace_back(area.begin() + static_cast<std::ptrdiff_t>(at + 1),
                      area.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
    at += 1 + length;
  }
}

int readArea(BmcRequester& bmc, size_t offset, std::vector<uint8_t>& area) {
  std::vector<uint8_t> first;
  if (const int error = readFru(bmc, offset, kPiece, first)) return error;
  // The area's length byte counts in units of kMultiple. A zero leaves the area empty.
  const size_t length = size_t{first[fru::area::kLength]} * fru::kMultiple;
  // Drops the bytes past a short area's end. A longer area keeps all 16, and readRest fetches the
  // rest from offset 16.
  first.resize(std::min(length, kPiece));
  area = std::move(first);
  return readRest(area, length, [&](size_t done, size_t count, std::vector<uint8_t>& out) {
    return readFru(bmc, offset + done, count, out);
  });
}

}  // namespace

std::string boardDateText(uint32_t minutes) {
  // Widening to 64 bits before multiplying keeps minutes times 60 from wrapping. The result is
  // printed in UTC.
  const std::time_t seconds = static_cast<std::time_t>(fru::kBoardDateEpoch + int64_t{minutes} * 60);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

int readInventory(BmcRequester& bmc, InventoryLists& lists) {
  std::vector<uint8_t> header;
  if (const int error = readFru(bmc, 0, fru::common::kSize, header)) return error;
  struct Area {
    size_t headerSlot;
    AreaKind kind;
    std::vector<std::string>* list;
  };
  const Area areas[] = {{fru::common::kChassis, AreaKind::Chassis, &lists.chassis},
                        {fru::common::kBoard, AreaKind::Board, &lists.board},
                        {fru::common::kProduct, AreaKind::Product, &lists.product}};
  for (const Area& a : areas) {
    // Header slots hold area offsets in kMultiple units. A 0 marks an absent area, which is
    // skipped.
    const size_t offset = size_t{header[a.headerSlot]} * fru::kMultiple;
    if (offset == 0) continue;
    std::vector<uint8_t> area;
    // A failing area ends the reader, and lists filled by earlier areas stay filled.
    if (const int error = readArea(bmc, offset, area)) return error;
    switch (a.kind) {
      case AreaKind::Chassis: {
        // An area too short to hold the type byte adds nothing to the list.
        if (area.size() <= fru::area::kChassisType) break;
        char type[4];
        std::snprintf(type, sizeof type, "%02X", area[fru::area::kChassisType]);
        a.list->push_back(type);
        readFields(area, fru::area::kChassisFields, a.kind, *a.list);
        break;
      }
      case AreaKind::Board:
        if (area.size() < fru::area::kBoardFields) break;
        // Three bytes, low byte first, form the minute count.
        a.list->push_back(boardDateText(area[fru::area::kBoardDate] | (area[fru::area::kBoardDate + 1] << 8) |
                                        (area[fru::area::kBoardDate + 2] << 16)));
        readFields(area, fru::area::kBoardFields, a.kind, *a.list);
        break;
      case AreaKind::Product:
        readFields(area, fru::area::kProductFields, a.kind, *a.list);
        break;
    }
  }
  return 0;
}

int armWatchdog(BmcRequester& bmc, uint8_t minutes) {
  // The set comes first, and the reset then starts the countdown. A set error returns before the
  // reset. Completion codes are never looked at.
  const BmcReply set = bmc.send(cmd::kSetWatchdogTimer, encodeSetWatchdog(minutes));
  if (set.error != 0) return set.error;
  return bmc.send(cmd::kResetWatchdogTimer).error;
}

int disarmWatchdog(BmcRequester& bmc) {
  constexpr uint8_t kStopMinutes = 100;
  return bmc.send(cmd::kSetWatchdogTimer, encodeSetWatchdog(kStopMinutes)).error;
}

}  // namespace osm::ipmi
