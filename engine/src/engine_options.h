// The daemon's platform settings: command line, then OSM_* variables, then
// /etc/osm/osmdataengine.conf, then the defaults.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace osm::engine {

inline constexpr const char* kDefaultConfigPath = "/etc/osm/osmdataengine.conf";
inline constexpr const char* kDefaultDataDir = "/var/lib/osm";

// "key = value" lines; '#' starts a comment line.
struct EngineConfigFile {
  std::optional<std::string> dataDir;    // data_dir
  std::optional<std::string> smbDevice;  // smb_device: the device backend, as $OSM_SMB_DEVICE
  std::optional<std::string> ipmi;       // ipmi: the BMC transport, as $OSM_IPMI
  std::vector<std::string> problems;     // lines not understood
};

EngineConfigFile parseEngineConfig(std::istream& in);

struct EngineOptions {
  std::string dataDir;
  std::string configPath = kDefaultConfigPath;
  std::optional<std::string> smbDevice;
  std::optional<std::string> ipmi;
  std::vector<std::string> problems;  // reported once the log exists
  bool showHelp = false;
};

// Reads the command line (--data-dir DIR, --config FILE, --help), the
// environment and the configuration file. nullopt for a bad command line,
// with `error` saying why.
std::optional<EngineOptions> resolveEngineOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace osm::engine
