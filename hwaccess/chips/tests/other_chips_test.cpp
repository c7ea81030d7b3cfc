/*
 * Tests the ADM1027, IntelXeon, IT8712 and N87366 drivers register by register on the fake bus.
 * They check exact request sequences, raw bytes derived from fan counts, signed and unsigned
 * readings, and the setup each Initialize writes. Each fixture builds its driver on the ChipTest
 * device. The IT8712 also receives recordPause(), so the waits it asks for are collected in
 * pauses.
 */
#include <gtest/gtest.h>

#include "adm1027.h"
#include "chip_test_fixture.h"
#include "intel_xeon.h"
#include "it8712.h"
#include "n87366.h"

namespace osm::hw {
namespace {

using namespace testing;
using Ops = std::vector<Op>;

struct Adm1027Test : ChipTest {
  Adm1027 chip{device};
  double value = -1;
  // Stores a 16-bit count in reg (low byte) and reg + 1 (high byte).
  void setCount(uint8_t reg, uint16_t count) {
    bus.setSmb(0x5C, reg, count & 0xFF);
    bus.setSmb(0x5C, reg + 1, count >> 8);
  }
};

// With 0x55 in register 0x7B, a count of 1800 gives raw 50 on each of the four tachometers, and
// ReadValue multiplies that by 60.
TEST_F(Adm1027Test, TachometerUsesItsPulsesFieldAndSixteenBitCount) {
  bus.setSmb(0x5C, 0x7B, 0x55);
  for (uint8_t reg : {0x28, 0x2A, 0x2C, 0x2E}) {
    SCOPED_TRACE(int{reg});
    setCount(reg, 1800);
    ASSERT_EQ(chip.ReadValue(0, reg, 7, 3, 1, 1, value), 1);
    EXPECT_EQ(value, 3000.0) << "raw 50 x 60, no linear formula";
  }
  // end()[-2] is the second-to-last op, so the low byte at 0x2E is read before the high byte at
  // 0x2F.
  EXPECT_EQ(bus.ops.end()[-2], smbR(0x5C, 0x2E)) << "low byte first";
}

TEST_F(Adm1027Test, TachometerExtremes) {
  struct Case {
    uint16_t count;
    uint8_t raw;
  } cases[] = {{0xFFFF, 0}, {0, 0}, {1, static_cast<uint8_t>(45000)}, {45000, 1}, {0xFFFE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    setCount(0x28, c.count);
    uint8_t raw = 0xAA;
    ASSERT_EQ(chip.ReadRaw(0, 0x28, raw), 1);
    EXPECT_EQ(raw, c.raw);
  }
}

// The same byte 0xFB is −5 as the temperature at 0x26 but 251 as the voltage at 0x21.
TEST_F(Adm1027Test, TemperaturesSignedVoltagesUnsigned) {
  bus.setSmb(0x5C, 0x26, 0xFB);
  ASSERT_EQ(chip.ReadValue(0, 0x26, 1, 0, 0, 0, value), 1);
  EXPECT_EQ(value, -5.0) << "no -20 cut-off on this chip";
  bus.setSmb(0x5C, 0x21, 0xFB);
  ASSERT_EQ(chip.ReadValue(0, 0x21, 1, 0, 0, 0, value), 1);
  EXPECT_EQ(value, 251.0);
}

// With VCCFLAG 1 and 0x04 in register 0x40, Initialize writes 0xFF to 0x74 and 0x75 first. It then
// writes 0x85 to 0x40, which keeps bit 2 and adds bits 7 and 0, followed by 0x00 to 0x73 and 0xF8
// to 0x78.
TEST_F(Adm1027Test, InitializeSetsStartAndVccBits) {
  chip.SetParam("VCCFLAG", 1);
  bus.setSmb(0x5C, 0x40, 0x04);
  ASSERT_EQ(chip.Initialize(), 1);
  EXPECT_EQ(bus.writes(), (Ops{smbW(0x5C, 0x74, 0xFF), smbW(0x5C, 0x75, 0xFF), smbW(0x5C, 0x40, 0x85),
                               smbW(0x5C, 0x73, 0x00), smbW(0x5C, 0x78, 0xF8)}));
}

// Code 7 is clipped to 3 and stored in bits 5-4 of 0x7B before the duty goes to 0x31. Pairing 0x31
// with 0x29, or using 0x33 with 0x28, is refused. A duty reads back from 0x31 but not from 0x2F.
TEST_F(Adm1027Test, FanPwmSetsPulsesFieldThenDuty) {
  bus.setSmb(0x5C, 0x7B, 0x00);
  ASSERT_EQ(chip.ApplyFanPwm2(0x31, 0x2C, 7, 0x60), 1);
  EXPECT_EQ(bus.smb(0x5C, 0x7B), 0x30) << "code clipped to 3 in bits 5-4";
  EXPECT_EQ(bus.smb(0x5C, 0x31), 0x60);
  EXPECT_EQ(chip.ApplyFanPwm2(0x31, 0x29, 1, 0x60), 0);
  EXPECT_EQ(chip.ApplyFanPwm2(0x33, 0x28, 1, 0x60), 0);
  uint8_t duty = 0;
  ASSERT_EQ(chip.ReadFanDuty(0x31, duty), 1);
  EXPECT_EQ(duty, 0x60);
  EXPECT_EQ(chip.ReadFanDuty(0x2F, duty), 0);
  EXPECT_EQ(chip.ApplyFanPwm(0x30, 1, 1), 1) << "default: does nothing";
}

struct IntelXeonTest : ChipTest {
  IntelXeon chip{device};
};

// The preset port values show each board's path. Boards 9011-9012 turn 0x02 into 0x06 on 0x118E
// before the read and write 0x02 after it. Boards 9015-9019 turn 0x0A into 0x12 on their port and
// afterwards set bit 3 of the 0x12 they read back (0x1A). Boards 9023-9024 only send an
// alternative write to 0xE2 first, and boards 0 and 9020 read directly.
TEST_F(IntelXeonTest, BoardPathAroundEveryRead) {
  struct Case {
    uint32_t board;
    Ops ops;
  } cases[] = {
      {0, {smbR(0x30, 0x01)}},
      {9011, {portR(0x118E), portW(0x118E, 0x06), smbR(0x30, 0x01), portR(0x118E), portW(0x118E, 0x02)}},
      {9012, {portR(0x118E), portW(0x118E, 0x06), smbR(0x30, 0x01), portR(0x118E), portW(0x118E, 0x02)}},
      {9015, {portR(0x50F), portW(0x50F, 0x12), smbR(0x30, 0x01), portR(0x50F), portW(0x50F, 0x1A)}},
      {9016, {portR(0x50F), portW(0x50F, 0x12), smbR(0x30, 0x01), portR(0x50F), portW(0x50F, 0x1A)}},
      {9017, {portR(0x50F), portW(0x50F, 0x12), smbR(0x30, 0x01), portR(0x50F), portW(0x50F, 0x1A)}},
      {9018, {portR(0x50F), portW(0x50F, 0x12), smbR(0x30, 0x01), portR(0x50F), portW(0x50F, 0x1A)}},
      {9019, {portR(0x48F), portW(0x48F, 0x12), smbR(0x30, 0x01), portR(0x48F), portW(0x48F, 0x1A)}},
      {9020, {smbR(0x30, 0x01)}},
      {9023, {smbAlt(0xE2, 0x00, 0x04), smbR(0x30, 0x01)}},
      {9024, {smbAlt(0xE2, 0x00, 0x04), smbR(0x30, 0x01)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    // Clearing ops leaves only this case's requests to compare.
    bus.ops.clear();
    bus.setPort(0x118E, 0x02);
    bus.setPort(0x50F, 0x0A);
    bus.setPort(0x48F, 0x0A);
    chip.SetParam("BOARD", c.board);
    uint8_t raw = 0;
    ASSERT_EQ(chip.ReadRaw(0, 0, raw), 1);
    EXPECT_EQ(bus.ops, c.ops);
  }
}

// Requests to 0x50F fail only after the chip read, so only closing the path fails, and the whole
// read still returns 0.
TEST_F(IntelXeonTest, ReadFailsWhenTheBoardPathCannotBeClosed) {
  chip.SetParam("BOARD", 9015);
  bus.setSmb(0x30, 0x01, 45);
  bool chipRead = false;
  bus.fails = [&chipRead](const Op& op) {
    chipRead = chipRead || op.kind == OpKind::SmbRead;
    return chipRead && op.target == 0x50F;
  };
  uint8_t raw = 0;
  EXPECT_EQ(chip.ReadRaw(0, 0, raw), 0);
}

// SLVADD moves the read to slave 0x32, and 0xF6 is −10 as a signed byte.
TEST_F(IntelXeonTest, ReadingIsSignedDegrees) {
  chip.SetParam("SLVADD", 0x32);
  bus.setSmb(0x32, 0x01, 0xF6);
  double value = 0;
  ASSERT_EQ(chip.ReadValue(0, 0, 1, 0, 0, 0, value), 1);
  EXPECT_EQ(value, -10.0);
}

// Unlike KVMBSP, a successful Initialize leaves IsInitialized at 1.
TEST_F(IntelXeonTest, InitializeWritesConfigurationAndRate) {
  ASSERT_EQ(chip.Initialize(), 1);
  EXPECT_EQ(bus.writes(), (Ops{smbW(0x30, 0x09, 0x00), smbW(0x30, 0x0A, 0x04)}));
  EXPECT_EQ(chip.IsInitialized(), 1);
}

struct It8712Test : ChipTest {
  It8712 chip{device, recordPause()};
  // Registers 0x60 and 0x61 behind 0x2E hold the base 0x290, and the driver's address port is base
  // + 5, which is 0x295.
  void setUpBase() {
    bus.setIdx(0x2E, 0x60, 0x02);
    bus.setIdx(0x2E, 0x61, 0x90);
  }
};

// The writes begin with four bytes on 0x2E and select logical device 4 through index 0x07. The
// monitor is then set up through 0x295, ending with the 0x78 preset in 0x59. Board 9001 adds a
// single one-second pause.
TEST_F(It8712Test, InitializeFindsTheBaseAndWritesMonitorSetup) {
  setUpBase();
  chip.SetParam("BOARD", 9001);
  bus.setIdx(0x295, 0x59, 0x78);
  ASSERT_EQ(chip.Initialize(), 1);
  EXPECT_EQ(chip.addressPort(), 0x295u);
  EXPECT_EQ(bus.writes(),
            (Ops{portW(0x2E, 0x87), portW(0x2E, 0x01), portW(0x2E, 0x55), portW(0x2E, 0x55), idxW(0x2E, 0x07, 4),
                 idxW(0x2E, 0x02, 0x02), idxW(0x295, 0x00, 0x59), idxW(0x295, 0x04, 0x37), idxW(0x295, 0x05, 0xFF),
                 idxW(0x295, 0x06, 0x07), idxW(0x295, 0x07, 0x37), idxW(0x295, 0x08, 0xFF), idxW(0x295, 0x09, 0x07),
                 idxW(0x295, 0x13, 0x77), idxW(0x295, 0x5C, 0x80), idxW(0x295, 0x59, 0x78)}));
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)}));
}

// A failing write to register 0x5C makes Initialize return 0, but the pause is still recorded.
TEST_F(It8712Test, Board9001WaitsEvenWhenItsWritesFail) {
  setUpBase();
  chip.SetParam("BOARD", 9001);
  bus.setIdx(0x295, 0x59, 0x78);
  bus.fails = [](const Op& op) { return op.kind == OpKind::IdxWrite && op.index == 0x5C; };
  EXPECT_EQ(chip.Initialize(), 0);
  EXPECT_EQ(pauses.size(), 1u);
}

// Five reads of 0x0D return 100, 102, 98, 101 and 250. Their trimmed mean is 101, which with
// divisor bits 0x01 in 0x0B gives raw 111, and 111 × 60 is the value.
TEST_F(It8712Test, Fan1IsTheTrimmedMeanOfFiveSamples) {
  chip.SetParam("LPCADD", 0x295);
  bus.setIdx(0x295, 0x0B, 0x01);
  bus.reader = [samples = std::vector<uint8_t>{100, 102, 98, 101, 250}, next = size_t{0}](
                   const Op& op) mutable -> std::optional<uint8_t> {
    if (op.kind == OpKind::IdxRead && op.index == 0x0D) return samples.at(next++);
    return std::nullopt;
  };
  double value = 0;
  ASSERT_EQ(chip.ReadValue(0, 0x0D, 1, 0, 0, 0, value), 1);
  EXPECT_EQ(value, 111 * 60.0);
}

// Fan 2's divisor is a power of two taken from 0x0B, so 0x08 gives 2. Fan 3 uses 8 when bit 6 is
// set and 2 otherwise. A count of 100 gives raw 112 at divisor 2 and 28 at divisor 8, and counts 0
// and 255 both read as raw 0.
TEST_F(It8712Test, FanDivisorsAndStoppedFans) {
  chip.SetParam("LPCADD", 0x295);
  struct Case {
    uint8_t reg, divisorBits, count, raw;
  } cases[] = {
      {0x0E, 0x08, 100, 112},  // fan 2: 2^1
      {0x0F, 0x40, 100, 28},   // fan 3: bit 6 -> 8
      {0x0F, 0x00, 100, 112},  // fan 3: else 2
      {0x0E, 0x00, 0, 0},
      {0x0E, 0x00, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.reg});
    bus.setIdx(0x295, 0x0B, c.divisorBits);
    bus.setIdx(0x295, c.reg, c.count);
    uint8_t raw = 0xAA;
    ASSERT_EQ(chip.ReadRaw(0, c.reg, raw), 1);
    EXPECT_EQ(raw, c.raw);
  }
  uint8_t raw = 0;
  EXPECT_EQ(chip.ReadRaw(0, 0x30, raw), 0) << "outside the monitor's inputs";
  bus.setIdx(0x295, 0x2A, 0xF0);
  double value = 0;
  // 0xF0 at temperature register 0x2A is a signed byte, so it reads as −16.
  ASSERT_EQ(chip.ReadValue(0, 0x2A, 1, 0, 0, 0, value), 1);
  EXPECT_EQ(value, -16.0);
}

