// How a kernel hardware-monitor reading travels in one reading byte. The
// sensor's channel byte names its kind (low nibble) and one of a few fixed
// scales (high nibble); its register byte is the hwmon channel number (2 for
// temp2_input). The scale gives the linear factors written to the board
// configuration, so the engine's conversion of the byte and the chip's
// encoding of the kernel value always agree.
//
// One byte cannot carry every range at every resolution: the board generator
// picks, per sensor, the finest scale whose range still holds the sensor's
// limits and present reading (0.125 °C steps up to 31.875 °C, 0.5 °C steps up
// to 127.5 °C; 60 rpm steps up to 15,240 rpm, 120 rpm steps up to 30,480 rpm).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace osm::hw {

enum class HwmonKind : uint8_t { kTemperature = 0, kVoltage = 1, kFan = 2 };

// The linear conversion value = (M × raw + B × 10^offsetExp) × 10^resultExp,
// raw two's complement for temperatures and unsigned otherwise; fans in
// revolutions per second (the engine shows them per minute). Exponents are
// the configuration's 4-bit two's-complement codes (13 stands for -3).
struct HwmonScale {
  int32_t m = 1;
  int32_t b = 0;
  int32_t resultExponent = 0;
  int32_t offsetExponent = 0;
};

struct HwmonChannel {
  HwmonKind kind = HwmonKind::kTemperature;
  uint8_t scaleCode = 0;
};

// The channel byte's meaning; nothing for a kind or scale this chip does not know.
std::optional<HwmonChannel> decodeHwmonChannel(uint8_t channel);
uint8_t encodeHwmonChannel(HwmonChannel channel);

// The file-name prefix of a kind ("temp", "in", "fan") and the unit the board
// configuration uses for it ("C", "V", "RPM").
std::string_view hwmonPrefix(HwmonKind kind);
std::string_view hwmonUnit(HwmonKind kind);

std::optional<HwmonScale> hwmonScale(HwmonChannel channel);
// The finest scale that holds every value from `lowest` to `highest` (in °C,
// volts or rpm); the coarsest when none does.
uint8_t chooseHwmonScale(HwmonKind kind, double lowest, double highest);

// The reading byte of a value, rounded to the nearest step (halves away from zero) and held within the
// scale's range. 0xFF means "no reading" to the engine, so a value that would
// encode as 0xFF takes the neighbouring step.
uint8_t hwmonValueToRaw(HwmonChannel channel, double value);
double hwmonRawToValue(HwmonChannel channel, uint8_t raw);

}  // namespace osm::hw
