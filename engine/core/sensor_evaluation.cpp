/*
 * Filters a polled sensor, then carries out its alert actions. isEvaluated consults the fan
 * controller, the skip list and the action library. evaluateSensor then compares the status word
 * with the previous one to beep, mail, power down or reboot.
 */
#include "sensor_evaluation.h"

namespace osm::engine {
namespace {

constexpr uint8_t kSkipListedSensors[] = {0x51, 0x8A};
constexpr uint8_t kFullDutyMarker = 0xFF;

// A sensor the controller declines is still evaluated when the fan-duty gate is set, or when the
// library reports its duty as kFullDutyMarker. With no fanDuty callback, or a failed call, it
// stays skipped.
bool fanControllerSkips(SensorState& state, EvaluationContext& context) {
  if (!context.gates.autoFanActive || !context.fanControllerOffer) return false;
  if (context.fanControllerOffer(state)) return false;
  if (context.gates.fanDutyGate) return false;
  uint8_t duty = 0;
  const bool overruled = context.fanDuty && context.fanDuty(state.sensorNumber, duty) && duty == kFullDutyMarker;
  return !overruled;
}

bool isEvaluated(SensorState& state, EvaluationContext& context) {
  if (fanControllerSkips(state, context)) return false;
  if (!context.gates.skipListedGate) {
    for (uint8_t listed : kSkipListedSensors) {
      if (state.sensorNumber == listed) return false;
    }
  }
  return context.actions.loaded();
}

void mailStep(SensorState& state, bool changed, EvaluationContext& context) {
  if (state.mailMask == 0) return;
  const bool alerting = (state.mailMask & state.statusWord()) != 0;
  const auto now32 = static_cast<uint32_t>(context.now);
  std::string_view action;
  MailKind kind;
  if (alerting && changed) {
    action = kActionEmailFirst;
    kind = MailKind::kOccur;
  } else if (alerting) {
    // The interval is computed in 32-bit unsigned arithmetic and then read as signed. A repeat
    // goes out only after more than 300 seconds, for example 301 seconds after the last mail.
    if (static_cast<int32_t>(now32 - state.lastMailTime) <= kMailRepeatSeconds) return;
    action = kActionEmailRepeat;
    kind = MailKind::kRepeat;
  } else if (changed) {
    action = kActionEmailRecover;
    kind = MailKind::kRecover;
  } else {
    return;
  }
  context.alerts.writeAlertLine(state, action, context.now);
  state.lastMailTime = now32;
  context.alerts.queueAlertMail(state, kind, context.mail);
}

}  // namespace

void evaluateSensor(SensorState& state, const SensorState& before, EvaluationContext& context) {
  if (!isEvaluated(state, context)) return;
  const uint16_t status = state.statusWord();
  const bool changed = status != before.statusWord();

  // The beep sounds on every evaluation while a beep-masked bit is set; power-down and reboot act
  // only when the status changed.
  if (state.beepMask & status) context.actions.beep(kAlertBeepCount);
  mailStep(state, changed, context);
  if (changed && (state.powerDownMask & status)) {
    context.alerts.writeAlertLine(state, kActionPowerDown, context.now);
    context.actions.shutdown();
  }
  if (changed && (state.rebootMask & status)) {
    context.alerts.writeAlertLine(state, kActionReboot, context.now);
    context.actions.reboot();
  }
}

}  // namespace osm::engine