// Duty 0xFF is cut to seven bits, 0x7F. Fan 3's code 2 sets bit 6 and keeps fan 2's bits, giving
// 0x78. Register 0x0D is refused, and a duty read drops bit 7 (0xC5 becomes 0x45).
TEST_F(It8712Test, FanPwmWritesDivisorFieldAndSevenBitDuty) {
  chip.SetParam("LPCADD", 0x295);
  bus.setIdx(0x295, 0x0B, 0x00);
  ASSERT_EQ(chip.ApplyFanPwm2(0x16, 0x0E, 9, 0xFF), 1);
  EXPECT_EQ(bus.idx(0x295, 0x0B), 0x38) << "code clipped to 7 in bits 5-3";
  EXPECT_EQ(bus.idx(0x295, 0x16), 0x7F);
  ASSERT_EQ(chip.ApplyFanPwm2(0x17, 0x0F, 2, 0x10), 1);
  EXPECT_EQ(bus.idx(0x295, 0x0B), 0x78);
  EXPECT_EQ(chip.ApplyFanPwm2(0x18, 0x0D, 2, 0x10), 0);
  uint8_t duty = 0;
  bus.setIdx(0x295, 0x15, 0xC5);
  ASSERT_EQ(chip.ReadFanDuty(0x15, duty), 1);
  EXPECT_EQ(duty, 0x45);
}

