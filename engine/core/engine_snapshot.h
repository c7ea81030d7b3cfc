// What the engine last saw, copied out after every monitor cycle for readers
// that must never touch the hardware or wait on the monitor's locks (the
// metrics endpoint). A snapshot is immutable once published; readers share it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sensor_state.h"

namespace osm::engine {

enum class SensorKind : uint8_t { kTemperature, kVoltage, kFan, kOther };

struct SensorSnapshot {
  uint8_t number = 0;
  std::string name;        // the record's ID string, as stored (any bytes)
  SensorKind kind = SensorKind::kOther;
  std::string unit;        // the record's unit text, for kOther
  std::optional<double> value;  // in the sensor's unit (fans in rpm); none without a reading
  std::optional<double> upperCritical;
  std::optional<double> lowerCritical;
  uint16_t statusWord = 0;  // threshold bits, or discrete states
  bool thresholdBased = false;  // statusWord holds threshold bits
  bool beep = false, mail = false, reboot = false, powerDown = false;
};

struct EngineSnapshot {
  uint32_t mode = 0;
  uint32_t boardModel = 0;
  std::vector<SensorSnapshot> sensors;  // reading order
  uint64_t polls = 0;
  uint64_t failedPolls = 0;
  double lastPollSeconds = 0;                   // how long the last poll took
  std::optional<double> lastSuccessfulPoll;     // wall clock, seconds since 1970
  struct MailQueue {
    int queued = 0;
    int failedAttempts = 0;
    int refusedForRoom = 0;  // mails the full queue refused
  };
  std::optional<MailQueue> mail;  // none without the action library's queue export
};

// One sensor as a snapshot shows it, from its state and its record: a full
// record gives name, kind, value and thresholds; a compact one (from a BMC)
// name and kind only; none (null) only number, status and flags.
SensorSnapshot describeSensor(const SensorState& state, bool readable, const std::vector<uint8_t>* record);

// The latest snapshot; publishing and reading hold a lock only to swap or copy
// the pointer.
class SnapshotBoard {
 public:
  void publish(std::shared_ptr<const EngineSnapshot> snapshot) {
    std::lock_guard guard(lock_);
    latest_ = std::move(snapshot);
  }
  std::shared_ptr<const EngineSnapshot> latest() const {
    std::lock_guard guard(lock_);
    return latest_;
  }

 private:
  mutable std::mutex lock_;  // never nested with another lock
  std::shared_ptr<const EngineSnapshot> latest_ = std::make_shared<EngineSnapshot>();
};

}  // namespace osm::engine
