/*
 * Tests the Winbond monitor drivers against the fixture's recorded bus: the W83627HF over SMBus
 * (slave 0x58 unless changed), its LPC variant through an index/data port pair, and the W83782d,
 * whose reads take several samples with recorded pauses. Reads select a bank through 0x4E before
 * the register is read. Fan readings combine divisor code bits from 0x47/0x4B and 0x5D with a
 * count register. Board numbers set through SetParam("BOARD") add Super-I/O setup, port bits
 * around accesses, or extra bank-4 writes at Initialize.
 */
#include <gtest/gtest.h>

#include "chip_test_fixture.h"
#include "w83627hf.h"
#include "w83627hf_lpc.h"
#include "w83782d.h"

namespace osm::hw {
namespace {

using namespace testing;
using Ops = std::vector<Op>;

// Traced with integer steps: count 0x87 with code 1 is 135000/135 = 1000, /2 = 500, /6 = 83. Count
// 100 with code 7 is 1350/128 = 10, /6 = 1. Counts 0 and 255 give 0 whatever the code.
TEST(WinbondFanRaw, FollowsTheCountFormulaAndTreatsStoppedFansAsZero) {
  struct Case {
    uint8_t count, code, raw;
  } cases[] = {
      {0x87, 1, 83},                       // (135000/135)/2/6
      {0, 1, 0}, {1, 0, 0}, {255, 3, 0},   // no fan, stopped fan
      {254, 0, 88},                        // slowest measurable
      {2, 0, static_cast<uint8_t>(11250)}, // beyond a byte: cut like the chip's byte
      {100, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.count});
    EXPECT_EQ(winbondFanRaw(c.count, c.code), c.raw);
  }
}

struct W83627hfTest : ChipTest {
  W83627hf chip{device};
  double value = -1;
  // Shorthand for ReadValue with m as its third argument, 0 for the next three, and the result
  // stored in value.
  int read(uint8_t channel, uint8_t reg, int32_t m = 1) { return chip.ReadValue(channel, reg, m, 0, 0, 0, value); }
};

TEST_F(W83627hfTest, FanReadsDivisorBitsThenCountAndGivesRpm) {
  bus.setSmb(0x58, 0x47, 0x10);  // fan 1 divisor code bits 1-0 = 1
  bus.setSmb(0x58, 0x5D, 0x00);
  bus.setSmb(0x58, 0x28, 0x87);
  // Expected order: read 0x4E and write it back with bank 0, read the divisor bits in 0x47 and
  // 0x5D, then the count. 0x87 with code 1 gives raw 83, and 83 × 60 = 4980.
  ASSERT_EQ(read(0, 0x28), 1);
  EXPECT_EQ(value, 4980.0);
  EXPECT_EQ(bus.ops, (Ops{smbR(0x58, 0x4E), smbW(0x58, 0x4E, 0x00), smbR(0x58, 0x47), smbR(0x58, 0x5D),
                          smbR(0x58, 0x28)}));
}

TEST_F(W83627hfTest, DivisorBitTwoComesFrom0x5D) {
  bus.setSmb(0x58, 0x4B, 0xC0);  // fan 3 code bits 1-0 = 3
  bus.setSmb(0x58, 0x5D, 0x80);  // fan 3 code bit 2
  bus.setSmb(0x58, 0x2A, 10);
  // Bits 7-6 of 0x4B give 3 and bit 7 of 0x5D adds 4, so the code is 7.
  uint8_t raw = 0;
  ASSERT_EQ(chip.ReadRaw(0, 0x2A, raw), 1);
  EXPECT_EQ(raw, winbondFanRaw(10, 7));
}

TEST_F(W83627hfTest, TemperaturesAreSignedAndImplausiblyLowReadsAsZero) {
  // Raw bytes are two's complement: 0xEC (-20) is kept, while 0xEB (-21) and 0x80 (-128) read as
  // 0, so the cutoff lies between -20 and -21.
  struct Case {
    uint8_t raw;
    double celsius;
  } cases[] = {{0xEC, -20.0}, {0xEB, 0.0}, {0x7F, 127.0}, {0x80, 0.0}, {0xFF, -1.0}, {0x28, 40.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.raw});
    bus.setSmb(0x58, 0x27, c.raw);
    ASSERT_EQ(read(0, 0x27), 1);
    EXPECT_EQ(value, c.celsius);
  }
}