struct N87366Test : ChipTest {
  N87366 chip{device};
  void setUpBases() {
    // Logical devices 9, 13, 14 at 0x600, 0x620, 0x640.
    bus.reader = [this](const Op& op) -> std::optional<uint8_t> {
      // Answers base reads according to the last logical device written to index 0x07, which the
      // fake stores as an indexed write on 0x2E.
      if (op.kind != OpKind::IdxRead || op.target != 0x2E) return std::nullopt;
      const uint8_t ld = bus.idx(0x2E, 0x07);
      if (op.index == 0x60) return 0x06;
      if (op.index == 0x61) return ld == 9 ? 0x00 : ld == 13 ? 0x20 : 0x40;
      return std::nullopt;
    };
  }
};

// The last nine writes go to registers of the temperature unit at 0x640 and the voltage unit at
// 0x620 at fixed offsets.
TEST_F(N87366Test, InitializeFindsUnitBasesAndEnablesTemperatureUnit) {
  setUpBases();
  ASSERT_EQ(chip.Initialize(), 1);
  EXPECT_EQ(chip.fanBase(), 0x600u);
  EXPECT_EQ(chip.voltageBase(), 0x620u);
  EXPECT_EQ(chip.tempBase(), 0x640u);
  const Ops writes = bus.writes();
  EXPECT_EQ(Ops(writes.end() - 9, writes.end()),
            (Ops{portW(0x648, 0), portW(0x628, 0), portW(0x648, 0), portW(0x649, 0x0F), portW(0x64A, 0x08),
                 portW(0x64B, 0x05), portW(0x64C, 0x35), portW(0x64D, 0x3D), portW(0x64E, 0x3D)}));
}

