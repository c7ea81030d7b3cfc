// The engine's locks, one per piece of shared state, created with the engine
// and destroyed with it. Each is taken only by the part that owns its state:
// the sensor store (state, record), the settings store (settings-file, state),
// the watchdog (watchdog), the alert log (alert-log), the hardware library
// binding (library) and the engine itself (work word).
//
// Lock order. Where locks nest they are taken in this order and never in the
// opposite one:
//
//     settings-file lock  ->  state lock  ->  record lock  ->  alert-log lock
//     watchdog lock, state lock or record lock  ->  library lock
//
// The poll holds the state lock for the whole pass and, while holding it,
// looks up records (record lock) and appends alert lines (alert-log lock). The
// library lock is innermost: it is held only for the duration of one call into
// the hardware access library and nothing else is taken while it is held. The
// work-word, inventory, event-log and blob locks are never nested with another.
#pragma once

#include <mutex>

namespace osm::engine {

struct EngineLocks {
  std::mutex workWord;  // the monitor's work word
  std::mutex inventory; // the three inventory field lists
  std::mutex record;    // the record list
  std::mutex eventLog;  // the event log list
  std::mutex state;     // the sensor state list and the settings (mail, automatic fan)
  std::mutex blob;      // the two reserved data blobs
  std::mutex watchdog;  // watchdog minutes and every watchdog request
  std::mutex alertLog;  // the alert log file
  std::mutex library;   // every call into the hardware access library
  std::mutex settingsFile;  // one rewrite of "osmde.cfg" at a time, from one snapshot
};

}  // namespace osm::engine
