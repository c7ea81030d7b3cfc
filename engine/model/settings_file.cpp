/*
 * Reads and writes the settings as key=value lines. Parsing scans every line for one of two keys
 * or the auto-PWM line. Formatting writes only non-empty values and a set flag. The file helpers
 * add error reporting around these and replace the file atomically.
 */
#include "settings_file.h"

#include <cerrno>
#include <fstream>
#include <string_view>

#include "atomic_file.h"

namespace osm::engine {
namespace {

constexpr std::string_view kAddressKey = "emailaddr=";
constexpr std::string_view kServerKey = "smtpserver=";
constexpr std::string_view kAutoPwmLine = "autopwm=1";

std::string valueAfter(std::string_view line, std::string_view key) {
  // Callers have already matched the key, so the substring cannot start past the end.
  std::string_view value = line.substr(key.size());
  // A zero byte ends the value; without one, the whole rest of the line is kept.
  value = value.substr(0, value.find('\0'));
  // A 600-byte value keeps its first 511 bytes.
  return std::string(value.substr(0, kMaxSettingLength));
}

// A value holding a line break would split into lines of its own when read back
// (and could forge another key): only its first line is kept.
std::string_view firstLine(std::string_view value) { return value.substr(0, value.find_first_of("\r\n")); }

}  // namespace

EngineSettings parseSettings(std::istream& in) {
  EngineSettings settings;
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view view(line);
    if (view.starts_with(kAddressKey)) {
      settings.emailAddress = valueAfter(view, kAddressKey);
    } else if (view.starts_with(kServerKey)) {
      settings.smtpServer = valueAfter(view, kServerKey);
    } else if (view.starts_with(kAutoPwmLine)) {
      settings.autoPwm = true;
    }
  }
  return settings;
}

std::string formatSettings(const EngineSettings& settings) {
  std::string text;
  if (!settings.emailAddress.empty()) {
    // A value of "a@b\nsmtpserver=x" is written as "emailaddr=a@b".
    text.append(kAddressKey).append(firstLine(settings.emailAddress)).append("\n");
  }
  if (!settings.smtpServer.empty()) {
    text.append(kServerKey).append(firstLine(settings.smtpServer)).append("\n");
  }
  if (settings.autoPwm) text.append(kAutoPwmLine).append("\n");
  return text;
}

SettingsRead readSettingsFile(const std::string& path, EngineSettings& settings) {
  // errno is cleared first, so a value left over from an earlier call cannot decide between
  // missing and unreadable.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  // A missing file or path component counts as missing; any other open failure counts as
  // unreadable.
  if (!in) return errno == ENOENT || errno == ENOTDIR ? SettingsRead::kMissing : SettingsRead::kUnreadable;
  EngineSettings read = parseSettings(in);
  // The check is bad(), not fail(), because getline sets failbit at the normal end of the file.
  if (in.bad()) return SettingsRead::kUnreadable;
  settings = std::move(read);
  return SettingsRead::kRead;
}

bool writeSettingsFile(const std::string& path, const EngineSettings& settings) {
  return writeFileAtomically(path, formatSettings(settings));
}

}  // namespace osm::engine
