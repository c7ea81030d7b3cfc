// The engine's BMC in engine mode 1: the transport, the request primitive (five
// attempts, 995 once a stop was requested), and what the monitor reads from the
// BMC and the procedures serve: the event log list and the three inventory
// field lists, each under its own lock (never nested with another). The lists
// run newest first: an entry read is put at the head.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ipmi/bmc_readers.h"
#include "ipmi/transport.h"

namespace osm::engine {

enum class InventoryList : uint8_t { kChassis = 2, kBoard = 3, kProduct = 4 };

class BmcLink {
 public:
  BmcLink(std::shared_ptr<ipmi::Transport> transport, const std::atomic<bool>& abort, std::mutex& eventLogLock,
          std::mutex& inventoryLock);

  // Monitor thread: the repository walk, one sensor's reading bytes (none for a
  // nonzero completion code; `error` set for a failed transport), the event log
  // and the inventory.
  int readRecords(const std::function<void(std::vector<uint8_t>)>& onRecord);
  std::optional<std::array<uint8_t, 4>> readSensor(uint8_t number, int& error);
  int readEventLog();
  int readInventory();

  // Watchdog requests (the watchdog lock is the caller's).
  void armWatchdog(uint8_t minutes);
  void disarmWatchdog();

  std::vector<ipmi::SelEntryBytes> eventLog();
  std::vector<std::string> inventory(InventoryList list);

 private:
  std::shared_ptr<ipmi::Transport> transport_;
  ipmi::BmcRequester requester_;
  std::mutex requestLock_;  // one request on the transport at a time
  std::mutex& eventLogLock_;
  std::vector<ipmi::SelEntryBytes> eventLog_;  // event-log lock
  ipmi::SelTimestamps saved_;                   // monitor thread only
  std::mutex& inventoryLock_;
  ipmi::InventoryLists inventory_;  // inventory lock
};

}  // namespace osm::engine
