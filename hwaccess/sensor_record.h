// One sensor of the board: where it is read, how its raw value converts, its
// limits, hotspot and alert flags, and its record in IPMI full sensor form.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace osm::hw {

struct SensorRecord {
  // IPMI full sensor record; empty until synthesized or handed in by addSdrEntry.
  std::vector<uint8_t> record;
  std::string name;
  std::string chipId;
  uint8_t number = 0;
  uint8_t channel = 0;
  uint8_t reg = 0;
  std::string unit;  // "V", "C", "RPM" or any other text; compared ignoring case
  int32_t m = 0;
  int32_t b = 0;
  int32_t resultExponent = 0;  // 4-bit two's-complement power-of-ten codes
  int32_t offsetExponent = 0;
  uint8_t upperRaw = 0;
  uint8_t lowerRaw = 0;
  std::array<int32_t, 4> position{};  // left, top, width, height on the board picture
  uint8_t pwmRegister = 0;
  uint8_t alertFlags = 0;  // bits 0..3: beep, mail, reboot, power down

  bool isFan() const;
  bool isTemperature() const;
  bool isVoltage() const;
};

}  // namespace osm::hw
