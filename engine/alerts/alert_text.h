// The texts of alert log lines, command lines and alert mail bodies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdr_record.h"
#include "sensor_state.h"

namespace osm::engine {

enum class MailKind : uint8_t { kOccur = 0, kRepeat = 1, kRecover = 2 };
enum class CommandKind : uint8_t { kReboot, kPowerDown };

inline constexpr std::string_view kActionEmailFirst = "Email(First)";
inline constexpr std::string_view kActionEmailRepeat = "Email(Repeat)";
inline constexpr std::string_view kActionEmailRecover = "Email(Recover)";
inline constexpr std::string_view kActionPowerDown = "Power down";
inline constexpr std::string_view kActionReboot = "Reboot";

inline constexpr std::string_view kTestMailBody =
    "\r\nOrlan System Monitor Testing MESSAGE:\r\n"
    "If your Email Alert Setting is correct, You can receive the mail\r\n";

// What a line or mail says about one sensor.
struct SensorPart {
  std::string name;
  std::string readingText;
  std::string unitText;
  std::string statusText;
};

// This machine as the alert lines name it; no address when the name does not resolve.
struct HostIdentity {
  std::string name;
  std::optional<std::string> address;
};

// The account a command came from, as the caller check established it.
struct CallerAccount {
  std::string domain;
  std::string user;
};

// `record` is the sensor's full or compact record.
SensorPart composeSensorPart(sdr::RecordBytes record, const SensorState& state);

// "YYYY/MM/DD hh:mm:ss\t" in local time.
std::string timePrefix(int64_t wallSeconds);

std::string alertLine(std::string_view prefix, std::string_view action, const SensorPart& part,
                      const HostIdentity& host);
std::string commandLine(std::string_view prefix, CommandKind kind, const CallerAccount& account);
std::string alertMailBody(MailKind kind, const SensorPart& part);

// Tabs, carriage returns and line feeds would split a log line or its fields:
// each becomes a space.
std::string logField(std::string_view text);

}  // namespace osm::engine
