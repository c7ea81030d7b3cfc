#include "commands.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "bmc_update_commands.h"
#include "bmc_view_commands.h"
#include "osmextension.h"
#include "output.h"

namespace osm::ctl {
namespace {

// The library result taken to mean the call did not reach the engine.
constexpr int kCallFailed = 5;

// One sensor as read by readSensors. The Known flags say whether the value and limits were
// obtained, and flags holds beep, mail, reboot and power-down in that order.
struct SensorRow {
  int index = 0;
  std::string name;
  std::string unit;
  double value = 0;
  bool valueKnown = false;
  double upper = 0, lower = 0;
  bool limitsKnown = false;
  int flags[4] = {0, 0, 0, 0};
  std::string status;
};

// Result 5 becomes exit 4 (unreachable), and every other result becomes exit 5 (refused); for
// example, result 0 prints "<what> was refused (result 0)".
int failure(const std::string& what, int result) {
  std::cerr << "osmctl: " << what << (result == kCallFailed ? ": the engine could not be reached" : " was refused")
            << " (result " << result << ")\n";
  return result == kCallFailed ? kExitUnreachable : kExitRefused;
}

// Only result 1 counts as done.
int expectOne(const std::string& what, int result) { return result == 1 ? kExitDone : failure(what, result); }

// Base 10 only. The whole text must be consumed, so "12a" and "" fail, and values outside
// -2147483647..2147483647 are rejected.
bool toInt(const std::string& text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

// Accepts any text that strtod consumes completely, such as "1e3" or "-0.5"; trailing characters
// make it fail, and value may still be written on failure.
bool toDouble(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

int usage(const std::string& message) {
  std::cerr << "osmctl: " << message << "\n";
  return kExitUsage;
}

// On failure, sets exitCode and returns nullopt; on success, exitCode is left untouched. A count
// of zero or less gives an empty list.
std::optional<std::vector<SensorRow>> readSensors(int& exitCode) {
  // The count call answers 5 both for five sensors and for a failed call; a
  // call whose success is unambiguous (1) tells the two apart.
  const int count = GetSdrEntryCount();
  int model = 0;
  if (count == kCallFailed && GetBoardModel(&model) != 1) {
    exitCode = failure("reading the number of sensors", kCallFailed);
    return std::nullopt;
  }
  std::vector<SensorRow> rows;
  // Indexes are 1-based, matching the library's ByNum calls and sensorStatusAt.
  for (int index = 1; index <= count; ++index) {
    SensorRow row;
    row.index = index;
    char text[64];
    // The length is in/out: it goes in as the buffer size and comes back as the text length, so it
    // is reset before the unit call.
    int length = sizeof(text);
    if (GetSensorNamebyNum(index, text, &length) == 1) row.name.assign(text, static_cast<std::size_t>(length));
    length = sizeof(text);
    if (GetSensorUnitbyNum(index, text, &length) == 1) row.unit.assign(text, static_cast<std::size_t>(length));
    row.valueKnown = GetSensorValueByNum(index, &row.value) == 1;
    row.limitsKnown = GetSensorLimitbyNum(index, &row.upper, &row.lower) == 1;
    // Its result is ignored; on failure the flags stay 0 and print as "-".
    GetSensorFlagByNum(index, &row.flags[0], &row.flags[1], &row.flags[2], &row.flags[3]);
    row.status = sensorStatusAt(index);
    rows.push_back(row);
  }
  return rows;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", value);
  return text;
}

// Unknown values and limits print as null in JSON and as "-" in the table.
void printSensors(const std::vector<SensorRow>& rows, bool json) {
  if (json) {
    std::string out = "[";
    for (const SensorRow& r : rows) {
      if (out.size() > 1) out += ",";
      out += "{\"index\":" + std::to_string(r.index) + ",\"name\":" + jsonString(r.name) +
             ",\"unit\":" + jsonString(r.unit) + ",\"value\":" + (r.valueKnown ? jsonNumber(r.value) : "null") +
             ",\"upper\":" + (r.limitsKnown ? jsonNumber(r.upper) : "null") +
             ",\"lower\":" + (r.limitsKnown ? jsonNumber(r.lower) : "null") +
             ",\"beep\":" + std::to_string(r.flags[0]) + ",\"mail\":" + std::to_string(r.flags[1]) +
             ",\"reboot\":" + std::to_string(r.flags[2]) + ",\"power_down\":" + std::to_string(r.flags[3]) +
             ",\"status\":" + jsonString(r.status) + "}";
    }
    std::cout << out << "]\n";
    return;
  }
  std::vector<std::vector<std::string>> table = {{"#", "SENSOR", "VALUE", "UNIT", "UPPER", "LOWER", "FLAGS", "STATUS"}};
  for (const SensorRow& r : rows) {
    std::string flags;
    const char letters[4] = {'B', 'M', 'R', 'P'};
    // B, M, R and P stand for beep, mail, reboot and power-down, the same order as the JSON keys.
    for (int k = 0; k < 4; ++k) flags.push_back(r.flags[k] ? letters[k] : '-');
    table.push_back({std::to_string(r.index), r.name, r.valueKnown ? number(r.value) : "-", r.unit,
                     r.limitsKnown ? number(r.upper) : "-", r.limitsKnown ? number(r.lower) : "-", flags, r.status});
  }
  std::cout << formatTable(table);
}

// Without --yes and with stdin not a terminal, this answers no instead of waiting for input. On a
// terminal only y, Y or yes confirm, so an empty answer declines.
bool confirm(const CtlOptions& options, const std::string& question) {
  if (options.assumeYes) return true;
  if (!::isatty(STDIN_FILENO)) {
    std::cerr << "osmctl: " << question << " needs --yes when not asked on a terminal\n";
    return false;
  }
  std::cerr << question << " [y/N] ";
  std::string answer;
  std::getline(std::cin, answer);
  return answer == "y" || answer == "Y" || answer == "yes";
}

// With quoted false, the value is written as raw JSON, so callers pass only numbers or true/false.
void printPairs(const std::vector<std::pair<std::string, std::string>>& pairs, bool json, bool quoted = true) {
  if (json) {
    std::string out = "{";
    for (const auto& [key, value] : pairs) {
      if (out.size() > 1) out += ",";
      out += jsonString(key) + ":" + (quoted ? jsonString(value) : value);
    }
    std::cout << out << "}\n";
  } else {
    for (const auto& [key, value] : pairs) std::cout << key << ": " << value << "\n";
  }
}

// The board model call must succeed; the sensor count is printed as the library returns it.
int board(const CtlOptions& o) {
  int model = 0;
  if (const int r = GetBoardModel(&model); r != 1) return failure("reading the board model", r);
  const int count = GetSdrEntryCount();
  printPairs({{"board_model", std::to_string(model)}, {"sensors", std::to_string(count)}}, o.json, false);
  return kExitDone;
}

int sensors(const CtlOptions& o) {
  int exitCode = kExitDone;
  const auto rows = readSensors(exitCode);
  if (!rows) return exitCode;
  printSensors(*rows, o.json);
  return kExitDone;
}

// With no arguments, it reads every 2 seconds forever, and a COUNT limits the rounds. The sleep
// comes only between rounds, so COUNT 1 prints once without waiting. Any failed read ends the loop
// with its exit code.
int watch(const CtlOptions& o) {
  int seconds = 2, count = 0;
  if (!o.arguments.empty() && (!toInt(o.arguments[0], seconds) || seconds < 1)) return usage("watch SECONDS [COUNT]");
  if (o.arguments.size() > 1 && (!toInt(o.arguments[1], count) || count < 1)) return usage("watch SECONDS [COUNT]");
  for (int round = 0; count == 0 || round < count; ++round) {
    if (round > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
    int exitCode = kExitDone;
    const auto rows = readSensors(exitCode);
    if (!rows) return exitCode;
    // A blank line separates rounds in table mode, and the flush shows each round at once when
    // output is piped.
    if (!o.json) std::cout << "\n";
    printSensors(*rows, o.json);
    std::cout.flush();
  }
  return kExitDone;
}

// The index and limits are only parsed here; their range is left to the library, and the usage
// text pairs the change with a later commit.
int setLimits(const CtlOptions& o) {
  int index = 0;
  double upper = 0, lower = 0;
  if (o.arguments.size() != 3 || !toInt(o.arguments[0], index) || !toDouble(o.arguments[1], upper) ||
      !toDouble(o.arguments[2], lower)) {
    return usage("set-limits INDEX UPPER LOWER");
  }
  return expectOne("setting the limits", SetSensorLimitbyNum(index, upper, lower));
}

// v[0] is the sensor index and may be any int; v[1] to v[4] are beep, mail, reboot and power-down,
// and each must be 0 or 1.
int setFlags(const CtlOptions& o) {
  int v[5];
  if (o.arguments.size() != 5) return usage("set-flags INDEX BEEP MAIL REBOOT POWERDOWN");
  for (int k = 0; k < 5; ++k) {
    if (!toInt(o.arguments[static_cast<std::size_t>(k)], v[k]) || (k > 0 && v[k] != 0 && v[k] != 1)) {
      return usage("set-flags INDEX BEEP MAIL REBOOT POWERDOWN (flags 0 or 1)");
    }
  }
  return expectOne("setting the alert flags", SetSensorFlagByNum(v[0], v[1], v[2], v[3], v[4]));
}

// The library saves the log to a local file and reports its path and length; a length of zero or
// less is treated as nothing saved. The file is then read whole, and if it cannot be opened the
// content is empty.
int alertLog(const CtlOptions& o) {
  const std::string action = o.arguments.empty() ? "show" : o.arguments[0];
  if (action == "clear") return expectOne("clearing the alert log", ClearAlertLogFile());
  if (action != "show") return usage("alert-log [show|clear]");
  char path[512];
  int length = 0;
  const int r = GetAlertLogFromFile(path, &length);
  if (r != 1) return failure("fetching the alert log", r);
  if (length <= 0) {
    std::cerr << "osmctl: the alert log could not be saved locally\n";
    return kExitRefused;
  }
  const std::string local(path, static_cast<std::size_t>(length));
  std::ifstream in(local, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  if (o.json) {
    printPairs({{"path", local}, {"content", content}}, true);
  } else {
    std::cout << content;
  }
  return kExitDone;
}

// Show reads both buffers; set needs result 1, while test needs result 0.
int mail(const CtlOptions& o) {
  const std::string action = o.arguments.empty() ? "show" : o.arguments[0];
  if (action == "show") {
    char address[1024], server[1024];
    int addressLength = sizeof(address), serverLength = sizeof(server);
    const int r = GetEmailAddress(address, &addressLength, server, &serverLength);
    if (r != 1) return failure("reading the mail settings", r);
    // Drops the last byte of each reported length; a length of 0 or less gives an empty string.
    const auto text = [](const char* buffer, int length) {
      return length > 0 ? std::string(buffer, static_cast<std::size_t>(length - 1)) : std::string();
    };
    printPairs({{"addresses", text(address, addressLength)}, {"server", text(server, serverLength)}}, o.json);
    return kExitDone;
  }
  if ((action != "set" && action != "test") || o.arguments.size() != 3) {
    return usage("mail [show] | mail set ADDRESSES SERVER | mail test ADDRESSES SERVER");
  }
  const std::string& address = o.arguments[1];
  const std::string& server = o.arguments[2];
  const int al = static_cast<int>(address.size()), sl = static_cast<int>(server.size());
  if (action == "set") return expectOne("setting the mail settings", SetEmailAddress(address.c_str(), al, server.c_str(), sl));
  const int r = TestEmailSetting(address.c_str(), al, server.c_str(), sl);
  if (r != 0) return failure("sending the test mail", r);
  if (!o.json) std::cout << "test mail queued on the engine\n";
  return kExitDone;
}

int monitorPeriod(const CtlOptions& o) {
  int seconds = 0;
  if (o.arguments.size() != 1 || !toInt(o.arguments[0], seconds) || seconds < 1) {
    return usage("monitor-period SECONDS (1 or more)");
  }
  return expectOne("setting the monitor period", SetMonitorRate(seconds));
}

// Show treats result 1 as available, result 5 as unreachable, and any other result as not
// available.
int watchdog(const CtlOptions& o) {
  const std::string action = o.arguments.empty() ? "show" : o.arguments[0];
  if (action == "show") {
    const int r = GetWatchdog();
    if (r == kCallFailed) return failure("reading the watchdog", r);
    printPairs({{"watchdog_available", r == 1 ? "true" : "false"}}, o.json, false);
    return kExitDone;
  }
  if (action == "stop") return expectOne("stopping the watchdog", PutWatchdog());
  int minutes = 0;
  // Minutes must be 1 to 255, and any other action word is a usage error.
  if (action != "set" || o.arguments.size() != 2 || !toInt(o.arguments[1], minutes) || minutes < 1 || minutes > 255) {
    return usage("watchdog [show] | watchdog set MINUTES (1-255) | watchdog stop");
  }
  return expectOne("arming the watchdog", SetWatchdog(minutes, 1));
}

// Both fan calls take 0 as their first argument and use 0 for success.
int autoFan(const CtlOptions& o) {
  const std::string action = o.arguments.empty() ? "show" : o.arguments[0];
  if (action == "show") {
    int on = 0;
    const int r = GetAutoPwm(0, &on);
    if (r != 0) return failure("reading automatic fan control", r);
    printPairs({{"auto_fan", on ? "true" : "false"}}, o.json, false);
    return kExitDone;
  }
  if (action != "on" && action != "off") return usage("auto-fan [show|on|off]");
  const int r = SetAutoPwm(0, action == "on" ? 1 : 0);
  return r == 0 ? kExitDone : failure("switching automatic fan control", r);
}

// The question names the --server value or "(this machine)"; declining exits 6 without calling the
// library.
int power(const CtlOptions& o, bool reboot) {
  const std::string what = reboot ? "Reboot" : "Power down";
  if (!confirm(o, what + " the server " + o.server.value_or("(this machine)") + "?")) return kExitCancelled;
  return expectOne(reboot ? "the reboot" : "the power-down", reboot ? KivoReboot() : KivoShutdown());
}

int wake(const CtlOptions& o) {
  if (o.arguments.size() != 1) return usage("wake PHYSICAL-ADDRESS");
  // As the console does for one wake-up: six packets in a row.
  for (int i = 0; i < 6; ++i) {
    // Any result other than 1 is taken as a malformed address and stops the remaining packets.
    if (WakeServerOnLAN(o.arguments[0].c_str()) != 1) return usage("not a physical address: " + o.arguments[0]);
  }
  return kExitDone;
}

// Prints the address only when the host answers; otherwise it exits 4.
int address(const CtlOptions& o) {
  if (o.arguments.size() != 1) return usage("address HOST");
  char text[18];
  if (GetServerPhysicalAddr(o.arguments[0].c_str(), text) != 1) {
    std::cerr << "osmctl: " << o.arguments[0] << " does not answer (offline or not on this network segment)\n";
    return kExitUnreachable;
  }
  printPairs({{"host", o.arguments[0]}, {"physical_address", text}}, o.json);
  return kExitDone;
}

// Built once on first use. The fru entry runs the inventory view with no arguments and the update
// command otherwise.
const std::map<std::string, std::function<int(const CtlOptions&)>>& commandTable() {
  static const std::map<std::string, std::function<int(const CtlOptions&)>> table = {
      {"board", board},
      {"sensors", sensors},
      {"watch", watch},
      {"set-limits", setLimits},
      {"set-flags", setFlags},
      {"commit", [](const CtlOptions&) { return expectOne("the commit", CommitSDR()); }},
      {"alert-log", alertLog},
      {"mail", mail},
      {"monitor-period", monitorPeriod},
      {"watchdog", watchdog},
      {"auto-fan", autoFan},
      {"reboot", [](const CtlOptions& o) { return power(o, true); }},
      {"power-down", [](const CtlOptions& o) { return power(o, false); }},
      {"wake", wake},
      {"address", address},
      {"sdr", sdrCommand},
      {"fru", [](const CtlOptions& o) { return o.arguments.empty() ? fruViewCommand(o) : fruCommand(o); }},
      {"sel", selCommand},
      {"firmware", firmwareCommand},
  };
  return table;
}

}  // namespace

// Commands that work on the local BMC or the network skip the logon; fru needs the engine only
// when it has no arguments.
bool needsEngine(const CtlOptions& options) {
  const std::string& command = options.command;
  if (command == "fru") return options.arguments.empty();  // "fru update FILE" runs here
  return command != "wake" && command != "address" && command != "sdr" && command != "firmware";
}

// An unknown name exits 2 without calling any handler.
int runCommand(const CtlOptions& options) {
  const auto& table = commandTable();
  const auto it = table.find(options.command);
  if (it == table.end()) return usage("unknown command " + options.command + " (see --help)");
  return it->second(options);
}

}  // namespace osm::ctl
