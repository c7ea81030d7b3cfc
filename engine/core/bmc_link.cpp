/*
 * Serializes every BMC request through one request lock and keeps the last event log and inventory
 * lists for readers. Each read fills a local result while holding only the request lock, then
 * takes that list's own lock just to store it. So no two locks are ever held together, and a
 * reader copying a list never waits on the BMC.
 */
#include "bmc_link.h"

#include <algorithm>

namespace osm::engine {

// transport_ is declared before requester_, so it is set first and the requester can be built on
// *transport_; the abort flag is held by reference and must outlive this link.
BmcLink::BmcLink(std::shared_ptr<ipmi::Transport> transport, const std::atomic<bool>& abort,
                 std::mutex& eventLogLock, std::mutex& inventoryLock)
    : transport_(std::move(transport)),
      requester_(*transport_, [&abort] { return abort.load(); }),
      eventLogLock_(eventLogLock),
      inventoryLock_(inventoryLock) {}

int BmcLink::readRecords(const std::function<void(std::vector<uint8_t>)>& onRecord) {
  const std::lock_guard guard(requestLock_);
  // onRecord runs under the request lock, so it must not start another request on this link.
  return ipmi::readSdrRepository(requester_, onRecord);
}

std::optional<std::array<uint8_t, 4>> BmcLink::readSensor(uint8_t number, int& error) {
  const std::lock_guard guard(requestLock_);
  const std::array<uint8_t, 1> data{number};
  const ipmi::BmcReply reply = requester_.send(ipmi::cmd::kGetSensorReading, data);
  error = reply.error;
  if (!reply.ok()) return std::nullopt;
  std::array<uint8_t, 4> bytes{};
  // A short reply leaves the tail zero: 2 bytes give {b0, b1, 0, 0}, and bytes past the fourth are
  // dropped.
  std::copy_n(reply.data.begin(), std::min(reply.data.size(), bytes.size()), bytes.begin());
  return bytes;
}

int BmcLink::readEventLog() {
  // The entries are read into a new list and swapped in, so a reader of the
  // list never waits on the BMC; a failed read keeps the entries read so far.
  std::vector<ipmi::SelEntryBytes> entries;
  bool cleared = false;
  int error = 0;
  {
    const std::lock_guard guard(requestLock_);
    error = ipmi::readEventLog(
        requester_, saved_, [&] { cleared = true; },
        [&](const ipmi::SelEntryBytes& entry) { entries.insert(entries.begin(), entry); });
  }
  if (cleared) {
    const std::lock_guard guard(eventLogLock_);
    eventLog_ = std::move(entries);
  }
  return error;
}

int BmcLink::readInventory() {
  ipmi::InventoryLists lists;
  int error = 0;
  {
    const std::lock_guard guard(requestLock_);
    error = ipmi::readInventory(requester_, lists);
  }
  // Reading order A, B, C becomes C, B, A; the lists are stored even when error is nonzero.
  for (auto* list : {&lists.chassis, &lists.board, &lists.product}) std::reverse(list->begin(), list->end());
  const std::lock_guard guard(inventoryLock_);
  inventory_ = std::move(lists);
  return error;
}

void BmcLink::armWatchdog(uint8_t minutes) {
  const std::lock_guard guard(requestLock_);
  ipmi::armWatchdog(requester_, minutes);
}

void BmcLink::disarmWatchdog() {
  const std::lock_guard guard(requestLock_);
  ipmi::disarmWatchdog(requester_);
}

std::vector<ipmi::SelEntryBytes> BmcLink::eventLog() {
  const std::lock_guard guard(eventLogLock_);
  return eventLog_;
}

std::vector<std::string> BmcLink::inventory(InventoryList list) {
  const std::lock_guard guard(inventoryLock_);
  switch (list) {
    case InventoryList::kChassis: return inventory_.chassis;
    case InventoryList::kBoard: return inventory_.board;
    case InventoryList::kProduct: return inventory_.product;
  }
  return {};
}

}  // namespace osm::engine
