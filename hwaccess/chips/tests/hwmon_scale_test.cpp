// The reading byte of a kernel hardware-monitor value: the scale chosen for a
// range, the factors the configuration gets, and the byte the engine would
// take for "no reading" never produced.
#include <gtest/gtest.h>

#include <vector>

#include "hwmon_scale.h"
#include "linear_conversion.h"

namespace osm::hw {
namespace {

TEST(HwmonScale, TheFinestScaleThatHoldsTheRange) {
  struct Case {
    HwmonKind kind;
    double lowest, highest;
    uint8_t code;
  };
  const std::vector<Case> cases = {
      {HwmonKind::kTemperature, 0, 30, 3},      // 0.125 °C up to 31.75
      {HwmonKind::kTemperature, 0, 45, 2},      // 0.25 °C
      {HwmonKind::kTemperature, 0, 100, 1},     // 0.5 °C
      {HwmonKind::kTemperature, -40, 100, 0},   // below zero: 1 °C
      {HwmonKind::kTemperature, 0, 130, 0},
      {HwmonKind::kVoltage, 0, 0.2, 0},         // 1 mV
      {HwmonKind::kVoltage, 0, 1.5, 4},         // 8 mV
      {HwmonKind::kVoltage, 0, 14, 12},         // 64 mV
      {HwmonKind::kVoltage, 0, 99, 15},         // beyond every scale: the coarsest
      {HwmonKind::kFan, 0, 6000, 0},            // 60 rpm
      {HwmonKind::kFan, 0, 25000, 1},           // 120 rpm: a 20,000 rpm fan fits
      {HwmonKind::kFan, 0, 200000, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseHwmonScale(c.kind, c.lowest, c.highest), c.code) << int(c.kind) << " " << c.highest;
  }
}

TEST(HwmonScale, FactorsAgreeWithTheByteEncoding) {
  // The configuration's linear conversion of every byte gives the value the chip meant.
  for (const HwmonKind kind : {HwmonKind::kTemperature, HwmonKind::kVoltage, HwmonKind::kFan}) {
    for (uint8_t code = 0; code < 16; ++code) {
      const HwmonChannel channel{kind, code};
      const auto scale = hwmonScale(channel);
      if (!scale) continue;
      ASSERT_EQ(decodeHwmonChannel(encodeHwmonChannel(channel))->scaleCode, code);
      for (int raw = 0; raw < 256; ++raw) {
        const int32_t x = kind == HwmonKind::kTemperature ? static_cast<int8_t>(raw) : raw;
        const double perSecondOrUnit = linearValue(x, scale->m, scale->b, scale->resultExponent, scale->offsetExponent);
        const double value = kind == HwmonKind::kFan ? perSecondOrUnit * 60 : perSecondOrUnit;
        EXPECT_NEAR(value, hwmonRawToValue(channel, static_cast<uint8_t>(raw)), 1e-9) << int(kind) << "/" << int(code);
      }
    }
  }
}

TEST(HwmonScale, NoValueEncodesAsTheNoReadingByte) {
  const HwmonChannel halfDegree{HwmonKind::kTemperature, 1};  // raw -1 would be 63.5 °C
  EXPECT_EQ(hwmonValueToRaw(halfDegree, 63.5), 0x00);        // 64 °C, the step above
  EXPECT_EQ(hwmonValueToRaw(halfDegree, 63.6), 0x00);
  EXPECT_EQ(hwmonValueToRaw(halfDegree, 63.4), 0xFE);        // nearer 63 °C: the step below
  EXPECT_EQ(hwmonValueToRaw(halfDegree, 80), 32);
  EXPECT_EQ(hwmonValueToRaw(halfDegree, 500), 0x7F);         // held at the top
  EXPECT_EQ(hwmonValueToRaw(halfDegree, -5), 0x80);          // and at the bottom
  const HwmonChannel volts{HwmonKind::kVoltage, 4};
  EXPECT_EQ(hwmonValueToRaw(volts, 1.2), 150);
  EXPECT_EQ(hwmonValueToRaw(volts, 99), 0xFE);               // the top is 254, not 255
  EXPECT_EQ(hwmonValueToRaw(volts, -1), 0);
  const HwmonChannel fan{HwmonKind::kFan, 1};
  EXPECT_EQ(hwmonValueToRaw(fan, 20100), 168);               // 20,160 rpm
  EXPECT_FALSE(decodeHwmonChannel(0x03));                    // no such kind
  EXPECT_FALSE(decodeHwmonChannel(0x42));                    // no fan scale 4
}

}  // namespace
}  // namespace osm::hw
