// `mkmbconf --host`: the running machine's board configuration, made from the
// kernel's hardware monitors as libsensors sees them. Every sensor is bound to
// its chip by the chip's libsensors name ("nct6775-isa-0290", stable across
// reboots, unlike hwmonN) and to its input by the hwmon channel number; its
// name comes from its label, and its limits are the chip's own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_config.h"
#include "hwmon_scale.h"
#include "sensor_table.h"
#include "sensors_session.h"

namespace osm::mkmbconf {

// Glob patterns (fnmatch, ignoring case) matched against "CHIP/INPUT"
// ("coretemp-isa-0000/temp2") and against the sensor's label. A sensor is
// taken when no include rule is given or one matches, and no exclude rule
// matches. Fans standing still are left out unless an include rule names them.
struct HostRules {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
};

// One input of the machine as found.
struct HostInput {
  std::string chip;   // libsensors name
  std::string chipPrefix;
  hw::HwmonKind kind = hw::HwmonKind::kTemperature;
  uint8_t number = 0;  // hwmon channel number
  std::string label;
  std::optional<double> value;
  std::optional<double> upper;  // the chip's critical (else maximum) limit
  std::optional<double> lower;  // the chip's lower critical (else minimum) limit
  std::optional<double> maximum;  // fans: fanN_max
  uint8_t pwm = 0;  // fans: N of a pwmN file beside fanN, else 0

  std::string key() const { return chip + "/" + std::string(hw::hwmonPrefix(kind)) + std::to_string(number); }
};

// Every temperature, voltage and fan input libsensors reports, by chip name,
// then temperatures, voltages and fans, each by channel number.
std::vector<HostInput> discoverHostInputs(hw::SensorsSession& session);

// The inputs the rules take, in order, with why others were left out.
std::vector<HostInput> selectHostInputs(const std::vector<HostInput>& inputs, const HostRules& rules,
                                        std::vector<std::string>& notes);

// Sensor names of at most 16 characters: the label when it is unique, else
// the chip's name before it; clashes left after cutting get a number.
std::vector<std::string> hostSensorNames(const std::vector<HostInput>& inputs);

struct HostBoard {
  std::unique_ptr<hw::BoardConfig> board;
  hw::SensorTable sensors;
};

// The board (model HOST, one HWMON chip per chip used, at most 8, and the
// kernel's watchdog "LINUX" when one can be disarmed) and its sensor table (at
// most 64), with positions left empty: no hotspots.
HostBoard buildHostBoard(const std::vector<HostInput>& inputs, std::vector<std::string>& notes);

}  // namespace osm::mkmbconf
