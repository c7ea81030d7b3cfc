// "osmde.cfg": the alert mail recipients, the SMTP server and whether
// automatic fan control is wanted, one "key=value" line each.
#pragma once

#include <istream>
#include <string>

namespace osm::engine {

struct EngineSettings {
  std::string emailAddress;
  std::string smtpServer;
  bool autoPwm = false;

  bool operator==(const EngineSettings&) const = default;
};

inline constexpr const char* kSettingsFileName = "osmde.cfg";
inline constexpr std::size_t kMaxSettingLength = 511;

// Unknown lines are ignored and a later line of a key replaces an earlier one;
// a value ends at its line break or at a zero byte and is cut to 511 bytes.
EngineSettings parseSettings(std::istream& in);
std::string formatSettings(const EngineSettings& settings);

enum class SettingsRead { kRead, kMissing, kUnreadable };

// Leaves `settings` untouched unless the file was read.
SettingsRead readSettingsFile(const std::string& path, EngineSettings& settings);
// Replaces the file whole; false when it cannot be written.
bool writeSettingsFile(const std::string& path, const EngineSettings& settings);

}  // namespace osm::engine
