/*
 * Turns the kernel's hardware monitors, as seen through libsensors, into a board configuration.
 * discoverHostInputs reads every temperature, voltage and fan input with its reading, limits and
 * fan extras, sorted into a stable order. selectHostInputs filters them by rules and by
 * readability, recording why inputs were left out. buildHostBoard then names the kept inputs with
 * hostSensorNames, whose result is index-aligned with the inputs. It adds one HWMON chip per
 * distinct chip and one sensor record per input, each with a scale chosen from the range the input
 * can reach. Limits on chips and sensors are reported as notes rather than errors.
 */
#include "host_board.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "host_board_number.h"
#include "hwmon_chip.h"
#include "linux_watchdog.h"
#include "sensor_sdr.h"
#include "smb_device.h"

namespace osm::mkmbconf {
namespace {

using hw::HwmonKind;

constexpr std::size_t kMaxName = 16;
constexpr uint8_t kMailAlert = 0x02;  // the alert flag bits: beep 1, mail 2, reboot 4, power down 8

// Links one monitor kind to its libsensors feature type, its reading subfeature and the ordered
// candidates for each limit.
struct KindTypes {
  HwmonKind kind;
  sensors_feature_type feature;
  sensors_subfeature_type input;
  std::vector<sensors_subfeature_type> upper;  // first found wins
  std::vector<sensors_subfeature_type> lower;
};

// Built once on first use. Fans have no upper candidates, so their upper limit always stays empty.
const std::vector<KindTypes>& kindTypes() {
  static const std::vector<KindTypes> kinds = {
      {HwmonKind::kTemperature, SENSORS_FEATURE_TEMP, SENSORS_SUBFEATURE_TEMP_INPUT,
       {SENSORS_SUBFEATURE_TEMP_CRIT, SENSORS_SUBFEATURE_TEMP_MAX},
       {SENSORS_SUBFEATURE_TEMP_LCRIT, SENSORS_SUBFEATURE_TEMP_MIN}},
      {HwmonKind::kVoltage, SENSORS_FEATURE_IN, SENSORS_SUBFEATURE_IN_INPUT,
       {SENSORS_SUBFEATURE_IN_CRIT, SENSORS_SUBFEATURE_IN_MAX},
       {SENSORS_SUBFEATURE_IN_LCRIT, SENSORS_SUBFEATURE_IN_MIN}},
      {HwmonKind::kFan, SENSORS_FEATURE_FAN, SENSORS_SUBFEATURE_FAN_INPUT, {}, {SENSORS_SUBFEATURE_FAN_MIN}},
  };
  return kinds;
}

std::optional<double> valueOf(const sensors_chip_name* chip, const sensors_feature* feature,
                              sensors_subfeature_type type) {
  const sensors_subfeature* sub = sensors_get_subfeature(chip, feature, type);
  double value = 0;
  // A missing or unreadable subfeature, or a failed read, gives nullopt, which is distinct from a
  // real reading of 0.
  if (sub == nullptr || (sub->flags & SENSORS_MODE_R) == 0 || sensors_get_value(chip, sub->number, &value) != 0) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> firstOf(const sensors_chip_name* chip, const sensors_feature* feature,
                              const std::vector<sensors_subfeature_type>& types) {
  for (const auto type : types) {
    if (auto value = valueOf(chip, feature, type)) return value;
  }
  return std::nullopt;
}

// The channel number of "temp12".
std::optional<uint8_t> channelNumber(std::string_view featureName, std::string_view prefix) {
  // With prefix "temp": "temp12" gives 12, while "temp", "temp1x", "temp1234" and "temp300" all
  // give nullopt.
  if (!featureName.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = featureName.substr(prefix.size());
  // Three digits at most keep stoi far from overflow.
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const int number = std::stoi(std::string(digits));
  if (number > 255) return std::nullopt;
  return static_cast<uint8_t>(number);
}

bool matchesAny(const std::vector<std::string>& patterns, const HostInput& input) {
  for (const std::string& pattern : patterns) {
    // A pattern matches on either the CHIP/INPUT key or the label, ignoring case.
    if (::fnmatch(pattern.c_str(), input.key().c_str(), FNM_CASEFOLD) == 0 ||
        ::fnmatch(pattern.c_str(), input.label.c_str(), FNM_CASEFOLD) == 0) {
      return true;
    }
  }
  return false;
}

// For example, "CPU Core Voltage" cut to 15 gives "CPU Core Voltag", and trailing spaces left by a
// cut are removed.
std::string cut(std::string text, std::size_t length) {
  if (text.size() > length) text.resize(length);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::vector<HostInput> discoverHostInputs(hw::SensorsSession& session) {
  std::vector<HostInput> found;
  for (const sensors_chip_name* chip : session.chips()) {
    int next = 0;
    // sensors_get_features advances next itself and returns null after the last feature.
    while (const sensors_feature* feature = sensors_get_features(chip, &next)) {
      const auto kind = std::find_if(kindTypes().begin(), kindTypes().end(),
                                     [&](const KindTypes& k) { return k.feature == feature->type; });
      if (kind == kindTypes().end()) continue;
      const auto number = channelNumber(feature->name, hw::hwmonPrefix(kind->kind));
      if (!number) continue;
      HostInput input;
      input.chip = hw::SensorsSession::chipName(*chip);
      // A chip without a prefix uses its full name in clash-resolved names.
      input.chipPrefix = chip->prefix != nullptr ? chip->prefix : input.chip;
      input.kind = kind->kind;
      input.number = *number;
      // libsensors returns a malloc'd label, so it is freed after copying.
      if (char* label = sensors_get_label(chip, feature)) {
        input.label = label;
        std::free(label);
      }
      if (input.label.empty()) input.label = feature->name;
      input.value = valueOf(chip, feature, kind->input);
      input.upper = firstOf(chip, feature, kind->upper);
      input.lower = firstOf(chip, feature, kind->lower);
      if (kind->kind == HwmonKind::kFan) {
        input.maximum = valueOf(chip, feature, SENSORS_SUBFEATURE_FAN_MAX);
        // pwm stays 0 unless the chip's directory is known and holds a readable pwmN for the same
        // N.
        const std::string pwm = std::string(chip->path ? chip->path : "") + "/pwm" + std::to_string(*number);
        if (chip->path != nullptr && ::access(pwm.c_str(), R_OK) == 0) input.pwm = *number;
      }
      found.push_back(std::move(input));
    }
  }
  // The kernel lists its monitors in no fixed order: sorted, the sensor
  // numbers come out the same at every run on the same machine.
  std::stable_sort(found.begin(), found.end(), [](const HostInput& a, const HostInput& b) {
    // Equal keys keep their discovery order because the sort is stable.
    return std::tie(a.chip, a.kind, a.number) < std::tie(b.chip, b.kind, b.number);
  });
  return found;
}

std::vector<HostInput> selectHostInputs(const std::vector<HostInput>& inputs, const HostRules& rules,
                                        std::vector<std::string>& notes) {
  std::vector<HostInput> taken;
  for (const HostInput& input : inputs) {
    const bool included = matchesAny(rules.include, input);
    // With no include rules every input passes this step; otherwise it must match one.
    if (!rules.include.empty() && !included) continue;
    // Exclude wins over include.
    if (matchesAny(rules.exclude, input)) continue;
    if (!input.value) {
      notes.push_back(input.key() + " (" + input.label + ") gives no reading: left out");
      continue;
    }
    // Only fans reading exactly 0 are dropped, and only when no include rule named them.
    if (input.kind == HwmonKind::kFan && *input.value == 0 && !included) {
      notes.push_back(input.key() + " (" + input.label + ") stands still: left out (an include rule takes it)");
      continue;
    }
    taken.push_back(input);
  }
  return taken;
}

std::vector<std::string> hostSensorNames(const std::vector<HostInput>& inputs) {
  std::map<std::string, int> labelUses;
  for (const HostInput& input : inputs) ++labelUses[input.label];
  std::vector<std::string> names;
  std::set<std::string> used;
  for (const HostInput& input : inputs) {
    // Labels used once stay as they are. A label such as "temp1" found on chips with prefixes
    // "acpitz" and "nct6775" becomes "acpitz temp1" and "nct6775 temp1".
    std::string name = labelUses[input.label] == 1 ? cut(input.label, kMaxName)
                                                   : cut(input.chipPrefix + " " + input.label, kMaxName);
    if (used.contains(name)) {
      // Still the same after cutting: number the later ones.
      for (int n = 2;; ++n) {
        const std::string suffix = "~" + std::to_string(n);
        const std::string candidate = cut(name, kMaxName - suffix.size()) + suffix;
        if (!used.contains(candidate)) {
          name = candidate;
          break;
        }
      }
    }
    used.insert(name);
    names.push_back(name);
  }
  return names;
}

HostBoard buildHostBoard(const std::vector<HostInput>& inputs, std::vector<std::string>& notes) {
  // Static, so the address the chips and the watchdog selector keep stays valid after this
  // function returns.
  static hw::SmbDevice closedDevice;  // the HWMON chip never uses it
  HostBoard host;
  host.board = std::make_unique<hw::BoardConfig>();
  // The host board always gets the fixed host model and no south bridge.
  host.board->model = kHostBoardModel;
  host.board->southBridge = "";
  // The kernel's watchdog, when one can be armed and disarmed again.
  if (hw::LinuxWatchdog(hw::linuxWatchdogDevice()).Get() == 1) {
    host.board->selectWatchdog(hw::kLinuxWatchdogName,
                               [](std::string_view name) { return hw::selectWatchdog(name, closedDevice); });
  }
  std::set<std::string> chips;
  std::set<std::string> refused;
  const std::vector<std::string> names = hostSensorNames(inputs);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const HostInput& input = inputs[i];
    if (!chips.contains(input.chip)) {
      // Once a chip is refused, all its later inputs are skipped too; the insert result ensures
      // the note is added only once per chip.
      if (refused.contains(input.chip) || chips.size() == hw::BoardConfig::kMaxChips) {
        if (refused.insert(input.chip).second) notes.push_back("chip " + input.chip + " left out: a board holds 8 chips");
        continue;
      }
      auto chip = std::make_unique<hw::HwmonChip>(closedDevice);
      chip->setId(input.chip);
      host.board->appendChip(std::move(chip));
      chips.insert(input.chip);
    }
    // Reaching the sensor limit drops this input with a note, but the loop continues so each
    // remaining input gets its own note.
    if (host.sensors.count() == hw::SensorTable::kMaxSensors) {
      notes.push_back(input.key() + " left out: a board holds 64 sensors");
      continue;
    }
    // The range covers the reading and both limits, with absent ones taken as 0. Temperature 45
    // with upper 100 gives 0..100. Voltage 1.2 without limits gives 0..1.5. A fan at 1200 with
    // minimum 300 and no maximum gives 0..6000.
    double lowest = std::min(input.value.value_or(0), input.lower.value_or(0));
    double highest = std::max(input.value.value_or(0), input.upper.value_or(0));
    if (input.kind == HwmonKind::kTemperature) {
      lowest = std::min(lowest, 0.0);
      // Room to rise above today's reading; without a limit of its own a sensor
      // must read up to 100 °C before its byte saturates.
      highest = std::max({highest, input.value.value_or(0) + 20, input.upper ? 0.0 : 100.0});
    } else if (input.kind == HwmonKind::kVoltage) {
      highest = std::max(highest, input.value.value_or(0) * 1.25);
    } else {
      highest = std::max({highest, input.maximum.value_or(0), input.value.value_or(0) * 1.25, 6000.0});
    }
    const hw::HwmonChannel channel{input.kind, hw::chooseHwmonScale(input.kind, lowest, highest)};
    const hw::HwmonScale scale = *hw::hwmonScale(channel);
    hw::SensorRecord sensor;
    sensor.name = names[i];
    sensor.chipId = input.chip;
    // Numbers run 1, 2, 3 in the order sensors are appended, so skipped inputs leave no gaps.
    sensor.number = static_cast<uint8_t>(host.sensors.count() + 1);
    sensor.channel = hw::encodeHwmonChannel(channel);
    sensor.reg = input.number;
    sensor.unit = std::string(hw::hwmonUnit(input.kind));
    sensor.m = scale.m;
    sensor.b = scale.b;
    sensor.resultExponent = scale.resultExponent;
    sensor.offsetExponent = scale.offsetExponent;
    // Absent limits: an unsigned zero limit is none; a temperature's lowest step.
    const bool isTemperature = input.kind == HwmonKind::kTemperature;
    sensor.upperRaw = input.upper ? hw::hwmonValueToRaw(channel, *input.upper) : (isTemperature ? 0x7F : 0);
    sensor.lowerRaw = input.lower ? hw::hwmonValueToRaw(channel, *input.lower) : (isTemperature ? 0x80 : 0);
    if (input.kind == HwmonKind::kFan) sensor.upperRaw = 0xFF;  // the configuration gives fans no upper limit
    sensor.pwmRegister = input.pwm;
    // Each host sensor gets only the mail alert; beep, reboot and power down stay off.
    sensor.alertFlags = kMailAlert;
    // Called once every field above has been set, before the record is added to the table.
    hw::synthesizeRecord(sensor);
    host.sensors.append(std::move(sensor));
  }
  return host;
}

}  // namespace osm::mkmbconf
