/*
 * Looks up the sensor's record for each alert, turns it and the sensor state into a sensor part,
 * then hands the text either to the alert log or, as a mail body, to the action binding's mail
 * sender; command lines need no record.
 */
#include "alert_composer.h"

namespace osm::engine {

void AlertComposer::writeAlertLine(const SensorState& state, std::string_view action, int64_t now) {
  const std::optional<Record> record = records_.findSensorRecord(state.sensorNumber);
  if (!record) return;
  const std::string prefix = timePrefix(now);
  // The host lookup runs anew for every alert line written; nothing here keeps its result.
  log_.append(alertLine(prefix, action, composeSensorPart(*record, state), hostLookup_()));
}

void AlertComposer::queueAlertMail(const SensorState& state, MailKind kind, const EngineSettings& mail) {
  if (mail.emailAddress.empty() || mail.smtpServer.empty()) return;
  const std::optional<Record> record = records_.findSensorRecord(state.sensorNumber);
  if (!record) return;
  actions_.mailSend3(mail.emailAddress, alertMailBody(kind, composeSensorPart(*record, state)), mail.smtpServer);
}

void AlertComposer::writeCommandLine(CommandKind kind, const CallerAccount& account, int64_t now) {
  log_.append(commandLine(timePrefix(now), kind, account));
}

}  // namespace osm::engine
