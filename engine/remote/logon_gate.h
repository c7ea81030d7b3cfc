// Password logons without holding anyone up: a remembered logon is answered
// at once on the caller's thread; any other goes through the failure throttle
// and then to the logon pool, and its answer arrives later on a pool thread.
// A caller refused by the throttle or by a full queue is answered at once,
// without a password check.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine_log.h"
#include "logon_check.h"
#include "logon_pool.h"
#include "logon_throttle.h"

namespace osm::engine {

struct LogonOutcome {
  // The check's result; none when the caller was refused before any check.
  std::optional<LogonResult> result;
  const char* refusal = "";  // why, when there is no result
};

class LogonGate {
 public:
  using Done = std::function<void(LogonOutcome)>;

  static constexpr std::size_t kWorkers = 2;
  static constexpr std::size_t kQueueLimit = 32;

  LogonGate(LogonCheck& check, EngineLog& log, LogonThrottle::Limits limits = {})
      : check_(check), log_(log), throttle_(limits), pool_(kWorkers, kQueueLimit) {}

  // `done` runs exactly once, on this thread or a pool thread.
  void check(std::string source, std::string user, std::string password, std::string domain, Done done);
  // Answers every queued check as refused and waits for the running ones.
  void stop() { pool_.stop(); }

 private:
  LogonCheck& check_;
  EngineLog& log_;
  LogonThrottle throttle_;
  LogonPool pool_;
};

}  // namespace osm::engine
