// The monitor thread: wait for the period or a wake-up, pat the watchdog, then
// do the work in the work word. A failed step leaves the work word as it was,
// so the work is asked for again at the next wake-up.
#include <algorithm>
#include <array>
#include <chrono>

#include "engine.h"
#include "sdr_record.h"

namespace osm::engine {
namespace {

constexpr std::size_t kRecordBufferSize = 64;
constexpr uint8_t kNoReading = 0xFF;

using Entries = HardwareLibraryBinding::Entries;

}  // namespace

void Engine::runMonitor() {
  for (;;) {
    const Wake wake = waitForWork();
    if (wake == Wake::kStop) return;
    uint32_t request = workWord();
    if (wake == Wake::kTimeout && mode_ != EngineMode::kNone) request |= kWorkPoll;
    if (wake == Wake::kTimeout && mode_ == EngineMode::kBmc) request |= kWorkReadSel;
    watchdog_.pat();
    if (request & kWorkSuspend) continue;
    runCycle(request);
    publishSnapshot();
  }
}

void Engine::stopMonitor() {
  abort_ = true;
  std::lock_guard guard(eventMutex_);
  monitorStopSignalled_ = true;
  eventSignal_.notify_all();
}

void Engine::wake() {
  std::lock_guard guard(eventMutex_);
  wakeSignalled_ = true;
  eventSignal_.notify_all();
}

void Engine::setMonitorRate(uint32_t seconds) { monitorPeriodMs_ = seconds * 1000u; }

uint32_t Engine::workWord() {
  std::lock_guard guard(locks_.workWord);
  return workWord_;
}

Engine::Wake Engine::waitForWork() {
  std::unique_lock lock(eventMutex_);
  // condition_variable waits with a time-out measure on the steady clock.
  eventSignal_.wait_for(lock, std::chrono::milliseconds(monitorPeriodMs_.load()),
                        [this] { return monitorStopSignalled_ || wakeSignalled_; });
  if (monitorStopSignalled_) return Wake::kStop;
  if (wakeSignalled_) {
    wakeSignalled_ = false;
    return Wake::kWakeEvent;
  }
  return Wake::kTimeout;
}

void Engine::runCycle(uint32_t request) {
  // Inventory and event log come from the BMC, which this engine reaches only in BMC mode.
  if ((request & kWorkReadFru) && bmc_) {
    if (const int error = bmc_->readInventory(); error != 0 && error != kErrorAborted) {
      env_.log.warning("reading the BMC inventory failed (error " + std::to_string(error) + ")");
    }
  }
  if (request & kWorkReloadSdr) {
    if (const int error = reloadRecords(); error != 0) {
      if (error != kErrorAborted && !reloadFailing_) {
        env_.log.warning("reading the sensor records failed (error " + std::to_string(error) +
                         "), retrying at every period");
      }
      reloadFailing_ = error != kErrorAborted;
      return;
    }
    if (fillAlertMasks() != 0) return;
    env_.log.info("read " + std::to_string(sensors_.records().count()) + " sensor records, " +
                  std::to_string(sensors_.sensorCount()) + " sensors");
    reloadFailing_ = false;
    fans_.recordsReloaded();
  }
  if (request & kWorkPoll) {
    const auto began = std::chrono::steady_clock::now();
    const int error = poll();
    lastPollSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ++polls_;
    if (error != 0) {
      ++failedPolls_;
      return;
    }
    lastSuccessfulPoll_ = static_cast<double>(env_.clock.nowSeconds());
  }
  if ((request & kWorkReadSel) && bmc_ && bmc_->readEventLog() != 0) return;
  std::lock_guard guard(locks_.workWord);
  workWord_ = 0;
}

int Engine::reloadRecords() {
  if (mode_ == EngineMode::kBmc) {
    sensors_.clear();
    return bmc_->readRecords([this](std::vector<uint8_t> record) { sensors_.add(record); });
  }
  if (mode_ != EngineMode::kHardwareLibrary) return kErrorNoData;
  sensors_.clear();
  const int count = hw_.call(&Entries::getSdrEntryCount).value_or(0);
  for (int k = 1; k <= count; ++k) {
    if (abort_) return kErrorAborted;
    std::array<uint8_t, kRecordBufferSize> buffer{};
    const int length = hw_.call(&Entries::getSdrEntry, k, buffer.data()).value_or(0);
    if (length <= 0 || length > static_cast<int>(buffer.size())) return kErrorInvalidData;
    sensors_.add(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(length)));
  }
  return 0;
}

int Engine::fillAlertMasks() {
  if (mode_ == EngineMode::kNone) return kErrorNoData;
  return sensors_.withSensorsLocked([&](std::vector<SensorNode>& nodes) {
    for (SensorNode& node : nodes) {
      int beep = 0, mail = 0, reboot = 0, powerDown = 0;
      hw_.call(&Entries::getSensorFlagByNum, int{node.state.sensorNumber}, &beep, &mail, &reboot, &powerDown);
      node.state.beepMask = beep ? kCriticalMask : 0;
      node.state.mailMask = mail ? kCriticalMask : 0;
      node.state.rebootMask = reboot ? kCriticalMask : 0;
      node.state.powerDownMask = powerDown ? kCriticalMask : 0;
    }
    return 0;
  });
}

