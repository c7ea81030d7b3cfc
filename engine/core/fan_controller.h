// Automatic fan control: drives the three case fans from the three temperature
// sensors while the administrator has it on.
//
// The roles are fixed by position in the record list, counted from its head
// (the record read last): positions 0, 1 and 2 are temperature sensors A, B
// and C, positions 9, 8 and 7 fans 1, 2 and 3. While control is active the
// monitor offers every polled sensor here before evaluating it: the three
// temperatures move the fan levels, sensor C's offer drives the fans, and the
// fans themselves are kept out of alert evaluation. Engaging control lowers
// the fans' lower critical thresholds (and commits them), so slowed fans raise
// nothing; switching it off puts them back and runs the fans at full speed.
//
// A start-up thread runs the fans at full speed shortly after start and
// engages control a little later when the setting is on.
//
// Locks: offers run on the monitor thread with the state lock held; they read
// the record list under the record lock and call the library under the library
// lock, which is the documented order. Threshold changes take the record lock
// and commit inside it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

#include "engine_log.h"
#include "fan_demand.h"
#include "hardware_library_binding.h"
#include "sensor_evaluation.h"
#include "sensor_store.h"
#include "settings_store.h"

namespace osm::engine {

struct FanControlWaits {
  std::chrono::milliseconds fullDrive{10'000};  // after start: fans to full speed
  std::chrono::milliseconds engage{110'000};    // after that: control engages when set
};

// Positions in the record list, counted from its head.
inline constexpr std::size_t kFanControlRecordsNeeded = 10;
inline constexpr std::array<std::size_t, kControlledFanCount> kFanPositions = {9, 8, 7};  // fan 1, 2, 3
// Lower critical thresholds (raw) the fans get while control is active.
inline constexpr std::array<uint8_t, kControlledFanCount> kLoweredFanThresholds = {50, 50, 15};

class FanController {
 public:
  FanController(SensorStore& sensors, SettingsStore& settings, HardwareLibraryBinding& hw, EngineLog& log)
      : sensors_(sensors), settings_(settings), hw_(hw), log_(log) {}
  ~FanController() { endStartupThread(); }
  FanController(const FanController&) = delete;
  FanController& operator=(const FanController&) = delete;

  // Engine start-up, once the capability gates are known. A board whose
  // records do not follow the fan-control layout (the running machine's own
  // board: its fans keep the kernel's or firmware's control) is never driven:
  // no start-up full drive, no control, SetAutoPwm only stores the setting.
  void start(const EvaluationGates& gates, FanControlWaits waits, bool laidOutForControl = true);
  // Engine stop: ends the start-up thread; full speed when the setting is on.
  void stop();

  bool active() const { return active_; }

  // A polled sensor before its evaluation (state lock held): true to evaluate it.
  bool offer(uint8_t sensorNumber, uint8_t rawReading);
  // After the monitor reloaded the records.
  void recordsReloaded();

  // The SetAutoPwm procedure; 0.
  int32_t setAutoPwm(bool on);

 private:
  void startupThread(std::stop_token stop, FanControlWaits waits);
  void endStartupThread();
  bool pause(std::stop_token stop, std::chrono::milliseconds wait);
  void engage();
  void sampleTemperatures();

  void restoreFullDrive();
  void prepareThresholds();
  void restoreThresholds();
  void setInitialLevels();
  // The offer of the sensor at `position`; state lock held.
  bool offerAt(std::size_t position, uint8_t rawReading);
  void driveFan(uint8_t fanNumber, FanLevel level);

  SensorStore& sensors_;
  SettingsStore& settings_;
  HardwareLibraryBinding& hw_;
  EngineLog& log_;
  EvaluationGates gates_;  // set before the start-up thread starts, then read only
  std::atomic<bool> active_{false};

  FanDemand demand_;  // state lock
  // The fans' lower critical thresholds before control lowered them; 0: none
  // saved. Record lock.
  std::array<uint8_t, kControlledFanCount> savedThresholds_{};

  std::mutex pauseMutex_;
  std::condition_variable_any pauseSignal_;
  bool laidOut_ = true;  // set before the start-up thread starts, then read only
  std::jthread startup_;
};

}  // namespace osm::engine
