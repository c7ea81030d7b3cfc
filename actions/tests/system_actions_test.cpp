// Beep, reboot and power-off through $OSM_ACTIONS_RECORD, and the W83627HF
// watchdog exports against the board simulator's Super-I/O model and request log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "boardsim_process.h"
#include "kvact_library.h"

namespace osm::act {
namespace {

using boardsim::testing::BoardSimProcess;
using testing::KvactLibrary;

// Reads the file whole; if the file is missing, the stream fails, nothing is copied and the result
// is empty.
std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class RecordedActions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps parallel test programs apart. Any leftover file from an
    // earlier run is removed first, so the exact-content check below sees only this test's lines.
    record_ = std::filesystem::temp_directory_path() / ("kvact-record-" + std::to_string(::getpid()));
    std::filesystem::remove(record_);
    ::setenv("OSM_ACTIONS_RECORD", record_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove(record_); }

  std::filesystem::path record_;
};

TEST_F(RecordedActions, BeepRebootAndPowerOffAreRecordedInsteadOfDone) {
  KvactLibrary lib;
  EXPECT_EQ(lib.KivoBeep(4), 1);
  EXPECT_EQ(lib.KivoBeep(0), 1);
  EXPECT_EQ(lib.KivoBeep(-2), 1);
  EXPECT_EQ(lib.KivoReboot(), 1);
  EXPECT_EQ(lib.KivoShutdown(), 1);
  // Each call writes one line instead of acting, and beep keeps its count as given, zero and
  // negative included.
  EXPECT_EQ(readWhole(record_), "beep 4\nbeep 0\nbeep -2\nreboot\npoweroff\n");
}

TEST_F(RecordedActions, UnwritableRecordFileFailsWithoutActing) {
  ::setenv("OSM_ACTIONS_RECORD", "/nonexistent-dir/record", 1);
  KvactLibrary lib;
  EXPECT_EQ(lib.KivoReboot(), 0);
  EXPECT_EQ(lib.KivoShutdown(), 0);
  EXPECT_EQ(lib.KivoBeep(1), 0);
}

// The board has just the Super-I/O chip at port 0x2E, which the tests poke, peek and log.
constexpr const char* kBoard = R"(
superio 0x2E W83627HF
ldn 0x2E 0x08
)";

class WatchdogExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("OSM_ACTIONS_RECORD", "/dev/null", 1);
    ::setenv("OSM_SMB_DEVICE", sim_.deviceSetting().c_str(), 1);
    // These start values make each arm step visible: 0x2B goes from 0xFF to 0xEF with bit 4
    // cleared, F7 from 0xFF to 0x0F, F5 from 0x08 to 0x0C in minutes or 0x04 in seconds, and 0x30
    // from 0x02 to 0x01.
    for (auto [ldn, reg, value] : {std::tuple{"global", "0x2B", "0xFF"}, {"8", "0xF5", "0x08"},
                                   {"8", "0xF7", "0xFF"}, {"8", "0x30", "0x02"}})
      sim_.ctlText({"poke", "sio", "0x2E", ldn, reg, value});
    // Clearing the log after the pokes leaves only the library's own requests in it.
    sim_.ctlText({"log", "clear"});
  }
  void TearDown() override { ::unsetenv("OSM_SMB_DEVICE"); }

  std::string reg(const char* ldn, const char* reg) { return sim_.ctlText({"peek", "sio", "0x2E", ldn, reg}); }
  std::string log() { return sim_.ctlText({"log"}); }

  // sim_ is declared before lib_, so the simulator starts before the library loads and is
  // destroyed after it.
  BoardSimProcess sim_ = BoardSimProcess::fromText(kBoard);
  KvactLibrary lib_;
};

TEST_F(WatchdogExports, NothingIsTouchedBeforeAChipTypeIsChosen) {
  // No chip type is chosen yet, so both calls fail and no request reaches the simulator.
  EXPECT_EQ(lib_.SetWatchdog(10, 0), 0);
  EXPECT_EQ(lib_.PutWatchdog(), 0);
  EXPECT_EQ(log(), "");
}

