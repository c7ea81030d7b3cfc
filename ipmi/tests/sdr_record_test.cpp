/*
 * Checks the SDR byte codecs without any BMC. It covers signed ten-bit fields split over a low
 * byte and two high bits, the linear factors and their packed exponents, and the analog data
 * formats. It also checks the full sensor record written at fixed offsets and read back, and id
 * strings kept inside the record. Encoding and decoding are checked against each other. Short or
 * inconsistent input is checked against its fallback: zeros, None, an empty string or a refused
 * decode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ipmi/analog_format.h"
#include "ipmi/full_sensor_record.h"
#include "ipmi/linear_factors.h"
#include "ipmi/sdr_record.h"

namespace osm::ipmi {
namespace {

TEST(TenBitField, EncodesAndDecodesEveryEdge) {
  struct Case {
    int32_t value;
    uint8_t low;
    uint8_t highBits;
  };
  // Bits 0-7 go to `low` and bits 8-9 to the top two bits of `highBits`, as two's complement over
  // -512..511. For example, -300 is 724 = 0x2D4, giving low 0xD4 and high bits 0x80.
  const Case cases[] = {{0, 0x00, 0x00},   {1, 0x01, 0x00},     {255, 0xFF, 0x00}, {256, 0x00, 0x40},
                        {511, 0xFF, 0x40}, {-512, 0x00, 0x80},  {-1, 0xFF, 0xC0},  {-100, 0x9C, 0xC0},
                        {300, 0x2C, 0x40}, {-300, 0xD4, 0x80}};
  for (const Case& c : cases) {
    const TenBitField field = encodeTenBit(c.value);
    EXPECT_EQ(field.low, c.low) << c.value;
    EXPECT_EQ(field.highBits, c.highBits) << c.value;
    // Tolerance and accuracy bits beside the high bits do not leak into the value.
    EXPECT_EQ(decodeTenBit(c.low, static_cast<uint8_t>(c.highBits | 0x3F)), c.value) << c.value;
  }
}

TEST(LinearFactors, DecodesSignedExponentsAndLinearization) {
  std::vector<uint8_t> record(48, 0);
  // The exponents share one byte: the result exponent in the high nibble and the offset exponent
  // in the low, each as four-bit two's complement. -3 is 0xD and 2 is 0x2, giving 0xD2.
  encodeLinearFactors(record, -100, 300, -3, 2);
  EXPECT_EQ(record[sdr::kExponents], 0xD2);
  LinearFactors f = decodeLinearFactors(record);
  EXPECT_TRUE(f.linear);
  EXPECT_EQ(f.m, -100);
  EXPECT_EQ(f.b, 300);
  EXPECT_EQ(f.resultExponent, -3);
  EXPECT_EQ(f.offsetExponent, 2);
  record[sdr::kLinearization] = 0x80;  // the top bit is not part of the code
  EXPECT_TRUE(decodeLinearFactors(record).linear);
  record[sdr::kLinearization] = 0x01;
  EXPECT_FALSE(decodeLinearFactors(record).linear);
  // A short record reads its missing bytes as 0.
  f = decodeLinearFactors(std::span<const uint8_t>(record).first(10));
  EXPECT_EQ(f.m, 0);
  EXPECT_EQ(f.resultExponent, 0);
}

TEST(AnalogFormat, ReadsAndWritesEachFormat) {
  struct Case {
    AnalogFormat format;
    uint8_t raw;
    int32_t value;
  };
  // One's complement 0x80 is -127, not -128. None decodes any byte as 0 and is not encoded.
  const Case cases[] = {
      {AnalogFormat::Unsigned, 0xFE, 254},      {AnalogFormat::OnesComplement, 0xFE, -1},
      {AnalogFormat::OnesComplement, 0x80, -127}, {AnalogFormat::OnesComplement, 0x7F, 127},
      {AnalogFormat::TwosComplement, 0xFE, -2},   {AnalogFormat::TwosComplement, 0x80, -128},
      {AnalogFormat::None, 0x55, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAnalog(c.raw, c.format), c.value) << int(c.raw);
    if (c.format != AnalogFormat::None) {
      EXPECT_EQ(encodeAnalog(c.value, c.format), c.raw) << c.value;
    }
  }
  // One's complement -0 reads as 0.
  EXPECT_EQ(decodeAnalog(0xFF, AnalogFormat::OnesComplement), 0);
  // The format sits in the top two bits of byte 20: 0x80 gives two's complement, and a record
  // ending before that byte gives None.
  const std::vector<uint8_t> record(21, 0x80);
  EXPECT_EQ(analogFormatOf(record), AnalogFormat::TwosComplement);
  EXPECT_EQ(analogFormatOf(std::span<const uint8_t>(record).first(20)), AnalogFormat::None);
}

// resultExponent 0x0D is the four-bit form of -3, so these fields reproduce the 0xD2 exponents
// byte and the -100 and 300 ten-bit values checked above.
FullSensorRecord sampleRecord() {
  FullSensorRecord fields;
  fields.recordId = 0x1234;
  fields.ownerId = 0x45;
  fields.number = 7;
  fields.sensorType = sdr::kSensorTypeTemperature;
  fields.lowerCriticalAssertion = 0x20;
  fields.upperCriticalAssertion = 0x20;
  fields.readableThresholds = 0x12;
  fields.settableThresholds = 0x12;
  fields.sensorUnits1 = 0x80;
  fields.baseUnit = 1;
  fields.m = -100;
  fields.b = 300;
  fields.resultExponent = 0x0D;
  fields.offsetExponent = 0x02;
  fields.upperCritical = 0x50;
  fields.lowerCritical = 0x05;
  fields.id = "CPU1 T";
  return fields;
}

TEST(FullSensorRecord, EncodesAtNamedOffsetsAndDecodesBack) {
  const std::vector<uint8_t> bytes = encodeFullSensorRecord(sampleRecord());
  // Record id low byte first, version 0x51, type 1, then 49, which is the 54 bytes less a
  // five-byte header, followed by owner, LUN and sensor number.
  const std::vector<uint8_t> expectedHead = {0x34, 0x12, 0x51, 0x01, 49, 0x45, 0x00, 7};
  ASSERT_EQ(bytes.size(), 54u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), expectedHead);
  // Byte 47 is 0xC0 plus length 6 for "CPU1 T", whose six characters bring the 48 fixed bytes to
  // 54.
  EXPECT_EQ(bytes[13], 0x01);
  EXPECT_EQ(bytes[20], 0x80);
  EXPECT_EQ(bytes[24], 0x9C);
  EXPECT_EQ(bytes[25], 0xC0);
  EXPECT_EQ(bytes[26], 0x2C);
  EXPECT_EQ(bytes[27], 0x40);
  EXPECT_EQ(bytes[29], 0xD2);
  EXPECT_EQ(bytes[37], 0x50);
  EXPECT_EQ(bytes[40], 0x05);
  EXPECT_EQ(bytes[47], 0xC6);
  EXPECT_EQ(sdr::idString(bytes), "CPU1 T");

  const auto decoded = decodeFullSensorRecord(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(encodeFullSensorRecord(*decoded), bytes);
}

// A record-length byte or id length that disagrees with the size, or a record cut below the 48
// fixed bytes, makes decode return nothing.
TEST(FullSensorRecord, RefusesLengthsThatDisagree) {
  const std::vector<uint8_t> good = encodeFullSensorRecord(sampleRecord());
  std::vector<uint8_t> wrongLength = good;
  wrongLength[sdr::kRecordLength] += 1;
  std::vector<uint8_t> wrongId = good;
  wrongId[sdr::kFullIdTypeLength] += 1;
  const std::vector<uint8_t> truncated(good.begin(), good.begin() + 47);
  for (const auto& bytes : {wrongLength, wrongId, truncated}) EXPECT_FALSE(decodeFullSensorRecord(bytes));
}

TEST(SdrRecord, IdStringOfFullAndCompactRecordsStaysInsideTheRecord) {
  // A compact record's id starts at byte 32, so this one has room for four characters though its
  // length byte claims ten. A zero byte ends the id early, another record type has no id, and a
  // full record claiming 15 characters with none present gives an empty string.
  std::vector<uint8_t> compact(32 + 4, 0);
  compact[sdr::kRecordType] = sdr::kCompactSensorRecord;
  compact[sdr::kCompactIdTypeLength] = 0xC0 | 10;  // claims 10, only 4 are there
  compact[32] = 'F';
  compact[33] = 'a';
  compact[34] = 'n';
  compact[35] = '1';
  EXPECT_EQ(sdr::idString(compact), "Fan1");
  compact[34] = 0;
  EXPECT_EQ(sdr::idString(compact), "Fa");
  compact[sdr::kRecordType] = sdr::kFruLocatorRecord;
  EXPECT_EQ(sdr::idString(compact), "");
  std::vector<uint8_t> shortFull(48, 0);
  shortFull[sdr::kRecordType] = sdr::kFullSensorRecord;
  shortFull[sdr::kFullIdTypeLength] = 0xCF;
  EXPECT_EQ(sdr::idString(shortFull), "");
}

}  // namespace
}  // namespace osm::ipmi