TEST_F(W83627hfTest, BankTemperaturesReadWholeDegreesOfTheChannelsBank) {
  // The reader answers 0x50 by the bank bits of 0x4E at that moment: 55 only in bank 2, else 33.
  // The value therefore shows which bank was selected.
  bus.reader = [this](const Op& op) -> std::optional<uint8_t> {
    if (op.kind == OpKind::SmbRead && op.index == 0x50) return (bus.smb(0x58, 0x4E) & 7) == 2 ? 55 : 33;
    return std::nullopt;
  };
  bus.setSmb(0x58, 0x4E, 0x80);
  ASSERT_EQ(read(2, 0x82), 1);
  EXPECT_EQ(value, 55.0);
  EXPECT_EQ(bus.smb(0x58, 0x4E), 0x82) << "bank bits replaced, bit 7 kept";
  EXPECT_EQ(bus.ops.back(), smbR(0x58, 0x51));
  ASSERT_EQ(read(1, 0x81), 1);
  EXPECT_EQ(value, 33.0);
}

TEST_F(W83627hfTest, Register0x5AReportsOnlyBitFour) {
  // 0x35 & 0x10 = 0x10, hence 16.
  bus.setSmb(0x58, 0x5A, 0x35);
  ASSERT_EQ(read(0, 0x5A), 1);
  EXPECT_EQ(value, 16.0);
}

TEST_F(W83627hfTest, OtherRegistersAreUnsignedLinear) {
  bus.setSmb(0x58, 0x20, 0xC8);
  ASSERT_EQ(chip.ReadValue(0, 0x20, 16, 0, 13, 0, value), 1);  // 16 mV steps
  // 0xC8 is 200, and 200 × 16 = 3200, reported as 3.2.
  EXPECT_NEAR(value, 3.2, 1e-9);
}

TEST_F(W83627hfTest, AChipThatStopsAnsweringFailsOnlyThatReading) {
  bus.setSmb(0x58, 0x20, 0x80);
  // failAt covers the three operations of one read (bank read, bank write, register read). Each
  // failure leaves value at 0, and after clearing fails the same read gives 0x80 × 1 = 128.
  for (size_t failAt = 0; failAt < 3; ++failAt) {
    SCOPED_TRACE(failAt);
    bus.failFrom(failAt);
    value = -1;
    EXPECT_EQ(read(0, 0x20), 0);
    EXPECT_EQ(value, 0.0);
    bus.fails = nullptr;
    EXPECT_EQ(read(0, 0x20), 1);
    EXPECT_EQ(value, 128.0);
  }
}

TEST_F(W83627hfTest, InitializeOnBoard9012DiscoversTheAddressAndWritesBoardRegisters) {
  chip.SetParam("BOARD", 9012);
  chip.SetParam("CLK", 2);
  chip.SetParam("DIODE", 0x50);
  // Discovery reads base 0x0C00 from logical device 0x0B, then register 0x48 at 0x0C05 gives 0x2D,
  // which is shifted to slave 0x5A. The board's bank-4 writes (0x4E 0x84, 0x55, 0x56) come last.
  bus.setIdx(0x2E, 0x60, 0x0C);
  bus.setIdx(0x2E, 0x61, 0x00);
  bus.setIdx(0x0C05, 0x48, 0x2D);
  bus.setSmb(0x5A, 0x4B, 0xFF);
  bus.setSmb(0x5A, 0x5D, 0x20);
  bus.setSmb(0x5A, 0x59, 0xFF);
  ASSERT_EQ(chip.Initialize(), 1);
  EXPECT_EQ(chip.IsInitialized(), 1);
  EXPECT_EQ(chip.slave(), 0x5A);
  EXPECT_EQ(bus.writes(),
            (Ops{portW(0x2E, 0x87), portW(0x2E, 0x87), idxW(0x2E, 0x07, 0x0B), portW(0x2E, 0xAA),
                 smbW(0x5A, 0x4E, 0x80), smbW(0x5A, 0x4D, 0x95), smbW(0x5A, 0x43, 0xFF), smbW(0x5A, 0x44, 0x3F),
                 smbW(0x5A, 0x4E, 0x84), smbW(0x5A, 0x51, 0x03), smbW(0x5A, 0x4E, 0x80), smbW(0x5A, 0x4B, 0xFB),
                 smbW(0x5A, 0x5D, 0x2F), smbW(0x5A, 0x59, 0xDF), smbW(0x5A, 0x40, 0x01), smbW(0x5A, 0x4E, 0x84),
                 smbW(0x5A, 0x55, 0x18), smbW(0x5A, 0x56, 0x18)}));
}

