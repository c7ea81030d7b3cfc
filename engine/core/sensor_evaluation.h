// Deciding, after each reading, which alert actions a sensor's status calls
// for, and carrying them out. Runs on the monitor thread under the state lock.
#pragma once

#include <cstdint>
#include <functional>

#include "action_library_binding.h"
#include "alert_composer.h"
#include "sensor_state.h"
#include "settings_file.h"

namespace osm::engine {

inline constexpr int32_t kMailRepeatSeconds = 300;
inline constexpr int kAlertBeepCount = 4;

struct EvaluationGates {
  bool skipListedGate = true;  // 0: sensors 0x51 and 0x8A raise nothing
  bool fanDutyGate = false;    // 1: the fan controller cannot silence a sensor
  bool autoFanActive = false;
};

struct EvaluationContext {
  const ActionLibraryBinding& actions;
  AlertComposer& alerts;
  const EngineSettings& mail;
  EvaluationGates gates;
  // The library's GetFanDutyByNum, when bound: true with the duty on success.
  std::function<bool(uint8_t sensorNumber, uint8_t& duty)> fanDuty = {};
  // The fan controller's answer for a sensor while automatic fan control is
  // active: true to evaluate, false to skip.
  std::function<bool(SensorState&)> fanControllerOffer = {};
  int64_t now = 0;
};

// `state` holds the new reading, `before` the record as it was before it.
void evaluateSensor(SensorState& state, const SensorState& before, EvaluationContext& context);

}  // namespace osm::engine
