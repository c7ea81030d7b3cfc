// Conversions, unit and status texts, and the texts of alert lines and mails.
#include <gtest/gtest.h>

#include <cmath>

#include "alert_text.h"
#include "fake_hardware.h"
#include "reading_conversion.h"
#include "sensor_text_tables.h"
#include "status_text.h"

namespace osm::engine {
namespace {

using testing::compactRecord;
using testing::fullRecord;

// M and B are 10-bit values: the low 8 bits go in one byte, and bits 8–9 go into the top two bits
// of another. For m = 300 (0x12C), the bytes are 0x2C and 0x40. The K2 and K1 nibbles are 4-bit
// two's complement, so k2 = -3 is stored as 0xD.
std::vector<uint8_t> linearRecord(uint8_t format, int m, int b, int k1, int k2) {
  std::vector<uint8_t> r = fullRecord(1, "T");
  r[sdr::kSensorUnits1] = static_cast<uint8_t>(format << 6);
  r[sdr::kMLow] = static_cast<uint8_t>(m & 0xFF);
  r[sdr::kMHighTolerance] = static_cast<uint8_t>((m >> 2) & 0xC0);
  r[sdr::kBLow] = static_cast<uint8_t>(b & 0xFF);
  r[sdr::kBHighAccuracy] = static_cast<uint8_t>((b >> 2) & 0xC0);
  r[sdr::kExponents] = static_cast<uint8_t>(((k2 & 0xF) << 4) | (k1 & 0xF));
  return r;
}

struct ConversionCase {
  uint8_t format;
  int m, b, k1, k2;
  uint8_t raw;
  double value;
};

// Traces: 0xBC is 188, and 188 × 16 × 10^-3 = 3.008. Then 2 × 10 + 5 × 10^1 = 70. Then (300 × 3 −
// 200) × 10^-2 = 7.
TEST(ReadingConversion, ConvertsBothWaysByFormatAndFactors) {
  const ConversionCase cases[] = {
      {1, 1, 0, 0, 0, 0xFE, -1.0},           // one's complement
      {2, 1, 0, 0, 0, 0x80, -128.0},         // two's complement
      {0, 1, 0, 0, 0, 0xC8, 200.0},          // unsigned
      {0, 16, 0, 0, -3, 0xBC, 3.008},        // M 16, result exponent -3: a voltage
      {0, 2, 5, 1, 0, 10, 70.0},             // B scaled by 10^K1
      {2, -1, 0, 0, 0, 0x05, -5.0},          // negative M (10-bit two's complement)
      {0, 300, -200, 0, -2, 3, 7.0},         // M and B past 8 bits
  };
  for (const ConversionCase& c : cases) {
    const auto record = linearRecord(c.format, c.m, c.b, c.k1, c.k2);
    const auto value = rawToValue(c.raw, record);
    ASSERT_TRUE(value.has_value());
    EXPECT_NEAR(*value, c.value, 1e-9) << "raw " << int(c.raw) << " m " << c.m;
    // The value plus a little: truncation toward zero must land on the same byte.
    const double nudged = c.value + (c.value >= 0 ? 1e-9 : -1e-9) * std::abs(c.m);
    EXPECT_EQ(valueToRaw(nudged, record), c.raw) << "value " << c.value;
  }
}

TEST(ReadingConversion, FailsWithoutAnalogReadingAndForNonLinearInverse) {
  // Analog format 3 means no analog reading, so both directions fail.
  EXPECT_FALSE(rawToValue(5, linearRecord(3, 1, 0, 0, 0)));
  EXPECT_FALSE(valueToRaw(5.0, linearRecord(3, 1, 0, 0, 0)));
  auto nonLinear = linearRecord(0, 1, 0, 0, 0);
  nonLinear[sdr::kLinearization] = 0x01;
  // The forward conversion still returns the linear value for a non-linear record; only the
  // inverse refuses.
  EXPECT_EQ(rawToValue(0x9C, nonLinear), 156.0);
  EXPECT_FALSE(valueToRaw(5.0, nonLinear));
  // M of zero or a value no raw number stands for: no division by zero, no overflow.
  EXPECT_FALSE(valueToRaw(5.0, linearRecord(0, 0, 0, 0, 0)));
  EXPECT_FALSE(valueToRaw(1e300, linearRecord(0, 1, 0, 0, 0)));
}

TEST(SensorTexts, UnitTextFromBaseAndRateUnit) {
  EXPECT_EQ(unitText(fullRecord(1, "V", 2, 4, 0)), "V");
  // The rate unit sits in bits 3–5, so 3 << 3 and 7 << 3 select per-second and per-day suffixes.
  EXPECT_EQ(unitText(fullRecord(1, "F", 4, 42, 3 << 3)), "cyc/s");
  // Base units 0 and 90 give no text, while 89 does.
  EXPECT_EQ(unitText(fullRecord(1, "X", 1, 0, 0)), "");
  EXPECT_EQ(unitText(fullRecord(1, "X", 1, 90, 0)), "");
  EXPECT_EQ(unitText(fullRecord(1, "X", 1, 89, 7 << 3)), "correctable error/day");
}

std::vector<uint8_t> discreteRecord(uint8_t eventType, uint8_t sensorType, uint8_t recordType = 1) {
  auto r = fullRecord(1, "D", sensorType);
  r[sdr::kEventReadingType] = eventType;
  r[sdr::kRecordType] = recordType;
  return r;
}

// In these cases the most severe set threshold bit wins: 0x03 reads as lower critical and 0x21 as
// upper non-recoverable. Bits 6–7 alone read as OK. Sensor-specific states join several set bits
// with CR LF. A record type other than 1 reads as sensor type 0.
TEST(SensorTexts, StatusTextByEventReadingType) {
  struct Case {
    std::vector<uint8_t> record;
    uint16_t status;
    std::string text;
  };
  const Case cases[] = {
      {fullRecord(1, "T"), 0x00, "The sensor reading is OK"},
      {fullRecord(1, "T"), 0x03, "<= lower critical threshold"},
      {fullRecord(1, "T"), 0x21, ">= upper non-recoverable threshold"},
      {fullRecord(1, "T"), 0x12, ">= upper critical threshold"},
      {fullRecord(1, "T"), 0xC0, "The sensor reading is OK"},
      {discreteRecord(0x6F, 0x07), 0x0003, "IERR\r\nThermal Trip"},
      {discreteRecord(0x6F, 0x07), 0x0200, "Terminator Presence Detected"},
      {discreteRecord(0x6F, 0x15), 0x0003, "No error found"},
      {discreteRecord(0x6F, 0x07, 0x03), 0x0001, "No error found"},  // not a sensor record: type 0
      {discreteRecord(0x09, 0x00), 0x0002, "Devie Enabled"},
      {discreteRecord(0x03, 0x00), 0x0000, ""},
      {discreteRecord(0x75, 0x00), 0x0001, "OEM"},
      {discreteRecord(0x00, 0x00), 0x0001, "Unspecified"},
  };
  for (const Case& c : cases) EXPECT_EQ(statusText(c.record, c.status), c.text) << c.text;
}

SensorState stateWith(uint8_t raw, uint8_t thresholdStatus) {
  SensorState s;
  s.sensorNumber = 1;
  s.reading = {raw, 0xC0, thresholdStatus, 0};
  return s;
}

// Traces: 151 × 5 × 10^-1 = 75.5. For the fan, 2 × 278 × 10^-1 = 55.6 cyc/s, and × 60 gives 3336
// RPM, shown without decimals. The compact record gives 0.000 for raw 40.
TEST(AlertText, SensorPartOfTemperatureFanAndCompactRecord) {
  // 75.5 C: M = 5, result exponent -1 over raw 151.
  auto temperature = fullRecord(1, "CPU Temp", 1, 1, 0, 5);
  temperature[sdr::kExponents] = 0xF0;
  const SensorPart t = composeSensorPart(temperature, stateWith(151, 0x10));
  EXPECT_EQ(t.name, "CPU Temp");
  EXPECT_EQ(t.readingText, "75.500");
  EXPECT_EQ(t.unitText, "C");
  EXPECT_EQ(t.statusText, ">= upper critical threshold");

  // 55.6 cyc/s -> 3336 RPM: M = 278, result exponent -1, raw 2.
  auto fan = linearRecord(0, 278, 0, 0, -1);
  fan[sdr::kSensorType] = 4;
  fan[sdr::kSensorUnits1] |= 3 << 3;
  fan[sdr::kBaseUnit] = 42;
  const SensorPart f = composeSensorPart(fan, stateWith(2, 0));
  EXPECT_EQ(f.readingText, "3336");
  EXPECT_EQ(f.unitText, "RPM");

  const SensorPart c = composeSensorPart(compactRecord(9, "Board"), stateWith(40, 0));
  EXPECT_EQ(c.name, "Board");
  EXPECT_EQ(c.readingText, "0.000");
  EXPECT_EQ(c.unitText, "C");
}

// The fields are prefix, action, an empty field, the sensor part, an empty field and the host,
// ending in CR LF. With no address, only the host name appears.
TEST(AlertText, AlertLineLayoutWithAndWithoutAddress) {
  const SensorPart part{"CPU Temp", "75.500", "C", ">= upper critical threshold"};
  const std::string prefix = "2026/12/13 01:02:03\t";
  EXPECT_EQ(alertLine(prefix, kActionEmailFirst, part, HostIdentity{"srv", "10.0.0.5"}),
            "2026/12/13 01:02:03\tEmail(First)\t\tCPU Temp: Reading(75.500C), Status(>= upper critical threshold)"
            "\t\tsrv(10.0.0.5)\r\n");
  EXPECT_EQ(alertLine(prefix, kActionReboot, part, HostIdentity{"srv", std::nullopt}),
            "2026/12/13 01:02:03\tReboot\t\tCPU Temp: Reading(75.500C), Status(>= upper critical threshold)"
            "\t\tsrv\r\n");
}

// Each tab, CR or LF inside a field becomes one space, so CR LF leaves two. The prefix passes
// unchanged, and the caller account is joined by a backslash.
TEST(AlertText, FieldsFromRecordsCannotBreakTheLineStructure) {
  const SensorPart part{"CPU\tTemp\r\nX", "1.000", "C", "IERR\r\nThermal Trip"};
  const std::string line = alertLine("P\t", kActionEmailFirst, part, HostIdentity{"h", std::nullopt});
  EXPECT_EQ(line, "P\tEmail(First)\t\tCPU Temp  X: Reading(1.000C), Status(IERR  Thermal Trip)\t\th\r\n");
  EXPECT_EQ(commandLine("P\t", CommandKind::kPowerDown, CallerAccount{"DOM\t", "root\n"}),
            "P\tPower down\t\tPower down command from OSM\t\tDOM \\root \r\n");
}

TEST(AlertText, MailBodiesAndTimePrefix) {
  const SensorPart part{"CPU Temp", "75.500", "C", ">= upper critical threshold"};
  EXPECT_EQ(alertMailBody(MailKind::kOccur, part),
            "\r\nOrlan System Monitor ALERT Occur MESSAGE:\r\n"
            "CPU Temp: Reading(75.500C), Status(>= upper critical threshold)\r\n");
  EXPECT_NE(alertMailBody(MailKind::kRepeat, part).find("ALERT Repeat MESSAGE"), std::string::npos);
  EXPECT_NE(alertMailBody(MailKind::kRecover, part).find("ALERT Recorver MESSAGE"), std::string::npos);
  EXPECT_EQ(commandLine("P\t", CommandKind::kReboot, CallerAccount{"HOST", "admin"}),
            "P\tReboot\t\tReboot command from OSM\t\tHOST\\admin\r\n");

  // Sets TZ to UTC for the rest of the process, so the local-time formatting gives a fixed text.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(timePrefix(1'800'000'000), "2027/01/15 08:00:00\t");
}

// The encoded layout is: number, four reading bytes, four little-endian masks, little-endian
// lastMailTime, then fanDuty, 18 bytes in all. The status word is reading[2] | reading[3] << 8,
// which is 0x0403 here.
TEST(SensorStateLayout, EncodesAtNamedOffsetsAndDecodesBack) {
  SensorState s;
  s.sensorNumber = 0x21;
  s.reading = {1, 2, 3, 4};
  s.beepMask = 0x0512;
  s.mailMask = 0x0612;
  s.powerDownMask = 0x0712;
  s.rebootMask = 0x0812;
  s.lastMailTime = 0xA1B2C3D4;
  s.fanDuty = 0x7F;
  const SensorStateBytes bytes = encodeSensorState(s);
  const SensorStateBytes expected = {0x21, 1, 2, 3, 4, 0x12, 0x05, 0x12, 0x06, 0x12, 0x07, 0x12, 0x08,
                                     0xD4, 0xC3, 0xB2, 0xA1, 0x7F};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(decodeSensorState(bytes), s);
  EXPECT_EQ(s.statusWord(), 0x0403);
}

}  // namespace
}  // namespace osm::engine
