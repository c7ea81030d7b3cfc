/*
 * Builds the texts the alert composer writes: a sensor part from a record and a state, a
 * local-time prefix, tab-separated alert and command lines ending in CRLF, and mail bodies. Log
 * lines pass every free text through logField so their tab layout holds, while mail bodies use the
 * texts unchanged.
 */
#include "alert_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "reading_conversion.h"
#include "sensor_text_tables.h"
#include "status_text.h"

namespace osm::engine {
namespace {

std::string formatted(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string sensorPartText(const SensorPart& part) {
  return part.name + ": Reading(" + part.readingText + part.unitText + "), Status(" + part.statusText + ")";
}

std::string sensorPartLogText(const SensorPart& part) {
  return logField(part.name) + ": Reading(" + logField(part.readingText) + logField(part.unitText) +
         "), Status(" + logField(part.statusText) + ")";
}

}  // namespace

SensorPart composeSensorPart(sdr::RecordBytes record, const SensorState& state) {
  SensorPart part;
  part.name = sdr::idString(record);
  double value = 0.0;
  // Only full records convert the raw reading; for any other record the value stays 0.0 and prints
  // as "0.000".
  if (sdr::recordType(record) == sdr::kFullSensorRecord) value = rawToValue(state.raw(), record).value_or(0.0);
  part.unitText = unitText(record);
  // A "cyc/s" unit becomes revolutions per minute: a value of 45 becomes 2700 and prints as
  // "2700".
  if (part.unitText == "cyc/s") {
    part.unitText = "RPM";
    value *= 60.0;
  }
  if (part.unitText == "RPM") {
    // RPM readings drop their fraction toward zero, so 2700.9 prints as "2700".
    part.readingText = std::to_string(static_cast<int64_t>(std::trunc(value)));
  } else {
    // Every other unit prints with three decimals, so 12.5 prints as "12.500".
    part.readingText = formatted("%.3f", value);
  }
  part.statusText = statusText(record, state.statusWord());
  return part;
}

std::string timePrefix(int64_t wallSeconds) {
  const std::time_t t = static_cast<std::time_t>(wallSeconds);
  std::tm local{};
  ::localtime_r(&t, &local);
  char buffer[48];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d\t", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

std::string alertLine(std::string_view prefix, std::string_view action, const SensorPart& part,
                      const HostIdentity& host) {
  std::string line(prefix);
  // The line reads: prefix, action, two tabs, sensor part, two tabs, host name, and then
  // "(address)" only when the name resolved.
  line.append(action).append("\t\t").append(sensorPartLogText(part)).append("\t\t").append(logField(host.name));
  if (host.address) line.append("(").append(logField(*host.address)).append(")");
  return line.append("\r\n");
}

std::string commandLine(std::string_view prefix, CommandKind kind, const CallerAccount& account) {
  std::string line(prefix);
  line.append(kind == CommandKind::kReboot ? "Reboot\t\tReboot command from OSM\t\t"
                                           : "Power down\t\tPower down command from OSM\t\t");
  return line.append(logField(account.domain)).append("\\").append(logField(account.user)).append("\r\n");
}

std::string alertMailBody(MailKind kind, const SensorPart& part) {
  std::string_view heading;
  switch (kind) {
    case MailKind::kOccur: heading = "\r\nOrlan System Monitor ALERT Occur MESSAGE:\r\n"; break;
    case MailKind::kRepeat: heading = "\r\nOrlan System Monitor ALERT Repeat MESSAGE:\r\n"; break;
    case MailKind::kRecover: heading = "\r\nOrlan System Monitor ALERT Recorver MESSAGE:\r\n"; break;
  }
  return std::string(heading) + sensorPartText(part) + "\r\n";
}

std::string logField(std::string_view text) {
  std::string field(text);
  // The text's length is kept, so columns elsewhere in the line do not shift.
  for (char& c : field) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return field;
}

}  // namespace osm::engine