TEST_F(W83627hfTest, FailedAddressDiscoveryKeepsTheConfiguredAddress) {
  chip.SetParam("BOARD", 9016);
  chip.SetParam("SLVADD", 0x5C);
  // Every Super-I/O index read fails, so discovery returns early and SLVADD's 0x5C stays.
  bus.fails = [](const Op& op) { return op.kind == OpKind::IdxRead && op.target == 0x2E; };
  chip.Initialize();
  EXPECT_EQ(chip.slave(), 0x5C);
}

TEST_F(W83627hfTest, AFailingInitStepStopsWithoutEndAccess) {
  chip.SetParam("BOARD", 9015);
  // Initialize returns as soon as the 0x43 write fails, skipping the bank-4 writes and EndAccess.
  bus.fails = [](const Op& op) { return op.kind == OpKind::SmbWrite && op.index == 0x43; };
  EXPECT_EQ(chip.Initialize(), 0);
  EXPECT_EQ(chip.IsInitialized(), 0);
  EXPECT_EQ(bus.ops.back(), smbW(0x58, 0x43, 0xFF));
}

TEST_F(W83627hfTest, BoardPortBitsBracketEveryAccess) {
  chip.SetParam("BOARD", 9015);
  // For board 9015 the bracket port is 0x50F; its read comes first and its final write comes after
  // the SMBus read.
  bus.setPort(0x50F, 0xAD);
  bus.setSmb(0x58, 0x20, 7);
  uint8_t raw = 0;
  ASSERT_EQ(chip.ReadRaw(0, 0x20, raw), 1);
  EXPECT_EQ(bus.ops.front(), portR(0x50F));
  EXPECT_EQ(bus.ops[1], portW(0x50F, 0xB5)) << "bit 3 cleared, bit 4 set";
  EXPECT_EQ(bus.ops.back(), portW(0x50F, 0xBD)) << "bits 3 and 4 set";
}

TEST_F(W83627hfTest, Board9019ReadsTheChipEvenWhenItsPortFails) {
  chip.SetParam("BOARD", 9019);
  // Board 9019's port is 0x48F. When its read fails no port write follows, yet the chip register
  // is still read.
  bus.fails = [](const Op& op) { return op.target == 0x48F; };
  bus.setSmb(0x58, 0x21, 0x99);
  uint8_t raw = 0;
  ASSERT_EQ(chip.ReadRaw(0, 0x21, raw), 1);
  EXPECT_EQ(raw, 0x99);
  for (const Op& op : bus.ops) EXPECT_NE(op.kind, OpKind::PortWrite) << "no write after a failed port read";
}

TEST_F(W83627hfTest, FanPwmSetsTheDivisorOfItsFanThenTheDuty) {
  bus.setSmb(0x58, 0x47, 0xFF);
  bus.setSmb(0x58, 0x5D, 0x00);
  // Duty register 0x5B drives fan 2, so the clipped code lands in 0x47 bits 7-6 (0xFF → 0xBF) and
  // 0x5D bit 6. 0x5E is refused.
  ASSERT_EQ(chip.ApplyFanPwm(0x5B, 9, 0x80), 1);  // code clipped to 6 (binary 110)
  EXPECT_EQ(bus.smb(0x58, 0x47), 0xBF) << "fan 2 bits 7-6 = 2";
  EXPECT_EQ(bus.smb(0x58, 0x5D), 0x40) << "fan 2 code bit 2";
  EXPECT_EQ(bus.smb(0x58, 0x5B), 0x80);
  EXPECT_EQ(chip.ApplyFanPwm(0x5E, 1, 0x80), 0);
}

TEST_F(W83627hfTest, FanPwm2WithAnUnknownCountRegisterWritesOnlyTheDuty) {
  // Count register 0x30 matches no fan, so only the bank select and the duty are written. Duty
  // register 0x5F is refused.
  ASSERT_EQ(chip.ApplyFanPwm2(0x5A, 0x30, 3, 0x40), 1);
  EXPECT_EQ(bus.writes(), (Ops{smbW(0x58, 0x4E, 0x00), smbW(0x58, 0x5A, 0x40)}));
  EXPECT_EQ(chip.ApplyFanPwm2(0x5F, 0x28, 3, 0x40), 0);
}

TEST_F(W83627hfTest, FanDutyReadsBackThePwmRegister) {
  bus.setSmb(0x58, 0x5A, 0x99);
  uint8_t duty = 0;
  ASSERT_EQ(chip.ReadFanDuty(0x5A, duty), 1);
  EXPECT_EQ(duty, 0x99);
  EXPECT_EQ(chip.ReadFanDuty(0x5E, duty), 0);
}

