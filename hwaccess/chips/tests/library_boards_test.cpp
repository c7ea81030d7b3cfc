// The drivers end to end: through the library's C exports, against the board
// simulator, on the sample boards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "kvsmdll.h"
#include "library_board_fixture.h"

namespace osm::hw {
namespace {

using testing::LibraryOnBoard;

// Returns an empty string when the unit lookup fails, and tolerance then applies its fan rule.
std::string unitOf(int number) {
  char unit[256] = {};
  int length = 0;
  return GetSensorUnitbyNum(number, unit, &length) == 1 ? unit : "";
}

// How far a reading may sit from the physical value: the chips quantise (16 mV
// steps times the divider, whole degrees, one revolution per second per count step).
double tolerance(const std::string& unit, double physical) {
  // A 12 V rail may be off by 0.03 × 12 + 0.1 = 0.46 V.
  if (unit == "V") return 0.03 * std::fabs(physical) + 0.1;
  if (unit == "C") return 1.5;
  // Any other unit, including an empty one, gets 5% plus 120: a 3000 rpm fan may be off by 270.
  return 0.05 * physical + 120;
}

class EverySampleBoard : public LibraryOnBoard, public ::testing::WithParamInterface<const char*> {};

// Every sensor the library lists must exist in the simulator under the same name. Its value must
// fall within the unit's tolerance, and the third reading byte, where the threshold bits sit, must
// be zero.
TEST_P(EverySampleBoard, ReadsEverySensorPlausiblyAndWithinItsLimits) {
  startBoard(GetParam());
  const auto physical = physicalValues();
  const auto numbers = sensorNumbers();
  ASSERT_FALSE(numbers.empty());
  for (const auto& [name, number] : numbers) {
    SCOPED_TRACE(name);
    const auto it = physical.find(name);
    ASSERT_NE(it, physical.end()) << "the simulator has no sensor of this name";
    // −9999 makes a value the library never wrote fail the comparison.
    double value = -9999;
    ASSERT_EQ(GetSensorValueByNum(number, &value), 1);
    const std::string unit = unitOf(number);
    EXPECT_NEAR(value, it->second, tolerance(unit, it->second)) << unit;
    uint8_t reading[4] = {};
    ASSERT_EQ(GetSensorReading(number, reading), 1);
    EXPECT_EQ(reading[2], 0) << "a healthy board raises no threshold bit";
    std::printf("%s %-14s %9.3f %s\n", GetParam(), name.c_str(), value, unit.c_str());
  }
}

// The board model doubles as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Boards, EverySampleBoard, ::testing::Values("BRD15", "BRD20", "BRD01", "BRD11", "BRD13"),
                         [](const auto& info) { return std::string(info.param); });

class Brd15 : public LibraryOnBoard {
 protected:
  void SetUp() override { startBoard("BRD15"); }
  // The value written to a Super-I/O configuration register in the request log.
  std::vector<int> configWrites(const std::string& index) const {
    // Takes the hex digits after value= in each matching log line. The search text fixes port
    // 0x002E and the register index, so only configuration writes to that register are counted.
    std::vector<int> values;
    for (const std::string& line : requestsWith("IndexedWrite port=0x002E index=" + index + " value=")) {
      values.push_back(std::stoi(line.substr(line.find("value=") + 6), nullptr, 16));
    }
    return values;
  }
};

// GetWatchdog comes first. For 255 minutes, register 0xF6 receives 0xFF and bits 3-2 of 0xF5
// become 0b11. Bit 0 of register 0x30 in logical device 8, read with the simulator's peek, is then
// set. Ten seconds writes 0x0A with bits 3-2 at 0b01, and PutWatchdog clears bit 0 again.
TEST_F(Brd15, WatchdogIsArmedInMinutesAndDisarmed) {
  ASSERT_EQ(GetWatchdog(), 1);
  clearRequestLog();
  ASSERT_EQ(SetWatchdog(255, 1), 1);
  EXPECT_EQ(configWrites("0xF6"), std::vector<int>{0xFF});
  ASSERT_EQ(configWrites("0xF5").size(), 1u);
  EXPECT_EQ(configWrites("0xF5")[0] & 0x0C, 0x0C) << "minutes";
  EXPECT_EQ(std::stoi(ctl({"peek", "sio", "0x2E", "8", "0x30"}), nullptr, 16) & 1, 1);

  clearRequestLog();
  ASSERT_EQ(SetWatchdog(10, 0), 1);
  EXPECT_EQ(configWrites("0xF6"), std::vector<int>{0x0A});
  EXPECT_EQ(configWrites("0xF5")[0] & 0x0C, 0x04) << "seconds";

  ASSERT_EQ(PutWatchdog(), 1);
  EXPECT_EQ(std::stoi(ctl({"peek", "sio", "0x2E", "8", "0x30"}), nullptr, 16) & 1, 0);
}

TEST_F(Brd15, FanDutyRoundTripsAndSlowsTheFan) {
  const int fan = sensor("CPU1 Fan");
  ASSERT_NE(fan, 0);
  double fullSpeed = 0;
  ASSERT_EQ(GetSensorValueByNum(fan, &fullSpeed), 1);
  // A slower fan needs a larger divisor to keep its count below 255.
  ASSERT_EQ(SetFanPWMByNum(fan, 3, 0x40), 1);
  double slowed = 0;
  ASSERT_EQ(GetSensorValueByNum(fan, &slowed), 1);
  // The slowed fan must read below 80% of full speed but still be turning.
  EXPECT_LT(slowed, fullSpeed * 0.8);
  EXPECT_GT(slowed, 0.0);
  uint8_t duty = 0;
  ASSERT_EQ(GetFanDutyByNum(fan, &duty), 1);
  EXPECT_EQ(duty, 0x40);
  // A null output pointer is refused.
  EXPECT_EQ(GetFanDutyByNum(fan, nullptr), 0);
  ASSERT_EQ(SetFanPWMByNum(fan, 1, 0xFF), 1);
  ASSERT_EQ(GetFanDutyByNum(fan, &duty), 1);
  EXPECT_EQ(duty, 0xFF);
}

// Setting a duty on a processor temperature sensor still returns 1, but no SMBus write with
// command 0x5A or 0x5B is sent.
TEST_F(Brd15, ProcessorSensorsHaveNoFanControl) {
  const int cpu = sensor("CPU1 Temp");
  ASSERT_NE(cpu, 0);
  clearRequestLog();
  EXPECT_EQ(SetFanPWMByNum(cpu, 1, 0x40), 1);
  EXPECT_TRUE(requestsWith("command=0x5A value").empty());
  EXPECT_TRUE(requestsWith("command=0x5B value").empty());
}

// The value must equal the simulator's exactly, and the log must show a successful read of command
// 0x01 at slave 0x32.
TEST_F(Brd15, ProcessorTemperaturesComeFromTheThermalSensorsWhenTheDiodesAreOpen) {
  clearRequestLog();
  double value = 0;
  ASSERT_EQ(GetSensorValueByNum(sensor("CPU2 Temp"), &value), 1);
  EXPECT_EQ(value, physicalValues().at("CPU2 Temp"));
  EXPECT_FALSE(requestsWith("SmbusReadByte slave=0x32 command=0x01 -> ok").empty());
}

// While the monitor chip is off, both value and reading calls return 0. Once it is back on, the
// next read succeeds without any re-initialisation by the test.
TEST_F(Brd15, AChipThatStopsAnsweringFailsOnlyWhileItIsSilent) {
  const int vcore = sensor("Vcore");
  double value = 0;
  ctl({"chip", "hwm", "off"});
  EXPECT_EQ(GetSensorValueByNum(vcore, &value), 0);
  uint8_t reading[4];
  EXPECT_EQ(GetSensorReading(vcore, reading), 0);
  ctl({"chip", "hwm", "on"});
  ASSERT_EQ(GetSensorValueByNum(vcore, &value), 1);
  EXPECT_NEAR(value, physicalValues().at("Vcore"), 0.05);
}

// A stopped fan reads 0, and its threshold byte is 0x02.
TEST_F(Brd15, StoppedFanReadsZeroAndRaisesItsLowerLimit) {
  const int fan = sensor("System Fan");
  ctl({"stop", "System Fan"});
  double value = -1;
  ASSERT_EQ(GetSensorValueByNum(fan, &value), 1);
  EXPECT_EQ(value, 0.0);
  uint8_t reading[4] = {};
  ASSERT_EQ(GetSensorReading(fan, reading), 1);
  EXPECT_EQ(reading[0], 0);
  EXPECT_EQ(reading[2], 0x02);
}

TEST_F(Brd15, TemperatureExtremes) {
  const int temp = sensor("System Temp");
  struct Case {
    const char* physical;
    double reported;
    uint8_t thresholdBits;
  } cases[] = {{"127", 127.0, 0x10}, {"-20", -20.0, 0x02}, {"-21", 0.0, 0x02}, {"-1", -1.0, 0x02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.physical);
    ctl({"set", "System Temp", c.physical});
    double value = 99;
    ASSERT_EQ(GetSensorValueByNum(temp, &value), 1);
    EXPECT_EQ(value, c.reported);
    uint8_t reading[4] = {};
    ASSERT_EQ(GetSensorReading(temp, reading), 1);
    EXPECT_EQ(reading[2], c.thresholdBits);
  }
}

// Before GetWatchdog, both SetWatchdog and PutWatchdog return 0. Afterwards SetWatchdog sends
// exactly three port writes: the second carries 30 as 0x1E and the third carries 0x01.
TEST_F(LibraryOnBoard, Brd13WatchdogNeedsGetBeforeSet) {
  startBoard("BRD13");
  EXPECT_EQ(SetWatchdog(30, 0), 0);
  EXPECT_EQ(PutWatchdog(), 0);
  ASSERT_EQ(GetWatchdog(), 1);
  clearRequestLog();
  ASSERT_EQ(SetWatchdog(30, 0), 1);
  const auto writes = requestsWith("PortWrite");
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_NE(writes[1].find("value=0x1E"), std::string::npos) << writes[1];
  EXPECT_NE(writes[2].find("value=0x01"), std::string::npos) << writes[2];
  ASSERT_EQ(PutWatchdog(), 1);
}

// One reading initialises the chip first. After that, every fan reading must begin with a port
// read and a port write before the count is read.
TEST_F(LibraryOnBoard, Brd20SelectsEachMultiplexedFanBeforeReadingIt) {
  startBoard("BRD20");
  double warmUp = 0;
  ASSERT_EQ(GetSensorValueByNum(sensor("Vcore"), &warmUp), 1) << "initialises the chip";
  for (const char* name : {"Front Fan 1", "Front Fan 2", "Rear Fan"}) {
    SCOPED_TRACE(name);
    clearRequestLog();
    double value = 0;
    ASSERT_EQ(GetSensorValueByNum(sensor(name), &value), 1);
    const auto log = requestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind("PortRead", 0), 0u) << log.front();
    EXPECT_EQ(log[1].rfind("PortWrite", 0), 0u) << log[1];
    EXPECT_NEAR(value, physicalValues().at(name), tolerance("RPM", physicalValues().at(name)));
  }
}

}  // namespace
}  // namespace osm::hw
