// The console's three locks and its event, made afresh for every main window:
//   mutex4Value  the published reading texts
//   mutex4Param  the worker's parameters and every sensor or fan call into
//                the client library
//   mutex4Alarm  the working thresholds and flags, the e-mail settings
//   ExitThreadEvent  ends the worker's wait between cycles (auto-reset)
// They are the process's own: a second console does not share them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace osm::console {

class AutoResetEvent {
 public:
  void set();
  void reset();
  // True when the event was set within `limit` (and it is reset again);
  // false when the time passed or a stop was requested.
  bool waitFor(std::chrono::milliseconds limit, std::stop_token stop);

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool signalled_ = false;
};

struct ConsoleLocks {
  std::mutex mutex4Value;
  std::timed_mutex mutex4Param;  // timed: the duty slider and OEC wait at most a few seconds
  std::timed_mutex mutex4Alarm;
  AutoResetEvent exitThreadEvent;
};

}  // namespace osm::console