struct W83627hfLpcTest : ChipTest {
  W83627hfLpc chip{device};
};

TEST_F(W83627hfLpcTest, UsesTheLpcPortPairWithoutBoardBits) {
  // Reads go through index port 0x295 with the same 0x4E bank select, and no board port access.
  chip.SetParam("LPCADD", 0x295);
  bus.setIdx(0x295, 0x20, 0x42);
  uint8_t raw = 0;
  ASSERT_EQ(chip.ReadRaw(0, 0x20, raw), 1);
  EXPECT_EQ(raw, 0x42);
  EXPECT_EQ(bus.ops, (Ops{idxR(0x295, 0x4E), idxW(0x295, 0x4E, 0), idxR(0x295, 0x20)}));
}

TEST_F(W83627hfLpcTest, VbatMonitorSetupDependsOnTheBoard) {
  // Initialize reads 0x5D (0xA6 here) and writes a value that depends on the board.
  struct Case {
    uint32_t board;
    uint8_t written;
  } cases[] = {{0, 0xAF}, {9008, 0x09}, {9027, 0xA1}, {9028, 0xA1}, {9029, 0xA1}, {9030, 0xA5}, {9031, 0xAF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    bus.setIdx(0x295, 0x5D, 0xA6);
    chip.SetParam("BOARD", c.board);
    ASSERT_EQ(chip.Initialize(), 1);
    EXPECT_EQ(bus.idx(0x295, 0x5D), c.written);
    EXPECT_EQ(bus.writes().back(), idxW(0x295, 0x40, 0x01)) << "no board register step";
  }
}

struct W83782dTest : ChipTest {
  W83782d chip{device, recordPause()};
  uint8_t raw = 0;
};

TEST_F(W83782dTest, KeepsTheMedianOfThreeSamples) {
  // The trimmed mean drops 90 and 40, leaving 41.
  smbSamples(0x5C, 0x20, {40, 90, 41});
  ASSERT_EQ(chip.ReadRaw(0, 0x20, raw), 1);
  EXPECT_EQ(raw, 41);
}

TEST_F(W83782dTest, SamplingStopsAtTheFirstFailure) {
  // The second sample read fails, so ReadRaw returns 0 at once with raw untouched.
  bus.fails = [n = 0](const Op& op) mutable { return op.kind == OpKind::SmbRead && op.index == 0x20 && ++n == 2; };
  EXPECT_EQ(chip.ReadRaw(0, 0x20, raw), 0);
  EXPECT_EQ(raw, 0);
  EXPECT_EQ(bus.ops.back(), smbR(0x5C, 0x20));
}

TEST_F(W83782dTest, Board9025ReadsBankTemperaturesTenHigher) {
  bus.setSmb(0x5C, 0x50, 30);
  chip.SetParam("BOARD", 9025);
  ASSERT_EQ(chip.ReadRaw(1, 0x81, raw), 1);
  EXPECT_EQ(raw, 40);
  chip.SetParam("BOARD", 0);
  ASSERT_EQ(chip.ReadRaw(1, 0x81, raw), 1);
  EXPECT_EQ(raw, 30);
}

TEST_F(W83782dTest, ExtraFanInputsExistOnlyOnBoard9020) {
  // Input 0x84 is refused before any bus access because the board is not 9020.
  EXPECT_EQ(chip.ReadRaw(0, 0x84, raw), 0);
  EXPECT_TRUE(bus.ops.empty());
}

TEST_F(W83782dTest, Board9020SetsUpAndSelectsMultiplexedFanInputs) {
  chip.SetParam("BOARD", 9020);
  // The Super-I/O answers at 0x4E only.
  bus.setIdx(0x2E, 0x20, 0x00);
  // Setup at 0x4E clears bit 2 of 0x24, selects and activates logical device 7, and stores base
  // 0x080F as 0x800. Reading input 0x85 then rewrites port base+6, pauses 60 ms and reads fan 3's
  // count.
  bus.setIdx(0x4E, 0x20, 0xEE);
  bus.setIdx(0x4E, 0x24, 0xFF);
  bus.setIdx(0x4E, 0x60, 0x08);
  bus.setIdx(0x4E, 0x61, 0x0F);
  ASSERT_EQ(chip.Initialize(), 1);
  EXPECT_EQ(chip.inputSelectBase(), 0x800u);
  EXPECT_EQ(bus.idx(0x4E, 0x24), 0xFB);
  EXPECT_EQ(bus.idx(0x4E, 0x07), 7);
  EXPECT_EQ(bus.idx(0x4E, 0x30), 1);
  EXPECT_EQ(bus.writes().back(), portW(0x4E, 0xAA));

  bus.ops.clear();
  bus.setPort(0x806, 0xFF);
  bus.setSmb(0x5C, 0x4B, 0x40);  // fan 3 code 1
  bus.setSmb(0x5C, 0x5D, 0x00);
  bus.setSmb(0x5C, 0x2A, 0x87);
  double value = 0;
  ASSERT_EQ(chip.ReadValue(0, 0x85, 1, 0, 0, 0, value), 1);
  EXPECT_EQ(value, 4980.0);
  EXPECT_EQ(bus.ops[1], portW(0x806, 0xD3)) << "bits 7-6, 1-0 kept, bit 4 set for input 0x85";
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(60)}));
}

