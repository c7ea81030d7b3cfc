// Super-I/O configuration spaces as the drivers' sequences meet them: entry
// keys, exit, logical devices, and I/O blocks that follow their base registers.
#include <gtest/gtest.h>

#include <chrono>

#include "boardsim_process.h"
#include "smb_device.h"
#include "testing/wait_until.h"

namespace osm::boardsim {
namespace {

using testing::BoardSimProcess;

struct SuperIoTest : ::testing::Test {
  hw::SmbDevice device;

  // The process is returned to the test so the simulator lives as long as the test body; the
  // device opens against its socket.
  BoardSimProcess start(const char* board) {
    auto sim = BoardSimProcess::fromText(board);
    EXPECT_TRUE(device.Open(sim.deviceSetting()));
    return sim;
  }
  uint8_t configRead(uint32_t port, uint8_t reg) {
    uint8_t value = 0xEE;
    EXPECT_TRUE(device.IndexedRead(port, reg, value));
    return value;
  }
  void keys(uint32_t port, std::initializer_list<uint8_t> bytes) {
    // Every key byte is a plain write to the index port.
    for (uint8_t b : bytes) EXPECT_TRUE(device.PortWrite(port, 0xFF, b));
  }
};

constexpr const char* kWinbondBoard = R"(
superio 0x2E W83627HF
ldn 0x2E 0x08
ldn 0x2E 0x0B base=0x290 active=1
chip hwm W83627HF smbus=0x5A lpc=sio:0x2E
)";

TEST_F(SuperIoTest, WinbondSpaceOpensOnlyBetweenKeyAndExit) {
  auto sim = start(kWinbondBoard);
  // Before the key the data port reads 0xFF.
  EXPECT_EQ(configRead(0x2E, 0x20), 0xFF) << "closed: the data port floats";
  keys(0x2E, {0x87});
  EXPECT_EQ(configRead(0x2E, 0x20), 0xFF) << "half a key";
  // Two 0x87 writes in a row open the space, the same pair the later tests send.
  keys(0x2E, {0x87, 0x01, 0x87, 0x87});
  EXPECT_EQ(configRead(0x2E, 0x20), 0x52);
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x07, 0x08));
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0xF6, 0x0A));
  EXPECT_EQ(configRead(0x2E, 0xF6), 0x0A);
  EXPECT_EQ(configRead(0x2E, 0x07), 0x08);
  keys(0x2E, {0xAA});
  EXPECT_EQ(configRead(0x2E, 0x20), 0xFF);
  // The write still succeeds at the port, but the peek below shows register 0xF6 kept 0x0A.
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0xF6, 0x55)) << "ignored while closed";
  EXPECT_EQ(sim.ctlText({"peek", "sio", "0x2E", "8", "0xF6"}), "0x0A\n");
  EXPECT_EQ(sim.ctlText({"peek", "sio", "0x2E", "global", "0x07"}), "0x08\n");
}

TEST_F(SuperIoTest, HardwareMonitorFollowsItsBaseAndAddressRegisters) {
  auto sim = start(kWinbondBoard);
  uint8_t value = 0;
  // The first kind of board set-up: new base 0x0C00, activate, new SMBus address.
  keys(0x2E, {0x87, 0x87});
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x07, 0x0B));
  // 0x60 and 0x61 take the high and low bytes, so the new base is 0x0C00 and the data port is
  // 0x0C05.
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x60, 0x0C));
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x61, 0x00));
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x30, 0x01));
  // 0x2C in register 0x48 moves the chip to SMBus address 0x58, since 0x2C shifted left once is
  // 0x58, just as the original 0x2D corresponds to 0x5A.
  EXPECT_TRUE(device.IndexedWrite(0x0C05, 0x48, 0x2C));
  keys(0x2E, {0xAA});
  EXPECT_FALSE(device.IndexedRead(0x295, 0x48, value)) << "the old base decodes nothing";
  EXPECT_FALSE(device.SmbusReadByte(0x5A, 0x48, value));
  ASSERT_TRUE(device.SmbusReadByte(0x58, 0x48, value));
  EXPECT_EQ(value, 0x2C);
  // Deactivated, the LPC window disappears; the SMBus side stays.
  keys(0x2E, {0x87, 0x87});
  // Clearing 0x30 deactivates the logical device.
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x30, 0x00));
  keys(0x2E, {0xAA});
  EXPECT_FALSE(device.IndexedRead(0x0C05, 0x48, value));
  EXPECT_TRUE(device.SmbusReadByte(0x58, 0x48, value));
}

