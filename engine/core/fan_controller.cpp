/*
 * Drives the controlled fans from temperature readings on a board laid out for it, addressing
 * records by position counted from the list's head, the back of the vector. A startup thread first
 * sets full drive. If automatic control is on, it then writes fan numbers into the temperature
 * records, lowers the fans' lower critical thresholds and commits the records. Readings offered
 * afterwards update the demand, and sensor C's offers set each fan's duty; turning control off
 * puts thresholds and full drive back.
 */
#include "fan_controller.h"

#include <optional>
#include <string>
#include <vector>

#include "record_commit.h"
#include "sdr_record.h"

namespace osm::engine {
namespace {

using Entries = HardwareLibraryBinding::Entries;

// Reserved bytes of the full sensor record where each temperature sensor's
// record names the fans it drives (fan 1, fan 2, fan 3).
inline constexpr std::array<std::size_t, kControlledFanCount> kFanNumberBytes = {44, 45, 46};

constexpr uint8_t kFullDuty = 0xFF;
constexpr uint8_t kFullDriveDivisorCode = 2;
// The one fan whose divisor codes sit one above the others'.
constexpr uint8_t kOffsetDivisorFan = 0x52;

// Duty bytes by level (none, full, medium, low), with the fan duty gate off and on.
constexpr std::array<uint8_t, 4> kDutiesGateOff = {0, kFullDuty, 0x48, 0x2B};
constexpr std::array<uint8_t, 4> kDutiesGateOn = {0, kFullDuty, 5, 3};

// The record at `position` from the list's head, if the list is that long.
Record* recordAt(std::vector<Record>& list, std::size_t position) {
  // With 10 records, position 0 is list[9], position 9 is list[0] and position 10 gives null.
  return position < list.size() ? &list[list.size() - 1 - position] : nullptr;
}

std::optional<std::size_t> positionOf(const std::vector<Record>& list, uint8_t sensorNumber) {
  // Scans from the head, so with a duplicate number the record nearer the head wins.
  for (std::size_t position = 0; position < list.size(); ++position) {
    if (sdr::sensorNumber(list[list.size() - 1 - position]) == sensorNumber) return position;
  }
  return std::nullopt;
}

void setByte(Record& record, std::size_t offset, uint8_t value) {
  if (offset < record.size()) record[offset] = value;
}

uint8_t divisorCode(uint8_t fanNumber, FanLevel level) {
  const uint8_t code = level == FanLevel::kLow ? 2 : 1;
  // Low gives 2, while medium and full give 1; fan 0x52 adds one, so 0x52 at low gets 3.
  return fanNumber == kOffsetDivisorFan ? code + 1 : code;
}

FanLevel levelOfDuty(uint8_t duty, const std::array<uint8_t, 4>& duties) {
  // Any duty outside the table reads as none, so driveFan always rewrites it.
  if (duty == kFullDuty) return FanLevel::kFull;
  if (duty == duties[2]) return FanLevel::kMedium;
  if (duty == duties[3]) return FanLevel::kLow;
  return FanLevel::kNone;
}

}  // namespace

void FanController::start(const EvaluationGates& gates, FanControlWaits waits, bool laidOutForControl) {
  gates_ = gates;
  laidOut_ = laidOutForControl;
  if (!laidOut_) return;
  // No thread is started for a board not laid out for control, and stop() then restores nothing
  // either.
  startup_ = std::jthread([this, waits](std::stop_token stop) { startupThread(stop, waits); });
}

void FanController::stop() {
  // The startup thread is ended first so it cannot still be setting drive while full drive is
  // restored.
  endStartupThread();
  if (laidOut_ && settings_.snapshot().autoPwm) restoreFullDrive();
}

void FanController::endStartupThread() {
  if (!startup_.joinable()) return;
  startup_.request_stop();
  startup_.join();
}

bool FanController::pause(std::stop_token stop, std::chrono::milliseconds wait) {
  std::unique_lock lock(pauseMutex_);
  // The predicate is always false, so the wait ends only at the timeout or on a stop request; true
  // means the whole wait passed.
  pauseSignal_.wait_for(lock, stop, wait, [] { return false; });
  return !stop.stop_requested();
}

void FanController::startupThread(std::stop_token stop, FanControlWaits waits) {
  if (!pause(stop, waits.fullDrive)) return;
  restoreFullDrive();
  if (!pause(stop, waits.engage)) return;
  sampleTemperatures();
  if (settings_.snapshot().autoPwm) {
    engage();
    log_.info("automatic fan control engaged");
  } else {
    active_ = false;
    log_.info("automatic fan control is off");
  }
}

void FanController::engage() {
  active_ = true;
  prepareThresholds();
  setInitialLevels();
}

void FanController::sampleTemperatures() {
  sensors_.withSensorsLocked([&](std::vector<SensorNode>& nodes) {
    for (std::size_t position = 0; position < kFanSensorCount && position < nodes.size(); ++position) {
      // The int8_t cast reads the raw byte as signed: raw 0x28 stores 40, raw 0xF6 stores -10.
      const uint8_t raw = nodes[nodes.size() - 1 - position].state.raw();
      demand_.setStoredTemperature(static_cast<FanSensor>(position), static_cast<int8_t>(raw));
    }
    return 0;
  });
}

void FanController::restoreFullDrive() {
  std::vector<uint8_t> fans;
  sensors_.records().withRecordsLocked([&](std::vector<Record>& list) {
    // With fewer records than the layout needs, no fan is touched.
    if (list.size() < kFanControlRecordsNeeded) return;
    for (std::size_t position : {7u, 8u, 9u}) fans.push_back(sdr::sensorNumber(*recordAt(list, position)));
  });
  for (uint8_t fan : fans) hw_.call(&Entries::setFanPWMByNum, int{fan}, int{kFullDriveDivisorCode}, int{kFullDuty});
}

void FanController::prepareThresholds() {
  sensors_.records().withRecordsLocked([&](std::vector<Record>& list) {
    if (list.size() < kFanControlRecordsNeeded) return;
    std::array<uint8_t, kControlledFanCount> fans{};
    for (std::size_t fan = 0; fan < kControlledFanCount; ++fan) {
      fans[fan] = sdr::sensorNumber(*recordAt(list, kFanPositions[fan]));
    }
    // Which fans each temperature sensor drives, in its record's reserved bytes.
    for (std::size_t sensor = 0; sensor < kFanSensorCount; ++sensor) {
      Record& record = *recordAt(list, sensor);
      for (std::size_t fan = 0; fan < kControlledFanCount; ++fan) {
        // kFanDrivers says which sensors drive each fan; each such sensor's record gets that fan's
        // number at byte 44, 45 or 46.
        if (kFanDrivers[fan][sensor]) setByte(record, kFanNumberBytes[fan], fans[fan]);
      }
    }
    for (std::size_t fan = 0; fan < kControlledFanCount; ++fan) {
      Record& record = *recordAt(list, kFanPositions[fan]);
      // Kept from the first preparation: preparing again after a record reload
      // must not save the lowered threshold over the one to put back.
      if (savedThresholds_[fan] == 0) savedThresholds_[fan] = sdr::byteAt(record, sdr::kLowerCritical);
      setByte(record, sdr::kLowerCritical, kLoweredFanThresholds[fan]);
    }
    commitRecords(hw_, list);
  });
}

void FanController::restoreThresholds() {
  sensors_.records().withRecordsLocked([&](std::vector<Record>& list) {
    if (list.size() < kFanControlRecordsNeeded) return;
    for (std::size_t fan = 0; fan < kControlledFanCount; ++fan) {
      if (savedThresholds_[fan] != 0) setByte(*recordAt(list, kFanPositions[fan]), sdr::kLowerCritical, savedThresholds_[fan]);
    }
    // Cleared so the next preparation saves the thresholds afresh; a zero saved value means none
    // was saved and is not written back.
    savedThresholds_ = {};
    commitRecords(hw_, list);
  });
}

void FanController::setInitialLevels() {
  if (!active_ || sensors_.records().count() == 0) return;
  // The state lock is held while offerAt takes the record lock and calls the library, in the
  // allowed order state, record, library.
  sensors_.withSensorsLocked([&](std::vector<SensorNode>&) {
    // A one-step fall places each sensor at medium or low when it is already cool enough.
    for (std::size_t position = 0; position < kFanSensorCount; ++position) {
      const int8_t stored = demand_.storedTemperature(static_cast<FanSensor>(position));
      // A stored 40 is offered as 39.
      offerAt(position, static_cast<uint8_t>(stored - 1));
    }
    return 0;
  });
}

void FanController::recordsReloaded() {
  // Writes the fan numbers and lowered thresholds into the reloaded records; the saved thresholds
  // are kept, so restoring later still puts back the originals.
  if (active_) prepareThresholds();
}

bool FanController::offer(uint8_t sensorNumber, uint8_t rawReading) {
  std::optional<std::size_t> position;
  // offerAt takes the record lock itself, so the lookup's lock is released first.
  sensors_.records().withRecordsLocked(
      [&](std::vector<Record>& list) { position = positionOf(list, sensorNumber); });
  if (!position) return true;
  return offerAt(*position, rawReading);
}

bool FanController::offerAt(std::size_t position, uint8_t rawReading) {
  // Returns false only for the three fan positions; every other position returns true whether or
  // not it changed the demand.
  if (position >= 7 && position <= 9) return false;  // a fan: control holds it
  if (position >= kFanSensorCount) return true;
  if (position == 1 && !gates_.skipListedGate) return true;
  demand_.offer(static_cast<FanSensor>(position), static_cast<int8_t>(rawReading));
  if (position != 2) return true;
  // Sensor C: drive the fans named in the head record, on every offer.
  std::array<uint8_t, kControlledFanCount> fans{};
  sensors_.records().withRecordsLocked([&](std::vector<Record>& list) {
    if (const Record* head = recordAt(list, 0)) {
      for (std::size_t fan = 0; fan < kControlledFanCount; ++fan) fans[fan] = sdr::byteAt(*head, kFanNumberBytes[fan]);
    }
  });
  for (std::size_t fan = 0; fan < kControlledFanCount; ++fan) driveFan(fans[fan], demand_.fanLevel(fan));
  return true;
}

void FanController::driveFan(uint8_t fanNumber, FanLevel level) {
  if (level == FanLevel::kNone) return;
  const auto& duties = gates_.fanDutyGate ? kDutiesGateOn : kDutiesGateOff;
  bool known = false;
  sensors_.records().withRecordsLocked([&](std::vector<Record>& list) { known = positionOf(list, fanNumber).has_value(); });
  if (!known) return;
  uint8_t duty = 0;
  if (hw_.call(&Entries::getFanDutyByNum, int{fanNumber}, &duty).value_or(0) == 0) return;
  if (levelOfDuty(duty, duties) == level) return;
  // duties is indexed by the level's numeric value, so it must list levels in FanLevel's order;
  // with the gate off, medium writes 0x48.
  const uint8_t wanted = duties[static_cast<std::size_t>(level)];
  hw_.call(&Entries::setFanPWMByNum, int{fanNumber}, int{divisorCode(fanNumber, level)}, int{wanted});
}

int32_t FanController::setAutoPwm(bool on) {
  if (!laidOut_) {
    settings_.setAutoPwm(on);
    return 0;
  }
  if (!on) {
    restoreThresholds();
    settings_.setAutoPwm(false);
    active_ = false;
    restoreFullDrive();
    return 0;
  }
  // Engages only on an off-to-on change, so a repeated on does not lower thresholds again.
  const bool wasOn = settings_.snapshot().autoPwm;
  settings_.setAutoPwm(true);
  if (!wasOn) engage();
  return 0;
}

}  // namespace osm::engine
