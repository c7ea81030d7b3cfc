// Writes alert and command lines to the alert log and queues alert mails,
// composing the sensor part from the sensor's record.
#pragma once

#include <functional>

#include "action_library_binding.h"
#include "alert_log.h"
#include "alert_text.h"
#include "record_list.h"
#include "settings_file.h"

namespace osm::engine {

class AlertComposer {
 public:
  using HostLookup = std::function<HostIdentity()>;

  AlertComposer(const RecordList& records, AlertLog& log, const ActionLibraryBinding& actions, HostLookup hostLookup)
      : records_(records), log_(log), actions_(actions), hostLookup_(std::move(hostLookup)) {}

  // Nothing is written when the sensor has no full or compact record.
  void writeAlertLine(const SensorState& state, std::string_view action, int64_t now);
  // Nothing is queued without both recipients and server, or without a record.
  // `mail` is read under the state lock the caller holds.
  void queueAlertMail(const SensorState& state, MailKind kind, const EngineSettings& mail);
  void writeCommandLine(CommandKind kind, const CallerAccount& account, int64_t now);

 private:
  const RecordList& records_;
  AlertLog& log_;
  const ActionLibraryBinding& actions_;
  HostLookup hostLookup_;
};

}  // namespace osm::engine
