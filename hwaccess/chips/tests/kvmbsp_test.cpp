/*
 * Tests the KVMBSP driver, which probes other chip drivers on the fake bus according to SPNUM,
 * keeps one as chosen() and forwards readings to it. readValue always passes the same arguments,
 * so each test steers the outcome only through SPNUM and the fake's registers. The same chip and
 * bus stay in place across the cases of a loop.
 */
#include "kvmbsp.h"

#include <gtest/gtest.h>

#include "chip_test_fixture.h"

namespace osm::hw {
namespace {

using namespace testing;

struct KvmbspTest : ChipTest {
  Kvmbsp chip{device};
  double value = -1;

  // The register that is actually read depends on which chip was chosen, not on these arguments.
  int readValue() { return chip.ReadValue(9, 9, 1, 0, 0, 0, value); }
};

TEST_F(KvmbspTest, AnswersFromTheMonitorChipWhenItReadsATemperature) {
  chip.SetParam("SPNUM", 1);
  bus.setSmb(0x5C, 0x25, 42);
  ASSERT_EQ(chip.Initialize(), 1);
  EXPECT_EQ(chip.IsInitialized(), 0) << "probes again before every reading";
  ASSERT_EQ(chip.chosen()->typeName(), "ADM1027");
  EXPECT_TRUE(bus.writes().empty()) << "the kept chip is not initialised";
  ASSERT_EQ(readValue(), 1);
  EXPECT_EQ(value, 42.0);
  EXPECT_EQ(bus.ops.back(), smbR(0x5C, 0x25));
}

TEST_F(KvmbspTest, FallsBackToTheThermalSensorWhenTheMonitorReadsAbsent) {
  chip.SetParam("SPNUM", 1);
  // On SPNUM 1 a monitor reading of 0x80 counts as absent, so the driver moves on to the thermal
  // sensor at 0x30. That sensor is reached through a board path that starts with a port write.
  bus.setSmb(0x5C, 0x25, 0x80);
  bus.setSmb(0x30, 0x01, 51);
  ASSERT_EQ(chip.Initialize(), 1);
  ASSERT_EQ(chip.chosen()->typeName(), "IntelXeon");
  EXPECT_EQ(bus.writes().front(), portW(0x118E, 0x04)) << "board 9011 path";
  ASSERT_EQ(readValue(), 1);
  EXPECT_EQ(value, 51.0);
  // The last two ops close the board path with a port read and a port write, which leaves the
  // sensor read third from the end.
  EXPECT_EQ(bus.ops[bus.ops.size() - 3], smbR(0x30, 0x01));
}

// The same byte can mean absent for one source and present for another. On SPNUM 3, 0x7F moves on
// to IntelXeon while 0x80 keeps W83782D. On SPNUM 7, 0x80 moves on while 0x30 keeps W83627HF.
TEST_F(KvmbspTest, AbsentValuesPerSource) {
  struct Case {
    uint32_t spnum;
    uint8_t slave, reg, raw;
    const char* chosen;
  } cases[] = {
      {3, 0x50, 0x50, 0x7F, "IntelXeon"}, {3, 0x50, 0x50, 0x80, "W83782D"},  {5, 0x52, 0x50, 0x8F, "IntelXeon"},
      {4, 0x50, 0x50, 0xFF, "IntelXeon"}, {7, 0x5A, 0x50, 0x80, "IntelXeon"}, {7, 0x5A, 0x50, 0x30, "W83627HF"},
      {2, 0x5C, 0x27, 0x7F, "ADM1027"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spnum);
    SCOPED_TRACE(int{c.raw});
    chip.SetParam("SPNUM", c.spnum);
    bus.setSmb(c.slave, c.reg, c.raw);
    chip.Initialize();
    ASSERT_NE(chip.chosen(), nullptr);
    EXPECT_EQ(chip.chosen()->typeName(), c.chosen);
  }
}

TEST_F(KvmbspTest, SecondW83627hfAddressIsTriedWhenTheFirstFails) {
  chip.SetParam("SPNUM", 8);
  // Every request to 0x5A fails, so the probe there fails and the driver keeps the W83627HF at
  // 0x58.
  bus.fails = [](const Op& op) { return op.target == 0x5A; };
  bus.setSmb(0x58, 0x50, 38);
  ASSERT_EQ(chip.Initialize(), 1);
  ASSERT_EQ(chip.chosen()->typeName(), "W83627HF");
  ASSERT_EQ(readValue(), 1);
  EXPECT_EQ(value, 38.0);
  EXPECT_EQ(bus.smb(0x58, 0x4E) & 7, 2) << "forwarded to bank 2";
}

TEST_F(KvmbspTest, KeptW83782dOnSpnum11CarriesTheTemperatureOffset) {
  chip.SetParam("SPNUM", 11);
  bus.setSmb(0x52, 0x50, 30);
  ASSERT_EQ(chip.Initialize(), 1);
  ASSERT_EQ(readValue(), 1);
  // The raw 30 reads as 40, so on this selector the kept chip adds ten degrees.
  EXPECT_EQ(value, 40.0);
}

TEST_F(KvmbspTest, ThermalSensorFirstOnSpnum9And10) {
  chip.SetParam("SPNUM", 10);
  ASSERT_EQ(chip.Initialize(), 1);
  EXPECT_EQ(chip.chosen()->typeName(), "IntelXeon");
  EXPECT_EQ(bus.writes().front(), portW(0x48F, 0x10)) << "board 9019 path";

  // Refusing SMBus writes to 0x32 makes the sensor setup there fail, so the second Initialize
  // keeps W83782D instead.
  bus.fails = [](const Op& op) { return op.kind == OpKind::SmbWrite && op.target == 0x32; };
  ASSERT_EQ(chip.Initialize(), 1);
  ASSERT_EQ(chip.chosen()->typeName(), "W83782D");
  bus.setSmb(0x52, 0x50, 47);
  ASSERT_EQ(readValue(), 1);
  EXPECT_EQ(value, 47.0);
}

TEST_F(KvmbspTest, UnknownSelectorOrFailedProbeReadsNothing) {
  // SPNUM 0, 13 and the largest unsigned value select no source, so both Initialize and readValue
  // return 0.
  for (uint32_t spnum : {0u, 13u, 0xFFFFFFFFu}) {
    chip.SetParam("SPNUM", spnum);
    EXPECT_EQ(chip.Initialize(), 0);
    EXPECT_EQ(readValue(), 0);
  }
  chip.SetParam("SPNUM", 3);
  bus.failFrom(0);
  EXPECT_EQ(chip.Initialize(), 0);
  EXPECT_EQ(chip.chosen(), nullptr) << "the previous choice is discarded";
  uint8_t raw = 0;
  EXPECT_EQ(chip.ReadRaw(0, 0, raw), 0);
}

TEST_F(KvmbspTest, SavesSpnum) {
  // The key matches in any letter case and is saved as SPNUM. It is the only saved parameter, so
  // index 1 returns 0.
  chip.SetParam("spnum", 7);
  std::string key, text;
  ASSERT_EQ(chip.GetParam(key, text, 0), 1);
  EXPECT_EQ(key + "=" + text, "SPNUM=7");
  EXPECT_EQ(chip.GetParam(key, text, 1), 0);
}

}  // namespace
}  // namespace osm::hw
