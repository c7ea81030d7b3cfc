/*
 * Turns the command line, the OSM_* environment variables and the key = value configuration file
 * into one EngineOptions. parseEngineConfig reads the file line by line into optional strings and
 * records lines it does not understand as problems. resolveEngineOptions walks the arguments
 * first, then reads the file, then fills each option from the first source that has it. Problems
 * are collected in options.problems rather than logged. Only a bad command line ends resolution
 * with an error.
 */
#include "engine_options.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "engine_defaults.h"

namespace osm::engine {
namespace {

// Strips spaces, tabs and carriage returns at both ends, so CRLF files parse like LF files;
// all-blank text gives an empty view. Example: " a b\r" gives "a b".
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// An empty variable counts as unset, so it falls through to the file or the default rather than
// overriding them with an empty string.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// "FULL,ENGAGE" in milliseconds.
std::optional<FanControlWaits> parseFanControlWaits(std::string_view text) {
  // Only the first comma splits the two counts. A second comma stays in the engage part and fails
  // the end check. Example: "10000, 110000" gives 10000 ms and 110000 ms.
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<std::chrono::milliseconds> {
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Rejects empty parts, signs, trailing text and values too large for uint32_t.
    if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return std::chrono::milliseconds(value);
  };
  const auto fullDrive = number(trimmed(text.substr(0, comma)));
  const auto engage = number(trimmed(text.substr(comma + 1)));
  if (!fullDrive || !engage) return std::nullopt;
  return FanControlWaits{*fullDrive, *engage};
}

}  // namespace

EngineConfigFile parseEngineConfig(std::istream& in) {
  EngineConfigFile config;
  std::string line;
  // Every line read is counted, including blank and comment lines, so a problem names the line's
  // real position in the file.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string_view text = trimmed(line);
    // Only a line whose first non-blank character is '#' is a comment; a '#' after a value stays
    // part of that value.
    if (text.empty() || text.front() == '#') continue;
    // The first '=' splits the line, so a value may itself contain '='.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
      config.problems.push_back("line " + std::to_string(number) + " has no '='");
      continue;
    }
    const std::string_view key = trimmed(text.substr(0, equals));
    std::string value(trimmed(text.substr(equals + 1)));
    // A key that appears twice keeps its last value.
    if (key == "data_dir") {
      config.dataDir = std::move(value);
    } else if (key == "smb_device") {
      config.smbDevice = std::move(value);
    } else if (key == "ipmi") {
      config.ipmi = std::move(value);
    } else if (key == "ipmi_user") {
      config.ipmiUser = std::move(value);
    } else if (key == "ipmi_password") {
      config.ipmiPassword = std::move(value);
    } else if (key == "listen") {
      config.listen = std::move(value);
    } else if (key == "run_dir") {
      config.runDir = std::move(value);
    } else if (key == "admin_group") {
      config.adminGroup = std::move(value);
    } else if (key == "tls_cert") {
      config.tlsCertificate = std::move(value);
    } else if (key == "tls_key") {
      config.tlsKey = std::move(value);
    } else if (key == "metrics_listen") {
      config.metricsListen = std::move(value);
    } else if (key == "fan_control_waits") {
      config.fanControlWaits = std::move(value);
    } else {
      config.problems.push_back("line " + std::to_string(number) + ": unknown key " + std::string(key));
    }
  }
  return config;
}

std::string defaultListenAddress() { return "0.0.0.0:" + std::to_string(kDefaultEnginePort); }