// Only W83627HF and w83627hf_2 are accepted, in any letter case; a different suffix or an extra
// letter is refused.
TEST_F(WatchdogExports, ChipTypeNamesAreMatchedWithoutCaseButExactly) {
  EXPECT_EQ(lib_.SetWatchdogType(nullptr), 0);
  EXPECT_EQ(lib_.SetWatchdogType("w83627hf_3"), 0);
  EXPECT_EQ(lib_.SetWatchdogType("W83627HFX"), 0);
  EXPECT_EQ(lib_.SetWatchdog(10, 0), 0);
  EXPECT_EQ(lib_.SetWatchdogType("W83627HF"), 1);
  EXPECT_EQ(lib_.SetWatchdogType("w83627hf_2"), 1);
  EXPECT_EQ(lib_.SetWatchdogType("pc87417"), 0);  // keeps the earlier choice
  EXPECT_EQ(lib_.SetWatchdog(10, 0), 1);
}

TEST_F(WatchdogExports, ArmingInMinutesWritesTheWholeSequence) {
  ASSERT_EQ(lib_.SetWatchdogType("W83627HF"), 1);
  EXPECT_EQ(lib_.SetWatchdog(300, 1), 1);
  EXPECT_EQ(reg("8", "0xF6"), "0x2C\n");  // 300 modulo 256
  EXPECT_EQ(reg("8", "0xF5"), "0x0C\n");  // minutes
  EXPECT_EQ(reg("8", "0xF7"), "0x0F\n");
  EXPECT_EQ(reg("8", "0x30"), "0x01\n");
  EXPECT_EQ(reg("global", "0x2B"), "0xEF\n");
  std::string requests = log();
  // The enter key goes to port 0x2E twice before any register access.
  EXPECT_TRUE(requests.starts_with("PortWrite port=0x002E value=0x87 -> ok\nPortWrite port=0x002E value=0x87 -> ok\n"))
      << requests;
  // The sequence ends with the count, the activate bit and then the closing port write.
  EXPECT_NE(requests.find("IndexedWrite port=0x002E index=0xF6 value=0x2C -> ok\n"
                          "IndexedWrite port=0x002E index=0x30 value=0x01 -> ok\n"
                          "PortWrite port=0x002E value=0xAA -> ok\n"),
            std::string::npos)
      << requests;
}

TEST_F(WatchdogExports, OnlyBitZeroOfTheModeSelectsMinutes) {
  ASSERT_EQ(lib_.SetWatchdogType("w83627hf"), 1);
  // Mode 2 has bit 0 clear, so the count is in seconds.
  EXPECT_EQ(lib_.SetWatchdog(5, 2), 1);
  EXPECT_EQ(reg("8", "0xF5"), "0x04\n");  // seconds
  EXPECT_EQ(reg("8", "0xF6"), "0x05\n");
  // A count of 0 is written as is.
  EXPECT_EQ(lib_.SetWatchdog(0, 0), 1);
  EXPECT_EQ(reg("8", "0xF6"), "0x00\n");
}

TEST_F(WatchdogExports, DisarmingClearsTheActivateBit) {
  ASSERT_EQ(lib_.SetWatchdogType("w83627hf"), 1);
  ASSERT_EQ(lib_.SetWatchdog(30, 0), 1);
  EXPECT_EQ(lib_.PutWatchdog(), 1);
  // Disarming clears bit 0 of register 0x30, taking 0x01 to 0x00.
  EXPECT_EQ(reg("8", "0x30"), "0x00\n");
}

TEST_F(WatchdogExports, WithoutADeviceEveryCallFails) {
  ASSERT_EQ(lib_.SetWatchdogType("w83627hf"), 1);
  ::unsetenv("OSM_SMB_DEVICE");
  EXPECT_EQ(lib_.SetWatchdog(30, 0), 0);
  EXPECT_EQ(lib_.PutWatchdog(), 0);
  EXPECT_EQ(log(), "");
}

TEST(WatchdogWithoutTheChip, FailedAccessEndsTheSequenceWithoutTheExitKey) {
  ::setenv("OSM_ACTIONS_RECORD", "/dev/null", 1);
  // The board has no Super-I/O, so the first access fails and the sequence stops before its
  // closing write; the log never shows 0xAA.
  BoardSimProcess sim = BoardSimProcess::fromText("board-number 1\n");
  ::setenv("OSM_SMB_DEVICE", sim.deviceSetting().c_str(), 1);
  KvactLibrary lib;
  ASSERT_EQ(lib.SetWatchdogType("w83627hf"), 1);
  EXPECT_EQ(lib.SetWatchdog(30, 0), 0);
  EXPECT_EQ(lib.PutWatchdog(), 0);
  std::string requests = sim.ctlText({"log"});
  EXPECT_EQ(requests.find("value=0xAA"), std::string::npos) << requests;
  ::unsetenv("OSM_SMB_DEVICE");
}

}  // namespace
}  // namespace osm::act
