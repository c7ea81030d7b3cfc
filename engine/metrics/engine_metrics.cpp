/*
 * Renders an engine snapshot as Prometheus text exposition through ExpositionWriter. renderMetrics
 * writes the engine-wide gauges and counters and hands the sensors to writeSensors. writeSensors
 * writes one family per metric, with one sample per sensor labelled by sensor name and number.
 * Most sensor families write their header only once a first sample exists, so a family with no
 * matching sensor is left out entirely. The mail and last-poll families appear only when the
 * snapshot holds them.
 */
#include "engine_metrics.h"

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "exposition_writer.h"

namespace osm::engine::metrics {
namespace {

// Holds, for one sensor kind, the names of the reading family and the two critical-threshold
// families, plus the word that opens the reading's help text.
struct KindNames {
  SensorKind kind;
  std::string_view reading;
  std::string_view upper;
  std::string_view lower;
  std::string_view what;
};

// Only these three kinds get families named by unit. kOther readings go to osm_sensor_value with a
// unit label instead.
constexpr std::array<KindNames, 3> kKinds = {{
    {SensorKind::kTemperature, "osm_temperature_celsius", "osm_temperature_upper_critical_celsius",
     "osm_temperature_lower_critical_celsius", "Temperature"},
    {SensorKind::kVoltage, "osm_voltage_volts", "osm_voltage_upper_critical_volts", "osm_voltage_lower_critical_volts",
     "Voltage"},
    {SensorKind::kFan, "osm_fan_rpm", "osm_fan_upper_critical_rpm", "osm_fan_lower_critical_rpm", "Fan speed"},
}};

// The threshold bits of a threshold sensor's status word, lowest first.
constexpr std::array<std::string_view, 6> kThresholdBits = {
    "lower_non_critical", "lower_critical", "lower_non_recoverable",
    "upper_non_critical", "upper_critical", "upper_non_recoverable"};

// Holds the writer and the snapshot so that each per-sensor family takes one call. The header is
// written just before the first sensor that has a value.
class SensorFamilies {
 public:
  SensorFamilies(ExpositionWriter& out, const EngineSnapshot& snapshot) : out_(out), snapshot_(snapshot) {}

  // One family over every sensor `value` gives a value for.
  void write(std::string_view name, std::string_view help, MetricType type,
             const std::function<std::optional<double>(const SensorSnapshot&)>& value) {
    bool started = false;
    for (const SensorSnapshot& sensor : snapshot_.sensors) {
      // A nullopt skips the sensor. If no sensor gives a value, the family is not written at all.
      const std::optional<double> v = value(sensor);
      if (!v) continue;
      if (!started) out_.family(name, help, type);
      started = true;
      const std::string number = std::to_string(sensor.number);
      out_.sample(name, {{"sensor", sensor.name}, {"number", number}}, *v);
    }
  }

