// What the engine reads from the BMC: the SDR repository (16-byte pieces), a
// sensor's reading, the system event log (skipped when its two timestamps have
// not moved) and the FRU inventory's three areas; and the watchdog requests.
// Every length the BMC reports is checked against the bytes that came before
// anything is copied, and a chain of record IDs that points back ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ipmi/bmc_requester.h"

namespace osm::ipmi {

// Returns 0 after the record whose next ID is FFFFh, or the first error: the
// transport's, 995, or 13 for a completion code or a short answer. A record ID
// met twice ends the walk as FFFFh would.
int readSdrRepository(BmcRequester& bmc, const std::function<void(std::vector<uint8_t>)>& onRecord);

// The four reading bytes of a sensor; none on a failed request or completion
// code. Missing bytes of a short answer read as 0.
std::optional<std::array<uint8_t, 4>> readSensor(BmcRequester& bmc, uint8_t sensorNumber);

// What decides whether the event log is read again: the two timestamps, and the
// entry count (events added within the second of the last read leave the
// timestamps as they were).
struct SelTimestamps {
  uint32_t lastAddition = 0;
  uint32_t lastErase = 0;
  uint16_t entries = 0;
};
using SelEntryBytes = std::array<uint8_t, 16>;

// Get SEL Info, then, unless both timestamps (and the count) are the saved ones, `clear` and
// every entry to `onEntry` in order. 0 or the first error (13 for a completion
// code of an entry); the entries read so far stay.
int readEventLog(BmcRequester& bmc, SelTimestamps& saved, const std::function<void()>& clear,
                 const std::function<void(const SelEntryBytes&)>& onEntry);

struct InventoryLists {
  std::vector<std::string> chassis;  // chassis type as "%02X", then the fields
  std::vector<std::string> board;    // manufacturing date "YYYY/MM/DD hh:mm:ss", then the fields
  std::vector<std::string> product;
};

// FRU device 0: header, then the chassis, board and product areas in that
// order; a failing area ends the reader. Fields in the order they are stored.
int readInventory(BmcRequester& bmc, InventoryLists& lists);

// Arms for `minutes` (countdown minutes x 600 in 100 ms) and starts it; disarming
// sets 100 minutes without the start. Completion codes are not examined; the
// transport's error (or 995) is returned.
int armWatchdog(BmcRequester& bmc, uint8_t minutes);
int disarmWatchdog(BmcRequester& bmc);

// Minutes since 1996-01-01 00:00 UTC as "YYYY/MM/DD hh:mm:ss".
std::string boardDateText(uint32_t minutes);

}  // namespace osm::ipmi
