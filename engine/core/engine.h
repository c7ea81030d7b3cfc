// The monitoring engine: start-up, the monitor cycle, shutdown, and the stores
// the remote procedures work through.
//
// Start-up binds the companion libraries, chooses the engine mode once and
// reads the settings; runMonitor() is the monitor thread's body until
// stopMonitor(); shutdown() releases everything in order. EngineService runs
// these on a worker thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "action_library_binding.h"
#include "alert_composer.h"
#include "alert_log.h"
#include "bmc_link.h"
#include "engine_clock.h"
#include "engine_locks.h"
#include "engine_log.h"
#include "engine_snapshot.h"
#include "firmware_library_binding.h"
#include "fan_controller.h"
#include "hardware_library_binding.h"
#include "library_loader.h"
#include "record_list.h"
#include "sensor_evaluation.h"
#include "sensor_state.h"
#include "sensor_store.h"
#include "settings_store.h"
#include "watchdog.h"

namespace osm::engine {

enum class EngineMode : uint32_t { kNone = 0, kBmc = 1, kHardwareLibrary = 2 };

// Requests to the monitor (the work word).
inline constexpr uint32_t kWorkReadSel = 0x01;
inline constexpr uint32_t kWorkReloadSdr = 0x02;
inline constexpr uint32_t kWorkPoll = 0x04;
inline constexpr uint32_t kWorkReadFru = 0x08;
inline constexpr uint32_t kWorkSuspend = 0x20;

// Failures inside the engine, as the platform's error numbers.
inline constexpr int kErrorInvalidData = 13;
inline constexpr int kErrorNoData = 232;
inline constexpr int kErrorAborted = 995;

inline constexpr uint32_t kDefaultMonitorPeriodMs = 1000;

struct EngineEnvironment {
  std::string dataDir;
  LibraryLoader& loader;
  WallClock& clock;
  EngineLog& log;
  // The BMC transport; the engine runs in BMC mode when it answers the probe.
  std::shared_ptr<ipmi::Transport> bmcTransport = {};
  AlertComposer::HostLookup hostLookup = {};
  FanControlWaits fanControlWaits = {};
};

class Engine {
 public:
  explicit Engine(EngineEnvironment environment);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void startup();
  // Returns when stopMonitor() is called.
  void runMonitor();
  // Sets the abort flag and ends the monitor thread's wait (or its work) promptly.
  void stopMonitor();
  void shutdown();

  // One record reload, or one poll of every sensor with its evaluation, as the
  // monitor runs them; 0 or an error number. The monitor must not be running.
  int reloadNow() {
    const int error = reloadRecords();
    return error != 0 ? error : fillAlertMasks();
  }
  int pollNow() { return poll(); }

  // Makes the monitor do the work in the work word now.
  void wake();
  void setMonitorRate(uint32_t seconds);

  // The reboot and power-down procedures: a command line naming the caller in
  // the alert log, then the action. Nothing without the action library.
  void rebootCommand(const CallerAccount& caller);
  void powerDownCommand(const CallerAccount& caller);

  // Stores the mail settings and rewrites the settings file; false when that
  // file could not be written (the settings are then as before).
  bool setMailSettings(std::string address, std::string server) {
    return settings_.changeMail(std::move(address), std::move(server));
  }
  EngineSettings settings() { return settings_.snapshot(); }

  EngineMode mode() const { return mode_; }
  uint32_t boardModel() const { return boardModel_; }
  bool watchdogAvailable() const { return watchdog_.available(); }
  EvaluationGates gates() const { return gates_; }
  uint32_t workWord();
  std::vector<SensorState> sensorStates() { return sensors_.states(); }  // reading order
  // What the last monitor cycle saw; never waits on the monitor or the hardware.
  std::shared_ptr<const EngineSnapshot> snapshot() const { return snapshots_.latest(); }
  std::vector<Record> records() const { return sensors_.records().records(); }
  std::string settingsPath() const { return settings_.path(); }

  // What the remote procedures work through; each takes its own locks.
  SensorStore& sensors() { return sensors_; }
  SettingsStore& settingsStore() { return settings_; }
  Watchdog& watchdog() { return watchdog_; }
  HardwareLibraryBinding& hardware() { return hw_; }
  // BMC mode only (else null): the event log and inventory lists.
  BmcLink* bmc() { return bmc_.get(); }
  // BMC mode: the update library CommitSDR goes through.
  const FirmwareLibraryBinding& firmware() const { return firmware_; }
  const ActionLibraryBinding& actions() const { return actions_; }
  AlertLog& alertLog() { return alertLog_; }
  FanController& fanControl() { return fans_; }

 private:
  enum class Wake { kTimeout, kWakeEvent, kStop };

  void bindHardwareLibrary();
  void probeWatchdog();
  void bindActionLibrary();
  void bindFirmwareLibrary();
  void probeCapabilities();

  Wake waitForWork();
  void runCycle(uint32_t request);
  int reloadRecords();
  int fillAlertMasks();
  int poll();
  // True when the sensor's readability changed for the log with this read.
  bool readSensor(SensorNode& node);
  // Logs the readability changes of one poll: the whole device going quiet
  // or coming back as one line each, single sensors as one line each.
  void reportReadability(std::vector<SensorNode>& nodes, const std::vector<SensorNode*>& changed);
  // BMC mode: false when the transport failed (the poll ends with `error`).
  bool readBmcSensor(SensorNode& node, int& error);
  EvaluationContext evaluationContext();
  // Monitor thread (and start-up): copies what the engine holds into a new snapshot.
  void publishSnapshot();

  EngineEnvironment env_;
  EngineLocks locks_;
  std::atomic<bool> abort_{false};
  EngineMode mode_ = EngineMode::kNone;
  HardwareLibraryBinding hw_;
  ActionLibraryBinding actions_;
  FirmwareLibraryBinding firmware_;
  std::unique_ptr<BmcLink> bmc_;
  uint32_t boardModel_ = 0;
  Watchdog watchdog_;
  EvaluationGates gates_;
  std::atomic<uint32_t> monitorPeriodMs_{kDefaultMonitorPeriodMs};
  uint32_t workWord_ = 0;  // work-word lock
  bool reloadFailing_ = false;  // monitor thread only: report a failing reload once
  bool deviceSilent_ = false;   // monitor thread only: no sensor gave a reading at the last poll
  // Monitor thread only: poll counts and timing for the snapshot.
  uint64_t polls_ = 0;
  uint64_t failedPolls_ = 0;
  double lastPollSeconds_ = 0;
  std::optional<double> lastSuccessfulPoll_;
  SnapshotBoard snapshots_;

  // The wake and monitor stop events.
  std::mutex eventMutex_;
  std::condition_variable eventSignal_;
  bool wakeSignalled_ = false;
  bool monitorStopSignalled_ = false;

  SensorStore sensors_;
  SettingsStore settings_;
  AlertLog alertLog_;
  AlertComposer alerts_;
  FanController fans_;  // last: its start-up thread ends before the rest goes
};

}  // namespace osm::engine