TEST_F(N87366Test, AUnitWithoutABaseIsNeverAddressedAtPortZero) {
  // Only the fan unit's base can be read.
  bus.reader = [this](const Op& op) -> std::optional<uint8_t> {
    if (op.kind == OpKind::IdxRead && op.index == 0x60) return 0x06;
    return std::nullopt;
  };
  // Base reads fail unless logical device 9 is selected, so only the fan unit's base is found.
  // Reads on channels 0x60 and 0x30 then fail, and no request goes below port 0x2E.
  bus.fails = [this](const Op& op) { return op.kind == OpKind::IdxRead && bus.idx(0x2E, 0x07) != 9; };
  ASSERT_EQ(chip.Initialize(), 1);
  EXPECT_EQ(chip.tempBase(), 0u);
  uint8_t raw = 0;
  EXPECT_EQ(chip.ReadRaw(0, 0x60, raw), 0);
  EXPECT_EQ(chip.ReadRaw(0, 0x30, raw), 0);
  for (const Op& op : bus.ops) EXPECT_GE(op.target, 0x2Eu) << op;
}

// With every indexed read failing, no fan base is found.
TEST_F(N87366Test, InitializeNeedsTheFanUnit) {
  bus.fails = [](const Op& op) { return op.kind == OpKind::IdxRead; };
  EXPECT_EQ(chip.Initialize(), 0);
}

