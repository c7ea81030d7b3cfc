// The daemon's platform settings: command line, then OSM_* variables, then
// /etc/osm/osmdataengine.conf, then the defaults.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "fan_controller.h"

namespace osm::engine {

inline constexpr const char* kDefaultConfigPath = "/etc/osm/osmdataengine.conf";
inline constexpr const char* kDefaultDataDir = "/var/lib/osm";
// Every address of this machine, at the engine's port.
std::string defaultListenAddress();

// "key = value" lines; '#' starts a comment line.
struct EngineConfigFile {
  std::optional<std::string> dataDir;    // data_dir
  std::optional<std::string> smbDevice;  // smb_device: the device backend, as $OSM_SMB_DEVICE
  std::optional<std::string> ipmi;       // ipmi: the BMC transport, as $OSM_IPMI
  // ipmi_user, ipmi_password: the LAN BMC's account (keep the file root-only readable).
  std::optional<std::string> ipmiUser;
  std::optional<std::string> ipmiPassword;
  // Remote calls: listen (host:port), run_dir (local socket), admin_group,
  // tls_cert and tls_key (made in the data directory when missing).
  std::optional<std::string> listen;
  std::optional<std::string> runDir;
  std::optional<std::string> adminGroup;
  std::optional<std::string> tlsCertificate;
  std::optional<std::string> tlsKey;
  // fan_control_waits: milliseconds to full fan drive after start, then to
  // engaging automatic fan control ("10000,110000").
  std::optional<std::string> fanControlWaits;
  // metrics_listen: host:port of the metrics endpoint; unset or empty for none.
  std::optional<std::string> metricsListen;
  std::vector<std::string> problems;     // lines not understood
};

EngineConfigFile parseEngineConfig(std::istream& in);

struct EngineOptions {
  std::string dataDir;
  std::string configPath = kDefaultConfigPath;
  std::optional<std::string> smbDevice;
  std::optional<std::string> ipmi;
  std::string ipmiUser;      // $OSM_IPMI_USER, ipmi_user
  std::string ipmiPassword;  // $OSM_IPMI_PASSWORD, ipmi_password (never logged)
  std::string listen;      // --listen, $OSM_LISTEN, listen
  std::string runDir;      // --run-dir, $OSM_RUN_DIR, run_dir
  std::string adminGroup;  // $OSM_ADMIN_GROUP, admin_group
  std::string tlsCertificate;  // $OSM_TLS_CERT, tls_cert
  std::string tlsKey;          // $OSM_TLS_KEY, tls_key
  FanControlWaits fanControlWaits;  // $OSM_FAN_CONTROL_WAITS, fan_control_waits
  std::string metricsListen;  // --metrics, $OSM_METRICS, metrics_listen; empty: no endpoint
  std::vector<std::string> problems;  // reported once the log exists
  bool showHelp = false;
};

// Reads the command line (--data-dir DIR, --config FILE, --listen, --run-dir,
// --metrics, --help), the
// environment and the configuration file. nullopt for a bad command line,
// with `error` saying why.
std::optional<EngineOptions> resolveEngineOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace osm::engine