std::optional<EngineOptions> resolveEngineOptions(const std::vector<std::string>& args, std::string& error) {
  EngineOptions options;
  std::optional<std::string> dataDir;
  // An explicit --config makes a missing file a reported problem, while a missing default file is
  // passed over silently.
  bool configGiven = false;
  std::optional<std::string> listen;
  std::optional<std::string> runDir;
  std::optional<std::string> metrics;
  // Each flag that takes a value consumes the next argument. A flag at the end without a value, or
  // any other word, ends resolution with an error. A repeated flag keeps its last value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.showHelp = true;
    } else if ((arg == "--data-dir" || arg == "--config") && i + 1 < args.size()) {
      if (arg == "--data-dir") {
        dataDir = args[++i];
      } else {
        options.configPath = args[++i];
        configGiven = true;
      }
    } else if ((arg == "--listen" || arg == "--run-dir") && i + 1 < args.size()) {
      (arg == "--listen" ? listen : runDir) = args[++i];
    } else if (arg == "--metrics" && i + 1 < args.size()) {
      metrics = args[++i];
    } else {
      error = "unknown or incomplete argument: " + arg;
      return std::nullopt;
    }
  }

  EngineConfigFile config;
  // errno is cleared so a failed open can be told apart: ENOENT on the default path is silent, and
  // any other failure is reported.
  errno = 0;
  std::ifstream file(options.configPath);
  if (file) {
    config = parseEngineConfig(file);
  } else if (configGiven || errno != ENOENT) {
    options.problems.push_back("cannot read the configuration file " + options.configPath);
  }
  for (std::string& problem : config.problems) problem = options.configPath + ": " + problem;
  options.problems.insert(options.problems.end(), config.problems.begin(), config.problems.end());

  // The data directory is resolved before the TLS defaults below, because their default paths lie
  // inside it.
  if (!dataDir) dataDir = environment("OSM_DATA_DIR");
  if (!dataDir) dataDir = config.dataDir;
  options.dataDir = dataDir.value_or(kDefaultDataDir);
  // The device backend and the BMC transport have no flag. They stay nullopt when neither the
  // environment nor the file sets them.
  options.smbDevice = environment("OSM_SMB_DEVICE");
  if (!options.smbDevice) options.smbDevice = config.smbDevice;
  options.ipmi = environment("OSM_IPMI");
  if (!options.ipmi) options.ipmi = config.ipmi;
  // Precedence is the given value, then the variable, then the file, then the fallback. A key
  // present in the file with an empty value is kept as empty rather than replaced by the fallback.
  const auto pick = [](std::optional<std::string> given, const char* variable, std::optional<std::string> fromFile,
                       std::string fallback) {
    if (!given) given = environment(variable);
    if (!given) given = std::move(fromFile);
    return given.value_or(std::move(fallback));
  };
  options.ipmiUser = pick(std::nullopt, "OSM_IPMI_USER", config.ipmiUser, "");
  options.ipmiPassword = pick(std::nullopt, "OSM_IPMI_PASSWORD", config.ipmiPassword, "");
  options.listen = pick(listen, "OSM_LISTEN", config.listen, defaultListenAddress());
  options.runDir = pick(runDir, "OSM_RUN_DIR", config.runDir, kDefaultRunDir);
  options.adminGroup = pick(std::nullopt, "OSM_ADMIN_GROUP", config.adminGroup, kDefaultAdministratorsGroup);
  options.tlsCertificate = pick(std::nullopt, "OSM_TLS_CERT", config.tlsCertificate, options.dataDir + "/osmdataengine.crt");
  options.tlsKey = pick(std::nullopt, "OSM_TLS_KEY", config.tlsKey, options.dataDir + "/osmdataengine.key");
  options.metricsListen = pick(metrics, "OSM_METRICS", config.metricsListen, "");
  const std::string waits = pick(std::nullopt, "OSM_FAN_CONTROL_WAITS", config.fanControlWaits, "");
  // When the waits are unset or empty, the FanControlWaits defaults stay. A value that does not
  // parse is reported, and the defaults stay as well.
  if (!waits.empty()) {
    if (const std::optional<FanControlWaits> parsed = parseFanControlWaits(waits)) {
      options.fanControlWaits = *parsed;
    } else {
      options.problems.push_back("fan control waits \"" + waits + "\" are not two millisecond counts: using the defaults");
    }
  }
  return options;
}

}  // namespace osm::engine