TEST_F(W83782dTest, Board9020SetupFailsWithoutTheSuperIo) {
  chip.SetParam("BOARD", 9020);
  // With no chip ID set on either port, setup fails and IsInitialized stays 0.
  EXPECT_EQ(chip.Initialize(), 0);
  EXPECT_EQ(chip.IsInitialized(), 0);
}

TEST_F(W83782dTest, BoardRegistersAtInitialisation) {
  // Only the last writes of each Initialize are compared: the board's bank-4 writes, or for board
  // 0 just 0x40 0x01.
  struct Case {
    uint32_t board;
    Ops tail;
  } cases[] = {
      {9002, {smbW(0x5C, 0x4E, 0x84), smbW(0x5C, 0x56, 0x14)}},
      {9016, {smbW(0x5C, 0x4E, 0x84), smbW(0x5C, 0x55, 0x10), smbW(0x5C, 0x56, 0x10)}},
      {9017, {smbW(0x5C, 0x4E, 0x84), smbW(0x5C, 0x55, 0x10), smbW(0x5C, 0x56, 0x10)}},
      {9018, {smbW(0x5C, 0x4E, 0x84), smbW(0x5C, 0x55, 0x10), smbW(0x5C, 0x56, 0x10)}},
      {9022, {smbW(0x5C, 0x4E, 0x84), smbW(0x5C, 0x55, 0x10), smbW(0x5C, 0x56, 0x10)}},
      {9026, {smbW(0x5C, 0x4E, 0x84), smbW(0x5C, 0x54, 0x42)}},
      {0, {smbW(0x5C, 0x40, 0x01)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    bus.ops.clear();
    chip.SetParam("BOARD", c.board);
    ASSERT_EQ(chip.Initialize(), 1);
    const Ops writes = bus.writes();
    EXPECT_EQ(Ops(writes.end() - static_cast<long>(c.tail.size()), writes.end()), c.tail);
  }
}

TEST_F(W83782dTest, PwmRegistersMapToTheirFans) {
  // Traced: 0x5A puts code 2 in 0x47 bits 7-6 (0x80), 0x5B puts code 1 in bits 5-4 (0x90), and
  // 0x5E puts code 3 in 0x4B bits 7-6 (0xC0). 0x5F sets no divisor.
  bus.setSmb(0x5C, 0x47, 0x00);
  bus.setSmb(0x5C, 0x4B, 0x00);
  ASSERT_EQ(chip.ApplyFanPwm(0x5A, 2, 0x11), 1);
  EXPECT_EQ(bus.smb(0x5C, 0x47), 0x80) << "0x5A drives fan 2";
  ASSERT_EQ(chip.ApplyFanPwm(0x5B, 1, 0x22), 1);
  EXPECT_EQ(bus.smb(0x5C, 0x47), 0x90) << "0x5B drives fan 1";
  ASSERT_EQ(chip.ApplyFanPwm(0x5E, 3, 0x33), 1);
  EXPECT_EQ(bus.smb(0x5C, 0x4B), 0xC0);
  const size_t before = bus.writes().size();
  ASSERT_EQ(chip.ApplyFanPwm(0x5F, 3, 0x44), 1);
  EXPECT_EQ(bus.writes().size(), before + 2) << "bank and duty only";
  uint8_t duty = 0;
  ASSERT_EQ(chip.ReadFanDuty(0x5F, duty), 1);
  EXPECT_EQ(duty, 0x44);
  EXPECT_EQ(chip.ApplyFanPwm2(0x59, 0x28, 1, 1), 0);
}

}  // namespace
}  // namespace osm::hw