// The first read of 0x60B sees 0x24, and bit 2 is written back as 0x04. Polls 2 and 3 return 0x20,
// and poll 4 returns 0x21 with bit 0 set. The fifth read supplies divisor code 1 from bits 6-5 of
// 0x21. Count 100 at code 1 gives raw 40, and 40 × 60 = 2400.
TEST_F(N87366Test, FanClearsOverflowPollsReadyThenReadsCount) {
  setUpBases();
  ASSERT_EQ(chip.Initialize(), 1);
  bus.ops.clear();
  int readyPolls = 0;
  bus.reader = [&](const Op& op) -> std::optional<uint8_t> {
    if (op.kind == OpKind::PortRead && op.target == 0x60B) {
      ++readyPolls;
      return readyPolls == 1 ? 0x24 : readyPolls < 4 ? 0x20 : 0x21;  // divisor code 1 in bits 6-5
    }
    if (op.kind == OpKind::PortRead && op.target == 0x60A) return 100;
    return std::nullopt;
  };
  double value = 0;
  ASSERT_EQ(chip.ReadValue(0, 2, 1, 0, 0, 0, value), 1);
  EXPECT_EQ(value, 2400.0);
  // Overflow check and clear, three polls until ready, divisor, count.
  EXPECT_EQ(bus.ops, (Ops{portR(0x60B), portW(0x60B, 0x04), portR(0x60B), portR(0x60B), portR(0x60B), portR(0x60B),
                          portR(0x60A)}));
}

// For count 1 the intermediate value is cut to eight bits before the shift: 16000 & 0xFF = 128,
// and shifted right once that is 64.
TEST_F(N87366Test, FanRawTable) {
  EXPECT_EQ(n87366FanRaw(100, 1), 40);
  EXPECT_EQ(n87366FanRaw(0, 0), 0);
  EXPECT_EQ(n87366FanRaw(1, 0), static_cast<uint8_t>(16000 & 0xFF) >> 1);
  EXPECT_EQ(n87366FanRaw(255, 0), 31);
}

// Channel 0x61 selects input 1 at 0x649 and writes 1 to 0x64A. It polls 0x64A, reads 0xF8 (−8)
// from 0x64B, and writes 0x80 back to 0x64A. Channel 0x40 is refused.
TEST_F(N87366Test, ChannelsConvertAndAcknowledge) {
  setUpBases();
  ASSERT_EQ(chip.Initialize(), 1);
  bus.ops.clear();
  bus.setPort(0x64A, 0x80);
  bus.setPort(0x64B, 0xF8);
  bus.reader = nullptr;
  double value = 0;
  ASSERT_EQ(chip.ReadValue(0, 0x61, 1, 0, 0, 0, value), 1);
  EXPECT_EQ(value, -8.0);
  EXPECT_EQ(bus.ops, (Ops{portW(0x649, 1), portW(0x64A, 1), portR(0x64A), portR(0x64A), portR(0x64A), portR(0x64A),
                          portR(0x64B), portW(0x64A, 0x80)}))
      << "the written 1 reads back without the ready bit: polled four times";
  uint8_t raw = 0;
  EXPECT_EQ(chip.ReadRaw(0, 0x40, raw), 0);
}

}  // namespace
}  // namespace osm::hw
