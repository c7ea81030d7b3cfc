#include "engine.h"

#include <sys/stat.h>

#include "host_identity.h"

namespace osm::engine {
namespace {

constexpr uint8_t kWatchdogProbeMinutes = 255;
constexpr int kCapabilitySkipListed = 1;
constexpr int kCapabilityFanDuty = 2;
constexpr const char* kBoardConfigurationName = "mbconfig.txt";

std::string inDataDir(const std::string& dataDir, const char* name) { return dataDir + "/" + name; }

}  // namespace

Engine::Engine(EngineEnvironment environment)
    : env_(std::move(environment)),
      hw_(locks_.library),
      records_(locks_.record),
      alertLog_(inDataDir(env_.dataDir, kAlertLogFileName), locks_.alertLog),
      alerts_(records_, alertLog_, actions_, env_.hostLookup ? env_.hostLookup : &lookUpHostIdentity) {}

Engine::~Engine() = default;

std::string Engine::settingsPath() const { return inDataDir(env_.dataDir, kSettingsFileName); }

void Engine::startup() {
  struct stat info {};
  if (::stat(env_.dataDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    env_.log.warning("data directory " + env_.dataDir + " does not exist: no board configuration, settings or alert log");
  }
  if (env_.ipmiProbe && env_.ipmiProbe()) mode_ = EngineMode::kBmc;
  bindHardwareLibrary();
  bindActionLibrary();
  if (mode_ == EngineMode::kBmc) watchdogAvailable_ = true;

  monitorPeriodMs_ = kDefaultMonitorPeriodMs;
  gates_ = EvaluationGates{};
  probeCapabilities();
  readSettings();
  {
    std::lock_guard guard(eventMutex_);
    wakeSignalled_ = true;  // the first wait returns at once
  }
  if (mode_ != EngineMode::kNone) {
    std::lock_guard guard(locks_.workWord);
    workWord_ = kWorkReloadSdr | kWorkPoll;
  }
  env_.log.info("started in engine mode " + std::to_string(static_cast<uint32_t>(mode_)) + ", board model " +
                std::to_string(boardModel_));
}

void Engine::bindHardwareLibrary() {
  std::string error;
  if (!hw_.bind(env_.loader, error)) {
    env_.log.warning(std::string("hardware access library ") + kHardwareLibraryName + " not used: " + error);
    return;
  }
  const std::string configuration = inDataDir(env_.dataDir, kBoardConfigurationName);
  if (hw_.call(&HardwareLibrary::Entries::initDll, configuration.c_str()).value_or(0) == 0) {
    env_.log.error("hardware access library refused the board configuration " + configuration);
    hw_.release();
    return;
  }
  if (mode_ != EngineMode::kBmc) {
    probeWatchdog();
    mode_ = EngineMode::kHardwareLibrary;
  }
  unsigned int code = 0;
  if (hw_.call(&HardwareLibrary::Entries::getBoardModel, &code).value_or(0) != 0) boardModel_ = code;
}

void Engine::probeWatchdog() {
  using E = HardwareLibrary::Entries;
  const bool available = hw_.call(&E::getWatchdog).value_or(0) > 0 &&
                         hw_.call(&E::setWatchdog, int{kWatchdogProbeMinutes}, 1).value_or(0) > 0 &&
                         hw_.call(&E::putWatchdog).value_or(0) > 0;
  watchdogAvailable_ = available;
  if (!available) env_.log.info("the board watchdog is not available");
}

void Engine::bindActionLibrary() {
  std::string error;
  if (!actions_.bind(env_.loader, error)) {
    env_.log.warning(std::string("action library ") + kActionLibraryName + " not used, no alert actions: " + error);
  }
}

void Engine::probeCapabilities() {
  if (!hw_.has(&HardwareLibrary::Entries::customCmdWithInt)) return;
  // A command the library does not answer leaves its gate at the default.
  int value = 1;
  hw_.call(&HardwareLibrary::Entries::customCmdWithInt, kCapabilitySkipListed, &value);
  if (value != 1) gates_.skipListedGate = false;
  value = 0;
  hw_.call(&HardwareLibrary::Entries::customCmdWithInt, kCapabilityFanDuty, &value);
  if (value == 1) gates_.fanDutyGate = true;
}

void Engine::readSettings() {
  EngineSettings read;
  switch (readSettingsFile(settingsPath(), read)) {
    case SettingsRead::kRead: break;
    case SettingsRead::kMissing:
      env_.log.info("no settings file " + settingsPath() + ": mail alerts are not configured");
      return;
    case SettingsRead::kUnreadable:
      // Rewriting it from the empty defaults at stop would destroy settings we could not see.
      env_.log.error("cannot read the settings file " + settingsPath() + ": it is left as it is");
      keepUnreadSettingsFile_ = true;
      return;
  }
  {
    std::lock_guard guard(locks_.state);
    settings_.autoPwm = read.autoPwm;
  }
  if (!read.emailAddress.empty() || !read.smtpServer.empty()) {
    setMailSettings(std::move(read.emailAddress), std::move(read.smtpServer));
  }
}

bool Engine::setMailSettings(std::string address, std::string server) {
  std::lock_guard fileGuard(locks_.settingsFile);
  {
    std::lock_guard guard(locks_.state);
    settings_.emailAddress = std::move(address);
    settings_.smtpServer = std::move(server);
  }
  keepUnreadSettingsFile_ = false;
  return writeSettings();
}

EngineSettings Engine::settings() {
  std::lock_guard guard(locks_.state);
  return settings_;
}

// Runs with the settings-file lock held.
bool Engine::writeSettings() {
  const EngineSettings snapshot = settings();
  if (writeSettingsFile(settingsPath(), snapshot)) return true;
  env_.log.error("cannot write the settings file " + settingsPath() + ": the settings are kept in memory only");
  return false;
}

void Engine::shutdown() {
  {
    std::lock_guard guard(locks_.watchdog);
    if (watchdogMinutes_ != 0 && mode_ != EngineMode::kBmc) hw_.call(&HardwareLibrary::Entries::putWatchdog);
    watchdogMinutes_ = 0;
  }
  {
    std::lock_guard fileGuard(locks_.settingsFile);
    if (!keepUnreadSettingsFile_) writeSettings();
  }
  actions_.release();
  hw_.release();
  {
    std::lock_guard guard(locks_.state);
    sensors_.clear();
  }
  records_.clear();
  env_.log.info("stopped");
}

void Engine::rebootCommand(const CallerAccount& caller) {
  if (!actions_.loaded()) return;
  alerts_.writeCommandLine(CommandKind::kReboot, caller, env_.clock.nowSeconds());
  env_.log.warning("reboot requested by " + caller.domain + "\\" + caller.user);
  actions_.reboot();
}

void Engine::powerDownCommand(const CallerAccount& caller) {
  if (!actions_.loaded()) return;
  alerts_.writeCommandLine(CommandKind::kPowerDown, caller, env_.clock.nowSeconds());
  env_.log.warning("power-down requested by " + caller.domain + "\\" + caller.user);
  actions_.shutdown();
}

}  // namespace osm::engine