int Engine::poll() {
  if (mode_ == EngineMode::kNone) return kErrorNoData;
  return sensors_.withSensorsLocked([&](std::vector<SensorNode>& nodes) {
    EvaluationContext context = evaluationContext();
    std::vector<SensorNode*> changed;
    // Last read first, as the engine's list runs.
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
      if (abort_) return kErrorAborted;
      const SensorState before = node->state;
      if (mode_ == EngineMode::kBmc) {
        int error = 0;
        if (!readBmcSensor(*node, error)) {
          if (error != 0) return error;
          continue;  // a completion code skips the sensor this cycle
        }
      } else if (readSensor(*node)) {
        changed.push_back(&*node);
      }
      context.now = env_.clock.nowSeconds();
      evaluateSensor(node->state, before, context);
    }
    if (mode_ != EngineMode::kBmc) reportReadability(nodes, changed);
    return 0;
  });
}

bool Engine::readSensor(SensorNode& node) {
  SensorState& state = node.state;
  std::array<uint8_t, 4> word;
  word.fill(kNoReading);  // a refused call writes nothing: it reads as "no reading"
  const bool called = hw_.call(&Entries::getSensorReading, int{state.sensorNumber}, word.data()).value_or(0) != 0;
  const bool read = called && word[0] != kNoReading;
  if (read) state.reading = word;
  node.unreadableBefore = node.unreadable;
  node.unreadable = !read;
  hw_.call(&Entries::getFanDutyByNum, int{state.sensorNumber}, &state.fanDuty);
  // Logged once it held for two reads: a device that fails or comes back in
  // the middle of a poll leaves some sensors of that poll on the other side.
  return node.unreadable == node.unreadableBefore && node.unreadable != node.reportedUnreadable;
}

void Engine::reportReadability(std::vector<SensorNode>& nodes, const std::vector<SensorNode*>& changed) {
  const bool silent = !nodes.empty() && std::ranges::all_of(nodes, [](const SensorNode& n) { return n.unreadable; });
  if (silent != deviceSilent_) {
    deviceSilent_ = silent;
    if (silent) {
      env_.log.warning("no sensor gives a reading (the device does not answer): keeping the last readings, "
                       "trying again at every period");
    } else {
      env_.log.info("the device answers again: readings resume");
    }
  }
  // While the whole device is silent one line says it all; the sensors'
  // own lines resume with the readings (sensors still quiet are named then).
  if (silent) return;
  for (SensorNode* node : changed) {
    node->reportedUnreadable = node->unreadable;
    const std::string sensor = "sensor " + std::to_string(node->state.sensorNumber);
    if (node->unreadable) {
      env_.log.warning(sensor + " gives no reading: keeping its last one");
    } else {
      env_.log.info(sensor + " reads again");
    }
  }
}

bool Engine::readBmcSensor(SensorNode& node, int& error) {
  const auto bytes = bmc_->readSensor(node.state.sensorNumber, error);
  if (!bytes) return false;
  node.state.reading = *bytes;
  return true;
}

void Engine::publishSnapshot() {
  auto snapshot = std::make_shared<EngineSnapshot>();
  snapshot->mode = static_cast<uint32_t>(mode_);
  snapshot->boardModel = boardModel_;
  snapshot->polls = polls_;
  snapshot->failedPolls = failedPolls_;
  snapshot->lastPollSeconds = lastPollSeconds_;
  snapshot->lastSuccessfulPoll = lastSuccessfulPoll_;
  if (const auto queue = actions_.mailQueue()) snapshot->mail = EngineSnapshot::MailQueue{queue->queued, queue->failedAttempts, queue->refusedForRoom};
  // Records first, then states: two short lock holds, never nested.
  const std::vector<Record> records = sensors_.records().records();
  std::vector<std::pair<SensorState, bool>> states = sensors_.withSensorsLocked([](std::vector<SensorNode>& nodes) {
    std::vector<std::pair<SensorState, bool>> copies;
    copies.reserve(nodes.size());
    for (const SensorNode& node : nodes) copies.emplace_back(node.state, !node.unreadable);
    return copies;
  });
  snapshot->sensors.reserve(states.size());
  for (const auto& [state, readable] : states) {
    // The sensor's full record, else its compact one; the last of a kind, as
    // the record list's look-ups choose.
    const Record* found = nullptr;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
      if (!sdr::isSensorRecord(*record) || sdr::sensorNumber(*record) != state.sensorNumber) continue;
      if (sdr::recordType(*record) == sdr::kFullSensorRecord) {
        found = &*record;
        break;
      }
      if (found == nullptr) found = &*record;
    }
    snapshot->sensors.push_back(describeSensor(state, readable, found));
  }
  snapshots_.publish(std::move(snapshot));
}

// Runs with the state lock held: the mail settings are read under it.
EvaluationContext Engine::evaluationContext() {
  EvaluationContext context{
      .actions = actions_, .alerts = alerts_, .mail = settings_.heldUnderStateLock(), .gates = gates_};
  context.gates.autoFanActive = fans_.active();
  context.fanControllerOffer = [this](SensorState& state) { return fans_.offer(state.sensorNumber, state.raw()); };
  if (hw_.has(&Entries::getFanDutyByNum)) {
    context.fanDuty = [this](uint8_t number, uint8_t& duty) {
      return hw_.call(&Entries::getFanDutyByNum, int{number}, &duty).value_or(0) != 0;
    };
  }
  return context;
}

}  // namespace osm::engine
