// The operator's control commands, through the test helper and through the
// osm-boardsim ctl command line.
#include <gtest/gtest.h>

#include <cstdio>

#include "boardsim_process.h"
#include "smb_device.h"
#include "testing/command_output.h"

namespace osm::boardsim {
namespace {

using testing::BoardSimProcess;

constexpr const char* kBoard = R"(
board-number 26
pci 0 0 0 0x50 0x2000
rtc 0x61 0x01
port 0x538 0x02
superio 0x2E W83627HF
ldn 0x2E 0x08
chip hwm W83627HF smbus=0x58
sensor "System Temp" hwm temp1 38
sensor "CPU1 Fan" hwm fan1 4500
sensor "+12V" hwm in4 12.0 scale=3.8125
)";

struct ControlTest : ::testing::Test {
  // Unlike the chip model suite, each test starts its own simulator, so pokes and sensor changes
  // do not carry over.
  BoardSimProcess sim = BoardSimProcess::fromText(kBoard);
  hw::SmbDevice device;
  void SetUp() override { ASSERT_TRUE(device.Open(sim.deviceSetting())); }
  uint8_t smb(uint8_t reg) {
    uint8_t value = 0;
    EXPECT_TRUE(device.SmbusReadByte(0x58, reg, value));
    return value;
  }
};

TEST_F(ControlTest, PeekAndPokeEveryRegisterSpace) {
  struct Case {
    std::vector<std::string> poke, peek;
    std::string expected;
  };
  // Each case pokes a location and peeks it back; PCI values print as eight hex digits, the byte
  // spaces as two.
  const Case cases[] = {
      {{"poke", "smbus", "0x58", "0x2B", "0x91"}, {"peek", "smbus", "0x58", "0x2B"}, "0x91\n"},
      {{"poke", "chip", "hwm", "0x52", "0x33", "bank=4"}, {"peek", "chip", "hwm", "0x52", "bank=4"}, "0x33\n"},
      {{"poke", "port", "0x538", "0x00"}, {"peek", "port", "0x538"}, "0x00\n"},
      {{"poke", "sio", "0x2E", "8", "0xF5", "0x0C"}, {"peek", "sio", "0x2E", "8", "0xF5"}, "0x0C\n"},
      {{"poke", "sio", "0x2E", "global", "0x2B", "0xC0"}, {"peek", "sio", "0x2E", "global", "0x2B"}, "0xC0\n"},
      {{"poke", "rtc", "0x61", "0x00"}, {"peek", "rtc", "0x61"}, "0x00\n"},
      {{"poke", "pci", "0", "0", "0", "0x50", "0x4000"}, {"peek", "pci", "0", "0", "0", "0x50"}, "0x00004000\n"},
  };
  for (const auto& c : cases) {
    // The second word names the register space, which identifies the failing case.
    EXPECT_TRUE(sim.ctl(c.poke).ok) << c.poke[1];
    EXPECT_EQ(sim.ctlText(c.peek), c.expected) << c.peek[1];
  }
  // What the driver then sees.
  uint8_t value = 0;
  uint32_t dword = 0;
  // The clock byte poked at 0x61 is read through index port 0x70.
  EXPECT_TRUE(device.IndexedRead(0x70, 0x61, value));
  EXPECT_EQ(value, 0x00);
  EXPECT_TRUE(device.ConfigReadDword(0, 0, 0, 0x50, dword));
  EXPECT_EQ(dword, 0x4000u);
  // 0x84 selects bank 4 with bit 7 set, so the byte poked into chip space with bank=4 appears at
  // SMBus register 0x52.
  device.SmbusWriteByte(0x58, 0x4E, 0x84);
  EXPECT_EQ(smb(0x52), 0x33);
}

TEST_F(ControlTest, SensorValuesChangeWhatTheChipReports) {
  EXPECT_EQ(smb(0x27), 38);
  // 91.4 C reads 91: the fraction is dropped.
  EXPECT_TRUE(sim.ctl({"set", "System Temp", "91.4"}).ok);
  EXPECT_EQ(smb(0x27), 91);
  // 12 / 3.8125 is about 3.147 V at the pin; / 16 mV gives 196.7, read as 197.
  EXPECT_EQ(smb(0x24), 197) << "12 V over a 3.8125 divider at 16 mV";
  EXPECT_TRUE(sim.ctl({"stop", "CPU1 Fan"}).ok);
  EXPECT_EQ(smb(0x28), 255);
  EXPECT_EQ(sim.ctlText({"get", "CPU1 Fan"}), "CPU1 Fan = 0\n");
  EXPECT_TRUE(sim.ctl({"set", "CPU1 Fan", "4500"}).ok);
  // 1350000 / (4500 * 2) = 150.
  EXPECT_EQ(smb(0x28), 150);
  EXPECT_TRUE(sim.ctl({"set", "System Temp", "none"}).ok);
  EXPECT_EQ(smb(0x27), 0x7F) << "disconnected diode";
  // Sensors are listed in the order the board describes them, and 12.0 prints as 12.
  EXPECT_EQ(sim.ctlText({"sensors"}), "System Temp = none\nCPU1 Fan = 4500\n+12V = 12\n");
}

TEST_F(ControlTest, BadCommandsSayWhy) {
  struct Case {
    std::vector<std::string> words;
    std::string reason;
  };
  const Case cases[] = {
      {{"set", "Nope", "1"}, "no sensor \"Nope\""},
      {{"set", "CPU1 Fan", "fast"}, "bad value \"fast\""},
      {{"peek", "smbus", "0x5C", "0"}, "no chip at SMBus address 0x5C"},
      {{"peek", "port", "0x999"}, "nothing answers at port 0x999"},
      {{"poke", "chip", "hwm", "0x100", "1"}, "bad number \"0x100\""},
      {{"chip", "hwm", "maybe"}, "chip NAME on|off"},
      {{"frobnicate"}, "unknown command \"frobnicate\" (try help)"},
  };
  for (const auto& c : cases) {
    const auto reply = sim.ctl(c.words);
    // delivered separates a reply that arrived from a command the simulator refused; here every
    // reply arrives and every command is refused.
    EXPECT_TRUE(reply.delivered);
    EXPECT_FALSE(reply.ok) << c.words[0];
    EXPECT_EQ(reply.text, c.reason);
  }
}

TEST_F(ControlTest, CommandLineClientPrintsOutputAndExitStatus) {
  // stderr is merged into the captured output so error messages can be compared too.
  const std::string binary = OSM_BOARDSIM_BINARY_FOR_TESTS;
  const std::string base = binary + " ctl --socket " + sim.socketPath().string();
  auto run = [](const std::string& command, std::string& out) {
    const osm::testing::CommandOutcome outcome = osm::testing::runCommand(command + " 2>&1");
    out = outcome.output;
    return outcome.exitCode;
  };
  std::string out;
  EXPECT_EQ(run(base + " set 'System Temp' 55", out), 0);
  EXPECT_EQ(run(base + " get 'System Temp'", out), 0);
  EXPECT_EQ(out, "System Temp = 55\n");
  EXPECT_EQ(run(base + " board-number", out), 0);
  EXPECT_EQ(out, "26\n");
  // A refused command exits with 1 and prints its reason after the "osm-boardsim ctl:" prefix.
  EXPECT_EQ(run(base + " get Missing", out), 1);
  EXPECT_EQ(out, "osm-boardsim ctl: no sensor \"Missing\"\n");
  // A socket that cannot be reached also gives exit status 1.
  EXPECT_EQ(run(binary + " ctl --socket /nonexistent/x board-number", out), 1);
}

}  // namespace
}  // namespace osm::boardsim
