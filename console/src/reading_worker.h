// The reading worker: one thread that reads every sensor of the console
// sensor table once per monitor period, one sensor at a time with a 200 ms
// pause after each, and publishes the texts at the end of each cycle. It
// touches no window: the window thread learns of its progress through queued
// signals (before-read, after-read, cycle-published).
//
// Pausing counts steps: the worker is created paused one step deep, each
// suspendOneStep() adds a step and each resumeOneStep() takes one away; it
// runs only at depth 0. It pauses only where it holds no lock: before a
// cycle, before each sensor and after the wait between cycles.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

#include "console_locks.h"
#include "console_state.h"
#include "engine_client.h"
#include "sensor_table.h"

namespace osm::console {

class ReadingWorker : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kPauseAfterRead{200};

  ReadingWorker(EngineClient& engine, ConsoleLocks& locks, SensorTable& table, ConsoleState& state);
  ~ReadingWorker() override;
  ReadingWorker(const ReadingWorker&) = delete;
  ReadingWorker& operator=(const ReadingWorker&) = delete;

  // doCreateThread: clears the exit flag and starts the thread paused (depth 1).
  bool create(int period);
  void resumeOneStep();   // doStartThread
  void suspendOneStep();  // doSuspendThread
  int pauseDepth() const;
  bool running() const { return running_.load(); }

  // Both take mutex4Param themselves.
  void setPeriod(int seconds);
  void requestExit();

 signals:
  void beforeRead(int slot);
  void afterRead(int slot);
  void cyclePublished();

 private:
  void run(std::stop_token stop);
  // False when the thread is being torn down.
  bool waitWhilePaused(std::stop_token stop);
  bool readCycle(std::stop_token stop);  // false: the worker ends
  void readSlot(int slot);
  void publish();

  EngineClient& engine_;
  ConsoleLocks& locks_;
  SensorTable& table_;
  ConsoleState& state_;

  // Under mutex4Param.
  std::uint8_t period_ = 5;
  bool exitFlag_ = false;

  std::atomic<bool> running_{false};
  mutable std::mutex pauseMutex_;
  std::condition_variable_any pauseChanged_;
  int pauseDepth_ = 0;

  // The worker's own per-slot state.
  std::array<QString, kSensorSlots> workerTexts_;
  std::array<double, kSensorSlots> values_{};
  std::array<int, kSensorSlots> results_{};

  std::jthread thread_;  // last: stops and joins before the rest goes
};

}  // namespace osm::console