 private:
  ExpositionWriter& out_;
  const EngineSnapshot& snapshot_;
};

// Always gives a value, so a family built on it covers every sensor.
std::optional<double> flag(bool set) { return set ? 1.0 : 0.0; }

void writeSensors(ExpositionWriter& out, const EngineSnapshot& snapshot) {
  SensorFamilies families(out, snapshot);
  for (const KindNames& k : kKinds) {
    // Makes a selector for one optional field through a pointer to member. It yields the field
    // only for sensors of kind k, so each family holds only its own kind, and only those sensors
    // with the field set. Example: a fan with no lower critical threshold appears in osm_fan_rpm
    // but not in osm_fan_lower_critical_rpm.
    const auto ofKind = [&](auto field) {
      return [&k, field](const SensorSnapshot& s) -> std::optional<double> {
        return s.kind == k.kind ? s.*field : std::nullopt;
      };
    };
    families.write(k.reading, std::string(k.what) + " reading of the sensor.", MetricType::kGauge,
                   ofKind(&SensorSnapshot::value));
    families.write(k.upper, "Upper critical threshold of the sensor.", MetricType::kGauge,
                   ofKind(&SensorSnapshot::upperCritical));
    families.write(k.lower, "Lower critical threshold of the sensor.", MetricType::kGauge,
                   ofKind(&SensorSnapshot::lowerCritical));
  }

  // Readings in other units carry their unit as a label.
  bool started = false;
  for (const SensorSnapshot& s : snapshot.sensors) {
    // Readings in other units that have no value are left out, as in the reading families of the
    // three named kinds.
    if (s.kind != SensorKind::kOther || !s.value) continue;
    if (!started) out.family("osm_sensor_value", "Reading of a sensor in another unit (label unit).", MetricType::kGauge);
    started = true;
    const std::string number = std::to_string(s.number);
    out.sample("osm_sensor_value", {{"sensor", s.name}, {"number", number}, {"unit", s.unit}}, *s.value);
  }

  // Written for every sensor, so a sensor that the last poll could not read still appears here, as
  // 0.
  families.write("osm_sensor_reading_available", "1 when the last poll read the sensor.", MetricType::kGauge,
                 [](const SensorSnapshot& s) { return flag(s.value.has_value()); });
  // Every sensor has a status word, so this family lists all of them.
  families.write("osm_sensor_status", "Threshold status bits (or discrete state bits) of the last reading.",
                 MetricType::kGauge, [](const SensorSnapshot& s) { return std::optional<double>(s.statusWord); });

  started = false;
  for (const SensorSnapshot& s : snapshot.sensors) {
    // Only threshold-based sensors get the six per-threshold samples, where bit i of the status
    // word maps to kThresholdBits[i]. Example: status 0x12 sets bits 1 and 4, so lower_critical
    // and upper_critical are 1 and the other four are 0.
    if (!s.thresholdBased) continue;
    if (!started) {
      out.family("osm_sensor_threshold_crossed", "1 while the reading is at or past the named threshold.",
                 MetricType::kGauge);
    }
    started = true;
    const std::string number = std::to_string(s.number);
    for (std::size_t bit = 0; bit < kThresholdBits.size(); ++bit) {
      out.sample("osm_sensor_threshold_crossed", {{"sensor", s.name}, {"number", number}, {"threshold", kThresholdBits[bit]}},
                 (s.statusWord >> bit) & 1u);
    }
  }

  // This family writes its header before the loop. The check stops a header from being written
  // with no samples when there are no sensors.
  if (!snapshot.sensors.empty()) {
    out.family("osm_sensor_alert_action", "1 when the action is chosen for the sensor's critical alerts.", MetricType::kGauge);
    for (const SensorSnapshot& s : snapshot.sensors) {
      const std::string number = std::to_string(s.number);
      // Gives four samples per sensor, one per action, each 0 or 1.
      const std::array<std::pair<std::string_view, bool>, 4> actions = {
          {{"beep", s.beep}, {"mail", s.mail}, {"reboot", s.reboot}, {"power_down", s.powerDown}}};
      for (const auto& [action, set] : actions) {
        out.sample("osm_sensor_alert_action", {{"sensor", s.name}, {"number", number}, {"action", action}}, set ? 1 : 0);
      }
    }
  }
}

}  // namespace

std::string renderMetrics(const EngineSnapshot& snapshot) {
  ExpositionWriter out;
  // The engine-wide families come first and are always written, even when there are no sensors.
  out.family("osm_engine_mode", "Engine mode: 0 monitors nothing, 1 reads a BMC, 2 reads the board's chips.",
             MetricType::kGauge);
  out.sample("osm_engine_mode", snapshot.mode);
  out.family("osm_board_model", "Board model number the hardware reports.", MetricType::kGauge);
  out.sample("osm_board_model", snapshot.boardModel);
  writeSensors(out, snapshot);
  // The mail families appear only when the snapshot carries mail queue figures.
  if (snapshot.mail) {
    out.family("osm_mail_queue_depth", "Alert mails waiting to be sent or retried.", MetricType::kGauge);
    out.sample("osm_mail_queue_depth", snapshot.mail->queued);
    out.family("osm_mail_failed_deliveries_total", "Delivery attempts of queued alert mails that failed.",
               MetricType::kCounter);
    out.sample("osm_mail_failed_deliveries_total", snapshot.mail->failedAttempts);
    out.family("osm_mail_refused_total", "Alert mails refused because the mail queue was full.", MetricType::kCounter);
    out.sample("osm_mail_refused_total", snapshot.mail->refusedForRoom);
  }
  out.family("osm_polls_total", "Polls of every sensor the monitor ran.", MetricType::kCounter);
  out.sample("osm_polls_total", static_cast<double>(snapshot.polls));
  out.family("osm_poll_failures_total", "Polls that ended early with an error.", MetricType::kCounter);
  out.sample("osm_poll_failures_total", static_cast<double>(snapshot.failedPolls));
  out.family("osm_poll_duration_seconds", "How long the last poll took.", MetricType::kGauge);
  out.sample("osm_poll_duration_seconds", snapshot.lastPollSeconds);
  // Absent until a poll that read every sensor has ended, so the family is left out rather than
  // reporting a time of zero.
  if (snapshot.lastSuccessfulPoll) {
    out.family("osm_last_successful_poll_timestamp_seconds", "When the last poll that read every sensor ended.",
               MetricType::kGauge);
    out.sample("osm_last_successful_poll_timestamp_seconds", *snapshot.lastSuccessfulPoll);
  }
  return out.take();
}

}  // namespace osm::engine::metrics