TEST_F(SuperIoTest, IteKeyAndExitThroughConfigControl) {
  auto sim = start(R"(
superio 0x2E IT8712
ldn 0x2E 0x04 base=0x290 active=1
chip ec IT8712 lpc=sio:0x2E
)");
  // The Winbond pair written here is ignored by this part.
  keys(0x2E, {0x87, 0x87});
  EXPECT_EQ(configRead(0x2E, 0x20), 0xFF) << "the Winbond key does not open it";
  keys(0x2E, {0x87, 0x01, 0x55, 0x55});
  EXPECT_EQ(configRead(0x2E, 0x20), 0x87);
  EXPECT_EQ(configRead(0x2E, 0x21), 0x12);
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x07, 0x04));
  // 0x60 and 0x61 read back base 0x0290 from the ldn line.
  EXPECT_EQ(configRead(0x2E, 0x60), 0x02);
  EXPECT_EQ(configRead(0x2E, 0x61), 0x90);
  keys(0x2E, {0xAA});
  EXPECT_EQ(configRead(0x2E, 0x20), 0x87) << "0xAA does not leave an IT8712";
  // Writing 0x02 to configuration control register 0x02 closes the space, which 0xAA did not.
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x02, 0x02));
  EXPECT_EQ(configRead(0x2E, 0x20), 0xFF);
  EXPECT_EQ(configRead(0x295, 0x58), 0x90) << "environment controller at base + 5";
}

TEST_F(SuperIoTest, NationalPartsNeedNoKeyAndSecondPortIsSeparate) {
  auto sim = start(R"(
superio 0x4E PC87417
sioreg 0x4E global 0x22 0x00
ldn 0x4E 0x04 base=0x800 active=0
chip wdt PC87417-WDT sio=0x4E
)");
  uint8_t value = 0;
  EXPECT_FALSE(device.IndexedRead(0x2E, 0x20, value)) << "nothing at 0x2E on this board";
  keys(0x4E, {0x87, 0x87});  // written by habit: plain index writes here
  EXPECT_EQ(configRead(0x4E, 0x20), 0xEE);
  // Logical device 0x04 was described inactive at base 0x800, so its ports do not answer until
  // 0x30 is set.
  EXPECT_FALSE(device.PortWrite(0x810, 0xFF, 1)) << "watchdog unit not active yet";
  EXPECT_TRUE(device.IndexedWrite(0x4E, 0x07, 0x04));
  EXPECT_TRUE(device.IndexedWrite(0x4E, 0x30, 0x01));
  keys(0x4E, {0xAA});
  EXPECT_EQ(configRead(0x4E, 0x20), 0xEE) << "no exit either";
  EXPECT_TRUE(device.PortWrite(0x812, 0xFF, 0));
  EXPECT_TRUE(device.PortWrite(0x811, 0xFF, 0xFF));
  EXPECT_TRUE(device.PortWrite(0x810, 0xFF, 1));
  EXPECT_EQ(sim.ctlText({"peek", "port", "0x811"}), "0xFF\n");
}

TEST_F(SuperIoTest, W83627hfWatchdogCountsDownAndFlagsTheTimeout) {
  auto sim = start(kWinbondBoard);
  keys(0x2E, {0x87, 0x87});
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x07, 0x08));
  // 0xF6 = 1 starts a one-second count and 0x30 = 1 activates the unit.
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0xF5, 0x04));  // seconds
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0xF6, 0x01));
  EXPECT_TRUE(device.IndexedWrite(0x2E, 0x30, 0x01));
  // The simulated chip counts once a second of its own clock.
  EXPECT_TRUE(::osm::testing::waitUntil([&] { return (configRead(0x2E, 0xF7) & 0x10) != 0; },
                                        std::chrono::seconds(60)));
  // After the timeout the counter itself reads 0.
  EXPECT_EQ(configRead(0x2E, 0xF6), 0x00);
}

}  // namespace
}  // namespace osm::boardsim
