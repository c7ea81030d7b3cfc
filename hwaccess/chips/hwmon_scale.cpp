/*
 * Packs a kernel reading into one byte and back. The channel byte's low nibble holds the kind and
 * its high nibble a scale code indexing per-kind step tables. hwmonScale turns a code into
 * configuration factors, and chooseHwmonScale picks the finest code that fits a range. Both
 * conversion directions read the same tables, so encoding and decoding agree. 0xFF is kept free
 * for "no reading".
 */
#include "hwmon_scale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace osm::hw {
namespace {

constexpr uint8_t kKindMask = 0x0F;
constexpr int kScaleShift = 4;
constexpr uint8_t kNoReading = 0xFF;

// Temperatures: two's complement raw, step °C and the value of raw 0.
struct TemperatureScale {
  double step;
  double zero;
  // These factors restate step and zero in configuration form. For example, M 5, B 64, offset 1
  // and result code 15 (-1) give (5 × raw + 640) / 10 = 0.5 × raw + 64.
  HwmonScale factors;
};
constexpr std::array<TemperatureScale, 4> kTemperatureScales = {{
    {1.0, 0.0, {1, 0, 0, 0}},        // -128 .. 127
    {0.5, 64.0, {5, 64, 15, 1}},     // 0 .. 127.5
    {0.25, 32.0, {25, 32, 14, 2}},   // 0 .. 63.75
    {0.125, 16.0, {125, 16, 13, 3}}, // 0 .. 31.875
}};

// Voltages: unsigned raw, step in millivolts.
constexpr std::array<int32_t, 16> kVoltageStepsMv = {1, 2, 4, 5, 8, 10, 16, 20, 25, 32, 40, 50, 64, 80, 100, 128};

// Fans: unsigned raw, step in revolutions per second.
constexpr std::array<int32_t, 4> kFanStepsRps = {1, 2, 4, 8};

// The largest raw byte a reading may take: 0xFF is kept for "no reading".
constexpr int kTopUnsigned = 0xFE;

// Halves round away from zero before clamping. NaN or infinity maps to the low end, so a NaN
// voltage encodes as 0.
int32_t roundedWithin(double x, int32_t low, int32_t high) {
  if (!std::isfinite(x)) return low;
  return static_cast<int32_t>(std::clamp<double>(std::round(x), low, high));
}

}  // namespace

std::optional<HwmonChannel> decodeHwmonChannel(uint8_t channel) {
  // Example: channel 0x21 decodes to kind 1 (voltage) with scale code 2, a 4 mV step.
  const auto kind = static_cast<HwmonKind>(channel & kKindMask);
  const auto code = static_cast<uint8_t>(channel >> kScaleShift);
  switch (kind) {
    case HwmonKind::kTemperature:
      if (code >= kTemperatureScales.size()) return std::nullopt;
      break;
    case HwmonKind::kVoltage:
      if (code >= kVoltageStepsMv.size()) return std::nullopt;
      break;
    case HwmonKind::kFan:
      if (code >= kFanStepsRps.size()) return std::nullopt;
      break;
    // Kinds 3 to 15 have no meaning and are rejected.
    default: return std::nullopt;
  }
  return HwmonChannel{kind, code};
}

uint8_t encodeHwmonChannel(HwmonChannel channel) {
  return static_cast<uint8_t>(static_cast<uint8_t>(channel.kind) | (channel.scaleCode << kScaleShift));
}

std::string_view hwmonPrefix(HwmonKind kind) {
  switch (kind) {
    case HwmonKind::kTemperature: return "temp";
    case HwmonKind::kVoltage: return "in";
    case HwmonKind::kFan: return "fan";
  }
  return "";
}

std::string_view hwmonUnit(HwmonKind kind) {
  switch (kind) {
    case HwmonKind::kTemperature: return "C";
    case HwmonKind::kVoltage: return "V";
    case HwmonKind::kFan: return "RPM";
  }
  return "";
}

std::optional<HwmonScale> hwmonScale(HwmonChannel channel) {
  // The encode/decode round trip rejects a code past its kind's table, such as temperature code 4,
  // instead of indexing past the table.
  if (!decodeHwmonChannel(encodeHwmonChannel(channel))) return std::nullopt;
  switch (channel.kind) {
    case HwmonKind::kTemperature: return kTemperatureScales[channel.scaleCode].factors;
    // Example: code 3 gives M 5 with result code 13 (-3), so the value is 5 × raw / 1000 volts.
    case HwmonKind::kVoltage: return HwmonScale{kVoltageStepsMv[channel.scaleCode], 0, 13, 0};
    // Fans carry revolutions per second with no offset; the engine multiplies by 60 to show rpm.
    case HwmonKind::kFan: return HwmonScale{kFanStepsRps[channel.scaleCode], 0, 0, 0};
  }
  return std::nullopt;
}

