/*
 * Checks selectWatchdog and two Super-I/O watchdog drivers against the fixture's bus, which serves
 * preset indexed values and records every operation. W83627HF tests compare whole write sequences:
 * two 0x87 writes to 0x2E enter configuration mode, logical device 8 is selected, registers are
 * read-modify-written, and 0xAA leaves. The PC87417 driver must find its chip and base through Get
 * before Set and Put may touch the base-relative ports.
 */
#include <gtest/gtest.h>

#include "board_watchdog.h"
#include "chip_test_fixture.h"
#include "pc87417_watchdog.h"
#include "w83627hf_watchdog.h"

namespace osm::hw {
namespace {

using namespace testing;
using Ops = std::vector<Op>;

TEST(SelectWatchdog, ByNameIgnoringCase) {
  SmbDevice device;
  // Matching ignores case, and the W83627HF_2 name also yields this watchdog. A bare prefix or an
  // empty name yields nullptr.
  EXPECT_NE(dynamic_cast<W83627hfWatchdog*>(selectWatchdog("w83627hf", device).get()), nullptr);
  EXPECT_NE(dynamic_cast<W83627hfWatchdog*>(selectWatchdog("W83627HF_2", device).get()), nullptr);
  EXPECT_NE(dynamic_cast<Pc87417Watchdog*>(selectWatchdog("pc87417", device).get()), nullptr);
  EXPECT_EQ(selectWatchdog("W83627", device), nullptr);
  EXPECT_EQ(selectWatchdog("", device), nullptr);
}

struct W83627hfWatchdogTest : ChipTest {
  W83627hfWatchdog watchdog{device};
};

TEST_F(W83627hfWatchdogTest, ArmingInMinutesAndSeconds) {
  // Bit 0 of flags picks minutes: 0xF5 goes from 0xCA to 0xCE with it and to 0xC6 without it. 0xF7
  // is masked to 0x2F, and count 300 is cut to 0x2C.
  struct Case {
    int count, flags;
    uint8_t f5, f6;
  } cases[] = {{255, 1, 0xCE, 0xFF}, {10, 0, 0xC6, 0x0A}, {300, 3, 0xCE, 0x2C}, {0, 2, 0xC6, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    bus.ops.clear();
    bus.setIdx(0x2E, 0xF5, 0xCA);
    bus.setIdx(0x2E, 0xF7, 0xFF);
    bus.setIdx(0x2E, 0x30, 0x00);
    ASSERT_EQ(watchdog.Set(c.count, c.flags), 1);
    EXPECT_EQ(bus.writes(), (Ops{portW(0x2E, 0x87), portW(0x2E, 0x87), idxW(0x2E, 0x07, 8), idxW(0x2E, 0xF5, c.f5),
                                 idxW(0x2E, 0xF7, 0x2F), idxW(0x2E, 0xF6, c.f6), idxW(0x2E, 0x30, 0x01),
                                 portW(0x2E, 0xAA)}));
  }
}

TEST_F(W83627hfWatchdogTest, GetPreparesTheWatchdogOnTheRightChip) {
  // Get enters and exits once to check the ID, then enters again: 0x2B goes 0xFF → 0xEF, the count
  // is zeroed, 0xF7 goes to 0x0F and activate goes 0x80 → 0x81.
  bus.setIdx(0x2E, 0x20, 0x52);
  bus.setIdx(0x2E, 0x2B, 0xFF);
  bus.setIdx(0x2E, 0xF7, 0xFF);
  bus.setIdx(0x2E, 0x30, 0x80);
  ASSERT_EQ(watchdog.Get(), 1);
  EXPECT_EQ(bus.writes(), (Ops{portW(0x2E, 0x87), portW(0x2E, 0x87), portW(0x2E, 0xAA), portW(0x2E, 0x87),
                               portW(0x2E, 0x87), idxW(0x2E, 0x2B, 0xEF), idxW(0x2E, 0x07, 8), idxW(0x2E, 0xF6, 0),
                               idxW(0x2E, 0xF7, 0x0F), idxW(0x2E, 0x30, 0x81), portW(0x2E, 0xAA)}));
}

TEST_F(W83627hfWatchdogTest, GetOnAnotherChipLeavesLogicalDevice8Alone) {
  bus.setIdx(0x2E, 0x20, 0x60);
  EXPECT_EQ(watchdog.Get(), 0);
  EXPECT_EQ(bus.writes(), (Ops{portW(0x2E, 0x87), portW(0x2E, 0x87), portW(0x2E, 0xAA)}));
}

TEST_F(W83627hfWatchdogTest, PutDeactivates) {
  bus.setIdx(0x2E, 0x30, 0x81);
  ASSERT_EQ(watchdog.Put(), 1);
  EXPECT_EQ(bus.idx(0x2E, 0x30), 0x80);
  EXPECT_EQ(bus.writes().back(), portW(0x2E, 0xAA));
}

TEST_F(W83627hfWatchdogTest, AFailedStepSkipsTheRestAndStaysInConfigurationMode) {
  // Set stops at the failed 0xF7 read and never writes the 0xAA exit.
  bus.fails = [](const Op& op) { return op.kind == OpKind::IdxRead && op.index == 0xF7; };
  EXPECT_EQ(watchdog.Set(255, 1), 0);
  EXPECT_EQ(bus.ops.back(), idxR(0x2E, 0xF7));
  for (const Op& op : bus.writes()) EXPECT_NE(op, portW(0x2E, 0xAA));
}

TEST_F(W83627hfWatchdogTest, ClosedDeviceFailsWithoutRequests) {
  SmbDevice closed;
  W83627hfWatchdog other(closed);
  EXPECT_EQ(other.Get(), 0);
  EXPECT_EQ(other.Set(1, 1), 0);
  EXPECT_EQ(other.Put(), 0);
}

struct Pc87417WatchdogTest : ChipTest {
  Pc87417Watchdog watchdog{device};
};

TEST_F(Pc87417WatchdogTest, SetAndPutFailUntilGetFoundTheUnit) {
  // Without a learned base, nothing reaches the bus.
  EXPECT_EQ(watchdog.Set(10, 0), 0);
  EXPECT_EQ(watchdog.Put(), 0);
  EXPECT_TRUE(bus.ops.empty());
}

TEST_F(Pc87417WatchdogTest, GetFindsTheChipAtTheSecondPortAndLearnsTheBase) {
  // Only 0x4E answers. Base 0x0A40 comes from 0x60 (high byte) and 0x61 (low byte). Set writes
  // base+0x12, then the low count byte (0x34) to base+0x11, then the flags to base+0x10.
  bus.setIdx(0x4E, 0x20, 0xEE);
  bus.setIdx(0x4E, 0x22, 0x01);
  bus.setIdx(0x4E, 0x60, 0x0A);
  bus.setIdx(0x4E, 0x61, 0x40);
  ASSERT_EQ(watchdog.Get(), 1);
  EXPECT_EQ(watchdog.base(), 0x0A40u);
  EXPECT_EQ(bus.idx(0x4E, 0x22), 0x81);
  EXPECT_EQ(bus.idx(0x4E, 0x07), 4);
  EXPECT_EQ(bus.idx(0x4E, 0x30), 1);
  EXPECT_EQ(bus.writes().back(), portW(0x4E, 0xAA));

  bus.ops.clear();
  ASSERT_EQ(watchdog.Set(0x1234, 1), 1);
  EXPECT_EQ(bus.writes(), (Ops{portW(0x0A52, 0), portW(0x0A51, 0x34), portW(0x0A50, 1)}));
  bus.ops.clear();
  ASSERT_EQ(watchdog.Put(), 1);
  EXPECT_EQ(bus.writes(), (Ops{portW(0x0A50, 0)}));
}

TEST_F(Pc87417WatchdogTest, NoChipLeavesConfigurationModeAtTheSecondPort) {
  EXPECT_EQ(watchdog.Get(), 0);
  EXPECT_EQ(bus.writes().back(), portW(0x4E, 0xAA));
  EXPECT_EQ(watchdog.base(), 0u);
}

}  // namespace
}  // namespace osm::hw
