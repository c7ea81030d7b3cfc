/*
 * Builds the engine's parts and, at start-up, chooses one mode: BMC when the transport answers its
 * probe, else hardware library when that library binds and accepts the board configuration, else
 * none. Start-up then binds the action library and, in BMC mode, the update library. It probes two
 * capability gates, loads the settings, starts fan control and queues the monitor's first work.
 * Shutdown stops fan control and the watchdog before releasing the libraries.
 */
#include "engine.h"

#include <sys/stat.h>

#include "host_board_number.h"
#include "host_identity.h"

namespace osm::engine {
namespace {

constexpr int kCapabilitySkipListed = 1;
constexpr int kCapabilityFanDuty = 2;
constexpr const char* kBoardConfigurationName = "mbconfig.txt";

// Joins with one slash: "/srv/osm" and "mbconfig.txt" give "/srv/osm/mbconfig.txt".
std::string inDataDir(const std::string& dataDir, const char* name) { return dataDir + "/" + name; }

using Entries = HardwareLibraryBinding::Entries;

}  // namespace

// Members are built in declaration order, so the locks exist before every part that takes one, and
// alerts_ and fans_ come after the stores they are handed.
Engine::Engine(EngineEnvironment environment)
    : env_(std::move(environment)),
      hw_(locks_.library),
      watchdog_(locks_.watchdog, hw_),
      sensors_(locks_.state, locks_.record),
      settings_(inDataDir(env_.dataDir, kSettingsFileName), locks_.settingsFile, locks_.state, env_.log),
      alertLog_(inDataDir(env_.dataDir, kAlertLogFileName), locks_.alertLog,
                [this](std::string_view why, std::string_view line) {
                  env_.log.error("cannot write to the alert log (" + std::string(why) + "); the line was: " +
                                 std::string(line));
                }),
      alerts_(sensors_.records(), alertLog_, actions_, env_.hostLookup ? env_.hostLookup : &lookUpHostIdentity),
      fans_(sensors_, settings_, hw_, env_.log) {}

Engine::~Engine() = default;

void Engine::startup() {
  struct stat info {};
  if (::stat(env_.dataDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    env_.log.warning("data directory " + env_.dataDir + " does not exist: no board configuration, settings or alert log");
  }
  if (env_.bmcTransport && env_.bmcTransport->probe()) {
    mode_ = EngineMode::kBmc;
    bmc_ = std::make_unique<BmcLink>(env_.bmcTransport, abort_, locks_.eventLog, locks_.inventory);
  }
  bindHardwareLibrary();
  bindActionLibrary();
  if (mode_ == EngineMode::kBmc) {
    watchdog_.useBmc(*bmc_);
    bindFirmwareLibrary();
  }

  monitorPeriodMs_ = kDefaultMonitorPeriodMs;
  // Gates start from their defaults; probeCapabilities then changes at most the two it asks about.
  gates_ = EvaluationGates{};
  probeCapabilities();
  settings_.load();
  // Only hardware-library mode can mark the host board; its fans then get no startup thread, and
  // fan control only stores the setting.
  const bool hostBoard = mode_ == EngineMode::kHardwareLibrary && boardModel_ == kHostBoardNumber;
  if (hostBoard) env_.log.info("board HOST: its fans keep their own control (no automatic fan control)");
  fans_.start(gates_, env_.fanControlWaits, !hostBoard);
  {
    std::lock_guard guard(eventMutex_);
    wakeSignalled_ = true;  // the first wait returns at once
  }
  if (mode_ != EngineMode::kNone) {
    std::lock_guard guard(locks_.workWord);
    workWord_ = kWorkReloadSdr | kWorkPoll;
    // Nothing else ever asks for the event log and the inventory: a BMC's are
    // read at start-up, and the event log again at every period (one request
    // while it has not changed).
    if (mode_ == EngineMode::kBmc) workWord_ |= kWorkReadSel | kWorkReadFru;
  }
  // Published before the monitor runs, so readers see the mode and board model at once.
  publishSnapshot();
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
  // No answer counts as refusal through value_or(0), and the library is released again.
  if (hw_.call(&Entries::initDll, configuration.c_str()).value_or(0) == 0) {
    env_.log.error("hardware access library refused the board configuration " + configuration);
    hw_.release();
    return;
  }
  // A BMC found earlier keeps its mode: the library stays bound and still gives the board model,
  // but its watchdog is not probed.
  if (mode_ != EngineMode::kBmc) {
    probeWatchdog();
    mode_ = EngineMode::kHardwareLibrary;
  }
  unsigned int code = 0;
  // boardModel_ stays 0 when the call fails or returns 0.
  if (hw_.call(&Entries::getBoardModel, &code).value_or(0) != 0) boardModel_ = code;
}

void Engine::probeWatchdog() {
  if (!watchdog_.probeBoard()) env_.log.info("the board watchdog is not available");
}

void Engine::bindActionLibrary() {
  std::string error;
  if (!actions_.bind(env_.loader, error)) {
    env_.log.warning(std::string("action library ") + kActionLibraryName + " not used, no alert actions: " + error);
  }
}

void Engine::bindFirmwareLibrary() {
  std::string error;
  if (!firmware_.bind(env_.loader, error)) {
    env_.log.warning(std::string("update library ") + kFirmwareLibraryName + " not used, no record commits: " + error);
  }
}

void Engine::probeCapabilities() {
  if (!hw_.has(&Entries::customCmdWithInt)) return;
  // A command the library does not answer leaves its gate at the default.
  int value = 1;
  // value is preset to 1, so a library that writes nothing leaves the first gate on; the second
  // starts from 0, so only an explicit 1 turns it on.
  hw_.call(&Entries::customCmdWithInt, kCapabilitySkipListed, &value);
  if (value != 1) gates_.skipListedGate = false;
  value = 0;
  hw_.call(&Entries::customCmdWithInt, kCapabilityFanDuty, &value);
  if (value == 1) gates_.fanDutyGate = true;
}

void Engine::shutdown() {
  // fans_.stop() restores full drive through hw_, and watchdog_ was built on hw_, so both stop
  // before hw_.release().
  fans_.stop();
  watchdog_.stop();
  settings_.save();
  actions_.release();
  firmware_.release();
  hw_.release();
  sensors_.clear();
  env_.log.info("stopped");
}

void Engine::rebootCommand(const CallerAccount& caller) {
  if (!actions_.loaded()) return;
  // The command line is written before the action is started.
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
