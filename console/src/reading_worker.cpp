/*
 * Runs one thread that reads every sensor slot in turn, then publishes the texts and emits
 * cyclePublished. Each cycle starts only when the pause depth is zero and lasts about period×900
 * ms. create sets depth 1, so nothing is read until the first resumeOneStep. The loop ends on a
 * stop request (the destructor), on exitFlag_ (requestExit) or when locks_.exitThreadEvent's wait
 * returns true. mutex4Param guards the period, the exit flag and each read; mutex4Value guards the
 * published texts.
 */
#include "reading_worker.h"

#include <QDebug>

#include "reading_text.h"

namespace osm::console {
namespace {

using Clock = std::chrono::steady_clock;

// A sleep that a tear-down cuts short.
void sleepFor(std::chrono::milliseconds duration, std::stop_token stop) {
  // Nothing ever notifies this variable and its predicate is always false, so the wait ends only
  // by timeout or by a stop request.
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  never.wait_for(lock, stop, duration, [] { return false; });
}

}  // namespace

ReadingWorker::ReadingWorker(EngineClient& engine, ConsoleLocks& locks, SensorTable& table, ConsoleState& state)
    : engine_(engine), locks_(locks), table_(table), state_(state) {}

ReadingWorker::~ReadingWorker() {
  if (thread_.joinable()) {
    // request_stop wakes every wait that was given the thread's stop token, so join does not wait
    // out a sleep or a pause.
    thread_.request_stop();
    thread_.join();
  }
}

bool ReadingWorker::create(int period) {
  {
    const std::lock_guard lock(locks_.mutex4Param);
    exitFlag_ = false;
    // The period is stored in 8 bits.
    period_ = static_cast<std::uint8_t>(period);
  }
  {
    const std::lock_guard lock(pauseMutex_);
    // Depth 1 keeps the new thread in waitWhilePaused until the first resumeOneStep.
    pauseDepth_ = 1;
  }
  try {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  } catch (const std::system_error& error) {
    qWarning("osmconsole: error: cannot start the reading worker: %s", error.what());
    return false;
  }
  running_ = true;
  return true;
}

void ReadingWorker::resumeOneStep() {
  {
    const std::lock_guard lock(pauseMutex_);
    // Depth never goes below zero; extra resumes are ignored.
    if (pauseDepth_ > 0) --pauseDepth_;
  }
  pauseChanged_.notify_all();
}

// No notify is needed, because the waiting thread only wakes for depth zero.
void ReadingWorker::suspendOneStep() {
  const std::lock_guard lock(pauseMutex_);
  ++pauseDepth_;
}

int ReadingWorker::pauseDepth() const {
  const std::lock_guard lock(pauseMutex_);
  return pauseDepth_;
}

void ReadingWorker::setPeriod(int seconds) {
  const std::lock_guard lock(locks_.mutex4Param);
  period_ = static_cast<std::uint8_t>(seconds);
}

void ReadingWorker::requestExit() {
  const std::lock_guard lock(locks_.mutex4Param);
  exitFlag_ = true;
}

bool ReadingWorker::waitWhilePaused(std::stop_token stop) {
  std::unique_lock lock(pauseMutex_);
  // Returns false only when a stop is requested before the depth reaches zero.
  return pauseChanged_.wait(lock, stop, [this] { return pauseDepth_ == 0; });
}

void ReadingWorker::run(std::stop_token stop) {
  running_ = true;
  Clock::time_point start = Clock::now();
  while (waitWhilePaused(stop)) {
    int period = 0;
    {
      const std::lock_guard lock(locks_.mutex4Param);
      period = period_;
      // The exit flag is checked before each cycle as well as after each read.
      if (exitFlag_) break;
    }
    int automatic = 0;
    engine_.getAutoPwm(automatic);
    state_.automaticFan = automatic == 1;
    if (!readCycle(stop)) break;
    publish();
    // Elapsed time runs from the start of the cycle. With period 2 the target is 1800 ms, so a
    // cycle that read for 1200 ms waits 600 ms more; a longer cycle waits not at all.
    const auto remaining = std::chrono::milliseconds(period * 900) -
                           std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (remaining.count() > 0 && locks_.exitThreadEvent.waitFor(remaining, stop)) break;
    if (stop.stop_requested()) break;
    // start is reset after the wait, so time spent paused at the next waitWhilePaused counts
    // toward the next cycle.
    start = Clock::now();
  }
  running_ = false;
}

bool ReadingWorker::readCycle(std::stop_token stop) {
  for (int slot = 0; slot < table_.count; ++slot) {
    // Pausing takes effect between single reads, not only between cycles.
    if (!waitWhilePaused(stop)) return false;
    bool exitNow = false;
    {
      const std::lock_guard lock(locks_.mutex4Param);
      // Both signals are emitted with mutex4Param held, so a directly connected slot runs under
      // that lock.
      emit beforeRead(slot);
      readSlot(slot);
      emit afterRead(slot);
      exitNow = exitFlag_;
    }
    if (exitNow) return false;
    // The gap after each read is cut short by a stop request.
    sleepFor(kPauseAfterRead, stop);
    if (stop.stop_requested()) return false;
  }
  return true;
}

void ReadingWorker::readSlot(int slot) {
  const auto index = static_cast<std::size_t>(slot);
  const SensorSlot& sensor = table_[slot];
  double value = 0;
  const int result = engine_.getSensorValue(sensor.engineNumber, value);
  // The raw value and result are kept even when the read failed.
  values_[index] = value;
  results_[index] = result;
  // The worker keeps its own previous text, so failed (-1) reads repeat it. The text is unrounded;
  // rounding for display happens elsewhere.
  QString text = textAfterRead(result, value, sensor.unit, workerTexts_[index], false);
  const BoardRuleInputs inputs{state_.boardModelId, sensor.name, sensor.unit, state_.automaticFan.load(),
                               state_.fanScale, state_.secondProcessor};
  // The duty query goes to the engine only when applyBoardRules calls this, for a fan slot under
  // automatic control on BRD15/BRD18.
  workerTexts_[index] = applyBoardRules(text, inputs, [&] {
    std::uint8_t duty = 0;
    engine_.getFanDuty(sensor.engineNumber, duty);
    return duty;
  });
}

void ReadingWorker::publish() {
  {
    const std::lock_guard lock(locks_.mutex4Value);
    // Every text is copied under one lock, so a reader holding mutex4Value never sees a
    // half-updated cycle.
    for (int slot = 0; slot < table_.count; ++slot) table_[slot].publishedText = workerTexts_[static_cast<std::size_t>(slot)];
  }
  emit cyclePublished();
}

}  // namespace osm::console
