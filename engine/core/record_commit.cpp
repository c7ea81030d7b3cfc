/*
 * Sends each record to the library, last vector element first, and ignores each addSdrEntry
 * result; only finalizeSdrEdit's outcome is returned.
 */
#include "record_commit.h"

namespace osm::engine {

int commitRecords(HardwareLibraryBinding& hw, const std::vector<Record>& records) {
  using E = HardwareLibraryBinding::Entries;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    hw.call(&E::addSdrEntry, static_cast<const unsigned char*>(it->data()), static_cast<int>(it->size()));
  }
  return hw.call(&E::finalizeSdrEdit).value_or(0);
}

}  // namespace osm::engine
