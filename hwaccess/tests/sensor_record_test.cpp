// Sensor records in IPMI form, and what readings and limits mean.
#include <gtest/gtest.h>

#include <vector>

#include "full_sensor_record.h"
#include "sensor_readings.h"
#include "sensor_sdr.h"

namespace osm::hw {
namespace {

// Sets name, unit, number and m = 1, then builds the IPMI bytes from them. Tests that change
// fields afterwards call synthesizeRecord again to refresh the bytes.
SensorRecord makeSensor(const std::string& unit, uint8_t number = 1, const std::string& name = "Sensor") {
  SensorRecord sensor;
  sensor.name = name;
  sensor.unit = unit;
  sensor.number = number;
  sensor.m = 1;
  synthesizeRecord(sensor);
  return sensor;
}

TEST(FullSensorRecord, RecordIdsOfSensorNumbers) {
  struct Case {
    uint8_t number;
    uint8_t low;
    uint8_t high;
  };
  // The cases fit the number's low hex digit moving to the top of the low byte and its high digit
  // staying in the high byte: 0x35 gives 0x50 and 0x30.
  for (const Case c : {Case{1, 0x10, 0x00}, Case{16, 0x00, 0x10}, Case{0x35, 0x50, 0x30}}) {
    const auto sensor = makeSensor("V", c.number);
    EXPECT_EQ(sensor.record[sdr::kRecordIdLow], c.low) << int(c.number);
    EXPECT_EQ(sensor.record[sdr::kRecordIdHigh], c.high) << int(c.number);
  }
}

TEST(FullSensorRecord, SynthesizedBytesByUnit) {
  struct Case {
    const char* unit;
    uint8_t type, units1, base;
  };
  for (const Case c : {Case{"RPM", 0x04, 0x18, 0x2A}, Case{"c", 0x01, 0x80, 0x01}, Case{"V", 0x02, 0x00, 0x04},
                       Case{"%", 0x00, 0x00, 0x00}}) {
    auto sensor = makeSensor(c.unit, 9);
    // -496 as a ten-bit two's complement is 528 = 0x210. The low byte 0x10 goes to kMLow and the
    // top two bits, 10, go to bits 7 and 6 of the next byte, giving 0x80.
    sensor.m = -496;
    // 300 = 0x12C gives 0x2C in the low byte and bits 01 at the top of the next byte, giving 0x40.
    sensor.b = 300;
    sensor.resultExponent = 13;
    // The result exponent fills the upper four bits and the offset exponent the lower four, so 13
    // and 2 give 0xD2.
    sensor.offsetExponent = 2;
    sensor.upperRaw = 0x50;
    sensor.lowerRaw = 0x05;
    synthesizeRecord(sensor);
    const auto& r = sensor.record;
    // 48 fixed bytes plus the six characters of "Sensor". The length byte counts 49, five less
    // than the size.
    ASSERT_EQ(r.size(), 48u + 6u);
    EXPECT_EQ(r[sdr::kSensorType], c.type) << c.unit;
    EXPECT_EQ(r[sdr::kSensorUnits1], c.units1) << c.unit;
    EXPECT_EQ(r[sdr::kBaseUnit], c.base) << c.unit;
    EXPECT_EQ(r[sdr::kRecordLength], 49);
    EXPECT_EQ(r[sdr::kMLow], 0x10);
    EXPECT_EQ(r[sdr::kMHighTolerance], 0x80);
    EXPECT_EQ(r[sdr::kBLow], 0x2C);
    EXPECT_EQ(r[sdr::kBHighAccuracy], 0x40);
    EXPECT_EQ(r[sdr::kExponents], 0xD2);
    EXPECT_EQ(r[sdr::kUpperCritical], 0x50);
    EXPECT_EQ(r[sdr::kLowerCritical], 0x05);
    // The top two bits are set and the low bits give the ID length, 6.
    EXPECT_EQ(r[sdr::kFullIdTypeLength], 0xC6);
  }
}

TEST(FullSensorRecord, LongNameIsCutToSixteenCharacters) {
  const auto sensor = makeSensor("V", 1, "ABCDEFGHIJKLMNOPQRSTUVW");
  ASSERT_EQ(sensor.record.size(), 64u);
  // 0xD0 = 0xC0 | 16.
  EXPECT_EQ(sensor.record[sdr::kFullIdTypeLength], 0xD0);
  EXPECT_EQ(std::string(sensor.record.begin() + 48, sensor.record.end()), "ABCDEFGHIJKLMNOP");
}

TEST(FullSensorRecord, DecodesTenBitFactorsAndRefusesWrongShapes) {
  auto bytes = makeSensor("V", 3, "Name").record;
  bytes[sdr::kMLow] = 0x10;
  bytes[sdr::kMHighTolerance] = 0x80;
  EXPECT_EQ(decodeFullSensorRecord(bytes)->m, -496);
  bytes[sdr::kMLow] = 0x9C;
  bytes[sdr::kMHighTolerance] = 0x00;
  // With no high bits, 0x9C is plain 156.
  EXPECT_EQ(decodeFullSensorRecord(bytes)->m, 156);

  std::vector<uint8_t> fifteen(63, 0);
  fifteen[sdr::kRecordLength] = 58;  // 58 + 5 = 15 + 48 = 63
  // 0xCF carries the ID length 15.
  fifteen[sdr::kFullIdTypeLength] = 0xCF;
  EXPECT_TRUE(decodeFullSensorRecord(fifteen));

  auto wrongLength = bytes;
  wrongLength[sdr::kRecordLength] += 1;
  EXPECT_FALSE(decodeFullSensorRecord(wrongLength));
  auto wrongId = bytes;
  wrongId[sdr::kFullIdTypeLength] += 1;
  EXPECT_FALSE(decodeFullSensorRecord(wrongId));
  EXPECT_FALSE(decodeFullSensorRecord(std::span(bytes).first(40)));
  EXPECT_FALSE(decodeFullSensorRecord({}));
  // A 31-character ID gives 79 bytes: more than the 64-byte buffers callers read into.
  std::vector<uint8_t> oversized(79, 0);
  oversized[sdr::kRecordLength] = 74;
  oversized[sdr::kFullIdTypeLength] = 0xDF;
  EXPECT_FALSE(decodeFullSensorRecord(oversized));
}

TEST(FullSensorRecord, ApplyingTakesNumberFactorsLimitsAndNameButKeepsTheRest) {
  auto sensor = makeSensor("C", 4, "Old");
  sensor.chipId = "HWM1";
  sensor.alertFlags = 3;
  sensor.position = {1, 2, 3, 4};
  // The name is cut at the embedded NUL, as the check below shows.
  auto bytes = makeSensor("V", 9, std::string("New\0Tail", 8)).record;
  bytes[sdr::kUpperCritical] = 0x55;
  bytes[sdr::kExponents] = 0xD1;
  applyRecord(sensor, bytes);
  EXPECT_EQ(sensor.name, "New");
  EXPECT_EQ(sensor.number, 9);
  EXPECT_EQ(sensor.upperRaw, 0x55);
  // 0xD1 splits into result exponent 13 and offset exponent 1.
  EXPECT_EQ(sensor.resultExponent, 13);
  EXPECT_EQ(sensor.offsetExponent, 1);
  EXPECT_EQ(sensor.unit, "C");
  EXPECT_EQ(sensor.chipId, "HWM1");
  EXPECT_EQ(sensor.alertFlags, 3);
  // The sensor's bytes become exactly the record applied.
  EXPECT_EQ(sensor.record, bytes);
}

TEST(SensorReadings, ThresholdBitsByAnalogFormat) {
  struct Case {
    const char* unit;
    uint8_t upper, lower, raw, bits;
  };
  // An unsigned unit compares the raw bytes directly; the signed one ("C" here) compares them as
  // two's complement. A raw value equal to a limit sets no bit, and zero limits are skipped only
  // for the unsigned format.
  const Case cases[] = {
      {"V", 0xC0, 0x40, 0xC1, reading::kAtOrAboveUpperCritical},
      {"V", 0xC0, 0x40, 0xC0, 0},  // equal to a limit: no bit
      {"V", 0xC0, 0x40, 0x3F, reading::kAtOrBelowLowerCritical},
      {"V", 0x00, 0x00, 0xFF, 0},  // zero limits of an unsigned sensor are not limits
      {"V", 0x00, 0x40, 0x00, reading::kAtOrBelowLowerCritical},
      {"C", 0x50, 0xFB, 0xFA, reading::kAtOrBelowLowerCritical},  // -6 below -5
      {"C", 0x50, 0xFB, 0xFB, 0},
      {"C", 0x50, 0xFB, 0x51, reading::kAtOrAboveUpperCritical},
      {"C", 0x00, 0x00, 0x80, reading::kAtOrBelowLowerCritical},  // -128 below 0: no zero test
  };
  for (const Case& c : cases) {
    auto sensor = makeSensor(c.unit);
    sensor.upperRaw = c.upper;
    sensor.lowerRaw = c.lower;
    const auto bytes = readingBytes(sensor, c.raw);
    EXPECT_EQ(bytes, (std::array<uint8_t, 4>{c.raw, 0x80, c.bits, 0}))
        << c.unit << " raw " << int(c.raw) << " limits " << int(c.upper) << "/" << int(c.lower);
  }
}

TEST(SensorReadings, OnesComplementAndNoReadingFormatsFromAnAppliedRecord) {
  auto sensor = makeSensor("V");
  sensor.record[sdr::kSensorUnits1] = 0x40;  // one's complement: 0xFE is -1
  sensor.upperRaw = 0x05;
  sensor.lowerRaw = 0xFE;
  // Read as one's complement, 0xFD is -2, below the lower limit of -1.
  EXPECT_EQ(readingBytes(sensor, 0xFD)[reading::kThresholdStatus], reading::kAtOrBelowLowerCritical);
  // With both top bits set the format means no analog reading, so no threshold bit is reported.
  sensor.record[sdr::kSensorUnits1] = 0xC0;
  EXPECT_EQ(readingBytes(sensor, 0xFD)[reading::kThresholdStatus], 0);
}

TEST(SensorReadings, LimitsInTheSensorsUnit) {
  auto fan = makeSensor("RPM");
  fan.upperRaw = 255;
  fan.lowerRaw = 30;
  // Both limits are 60 times their raw values here: 255 gives 15300 and 30 gives 1800.
  EXPECT_DOUBLE_EQ(limitsOf(fan).upper, 15300);
  EXPECT_DOUBLE_EQ(limitsOf(fan).lower, 1800);

  auto temp = makeSensor("C");
  temp.upperRaw = 0x50;
  temp.lowerRaw = 0xFB;
  temp.resultExponent = 208;  // a byte-wide code normalises in place
  temp.m = 1;
  // 13 as a four-bit exponent is -3, so raw 0x50 = 80 gives 0.080.
  EXPECT_DOUBLE_EQ(limitsOf(temp).upper, 0.080);
  EXPECT_EQ(temp.resultExponent, 13);
  temp.resultExponent = 0;
  EXPECT_DOUBLE_EQ(limitsOf(temp).upper, 80.0);
  // With exponent 0 the raw bytes give 80, and 0xFB read as signed gives -5.
  EXPECT_DOUBLE_EQ(limitsOf(temp).lower, -5.0);

  auto volt = makeSensor("V");
  volt.m = 16;
  volt.resultExponent = 13;
  volt.lowerRaw = 0xFB;  // unsigned
  // The volt sensor reads 0xFB as 251, and 16 at exponent -3 makes each count worth 0.016.
  EXPECT_NEAR(limitsOf(volt).lower, 251 * 0.016, 1e-9);
}

}  // namespace
}  // namespace osm::hw