uint8_t chooseHwmonScale(HwmonKind kind, double lowest, double highest) {
  switch (kind) {
    case HwmonKind::kTemperature:
      // Tries the finest step first, from code 3 down to 0. The range tested is zero − 128 steps
      // to zero + 126 steps, so code 3 holds 0 to 31.75 °C and code 1 holds 0 to 127 °C.
      for (std::size_t code = kTemperatureScales.size(); code-- > 0;) {
        const TemperatureScale& s = kTemperatureScales[code];
        if (lowest >= s.zero - 128 * s.step && highest <= s.zero + 126 * s.step) return static_cast<uint8_t>(code);
      }
      return 0;
    case HwmonKind::kVoltage:
      for (std::size_t code = 0; code < kVoltageStepsMv.size(); ++code) {
        // Takes the smallest step whose 254 steps reach highest; lowest is ignored because the
        // byte is unsigned. Example: for 12.5 V, 254 × 40 = 10160 is too small but 254 × 50 =
        // 12700 is enough, so the result is code 11.
        if (highest * 1000.0 <= kTopUnsigned * kVoltageStepsMv[code]) return static_cast<uint8_t>(code);
      }
      return static_cast<uint8_t>(kVoltageStepsMv.size() - 1);
    case HwmonKind::kFan:
      for (std::size_t code = 0; code < kFanStepsRps.size(); ++code) {
        // Example: 20,000 rpm is 333.3 rps. 254 × 1 is too small and 254 × 2 = 508 holds it, so
        // the result is code 1 (120 rpm steps).
        if (highest / 60.0 <= kTopUnsigned * kFanStepsRps[code]) return static_cast<uint8_t>(code);
      }
      return static_cast<uint8_t>(kFanStepsRps.size() - 1);
  }
  return 0;
}

uint8_t hwmonValueToRaw(HwmonChannel channel, double value) {
  switch (channel.kind) {
    case HwmonKind::kTemperature: {
      // The modulo keeps any code inside the table.
      const TemperatureScale& s = kTemperatureScales[channel.scaleCode % kTemperatureScales.size()];
      int32_t raw = roundedWithin((value - s.zero) / s.step, -128, 127);
      // Raw -1 would be 0xFF, so it moves to the side the value lies on. At scale 0, -0.7 °C
      // becomes 0 and -1.2 °C becomes -2.
      if (raw == -1) raw = value < s.zero - s.step ? -2 : 0;
      return static_cast<uint8_t>(static_cast<int8_t>(raw));
    }
    case HwmonKind::kVoltage:
      // Example: 3.3 V at a 20 mV step gives 3300 / 20 = 165. At a 5 mV step it would be 660,
      // clamped to 254.
      return static_cast<uint8_t>(
          roundedWithin(value * 1000.0 / kVoltageStepsMv[channel.scaleCode % kVoltageStepsMv.size()], 0, kTopUnsigned));
    case HwmonKind::kFan:
      // Example: 3000 rpm at code 0 is 50 rps, giving raw 50.
      return static_cast<uint8_t>(
          roundedWithin(value / 60.0 / kFanStepsRps[channel.scaleCode % kFanStepsRps.size()], 0, kTopUnsigned));
  }
  return kNoReading;
}

double hwmonRawToValue(HwmonChannel channel, uint8_t raw) {
  switch (channel.kind) {
    case HwmonKind::kTemperature: {
      const TemperatureScale& s = kTemperatureScales[channel.scaleCode % kTemperatureScales.size()];
      // Reads the byte as two's complement, so 0xFE at code 1 gives 64 + 0.5 × -2 = 63 °C.
      return s.zero + s.step * static_cast<int8_t>(raw);
    }
    case HwmonKind::kVoltage: return raw * kVoltageStepsMv[channel.scaleCode % kVoltageStepsMv.size()] / 1000.0;
    case HwmonKind::kFan: return raw * 60.0 * kFanStepsRps[channel.scaleCode % kFanStepsRps.size()];
  }
  return 0;
}

}  // namespace osm::hw
