// libkvsmdll.so through its C interface, against the board simulator running
// the sample board BRD15: what the engine sees of a board.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boardsim_process.h"
#include "full_sensor_record.h"
#include "kvsmdll.h"

namespace {

namespace fs = std::filesystem;
using osm::boardsim::testing::BoardSimProcess;
namespace sdr = osm::hw::sdr;

// Board files under the source tree: each board directory holds board.sim and mbconfig.txt.
const fs::path kBoards = fs::path(OSM_SOURCE_DIR) / "boards";

// A missing file reads as empty text, so find() checks on it simply fail.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// BRD15 on the simulator, its configuration file and a record file holding BRD15
// (board number 26) and BRD20 (board number 18) in a private directory.
class Brd15Test : public ::testing::Test {
 protected:
  // Starts the simulator on BRD15 and copies its configuration into a fresh mkdtemp directory. It
  // then runs MKMBCONF_BINARY to write the record file mbconf, mapping board number 26 to that
  // copy and 18 to BRD20's file. OSM_SMB_DEVICE points the library at the simulator.
  Brd15Test() : sim(BoardSimProcess::fromFile(kBoards / "BRD15" / "board.sim")) {
    char pattern[] = "/tmp/osm-kvsmdll-XXXXXX";
    dir = fs::path(::mkdtemp(pattern));
    config = (dir / "mbconfig.txt").string();
    fs::copy_file(kBoards / "BRD15" / "mbconfig.txt", config);
    const std::string command = std::string(MKMBCONF_BINARY) + " -o " + (dir / "mbconf").string() +
                                " 26=" + config + " 18=" + (kBoards / "BRD20" / "mbconfig.txt").string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    ::setenv("OSM_SMB_DEVICE", sim.deviceSetting().c_str(), 1);
  }
  ~Brd15Test() override {
    // The library is released before the files it used are deleted.
    ReleaseDLL();
    fs::remove_all(dir);
  }

  std::string name(int number) {
    char buffer[256] = "";
    int length = -1;
    // Failures give "?" so a failing name check shows a readable mismatch; the copy uses the
    // reported length, not the terminator.
    return GetSensorNamebyNum(number, buffer, &length) == 1 ? std::string(buffer, static_cast<size_t>(length)) : "?";
  }
  std::vector<uint8_t> record(int index) {
    std::vector<uint8_t> buffer(64, 0);
    // The buffer is cut to the byte count GetSdrEntry returns, so an index it rejects gives an
    // empty vector.
    buffer.resize(static_cast<size_t>(GetSdrEntry(index, buffer.data())));
    return buffer;
  }
  std::string simLog() { return sim.ctlText({"log"}); }

  BoardSimProcess sim;
  fs::path dir;
  std::string config;
};

TEST_F(Brd15Test, MetadataOfEverySensor) {
  ASSERT_EQ(InitDLL(config.c_str()), 1);
  ASSERT_EQ(GetSdrEntryCount(), 12);
  // The last three records are the temperatures the engine's fan control starts from.
  EXPECT_EQ(name(12), "CPU1 Temp");
  EXPECT_EQ(name(11), "CPU2 Temp");
  EXPECT_EQ(name(10), "System Temp");
  EXPECT_EQ(name(3), "CPU1 Fan");
  // 0x105 finds sensor 5 because only the low byte of the number counts.
  EXPECT_EQ(name(0x105), "System Fan");

  char unit[256];
  int length = 0;
  ASSERT_EQ(GetSensorUnitbyNum(3, unit, &length), 1);
  EXPECT_STREQ(unit, "RPM");
  EXPECT_EQ(length, 3);
  double upper = 0, lower = 0;
  ASSERT_EQ(GetSensorLimitbyNum(3, &upper, &lower), 1);
  // A fan's upper raw 255 reads back as 255 * 60 = 15300 RPM.
  EXPECT_EQ(upper, 15300);
  EXPECT_EQ(lower, 1800);
  ASSERT_EQ(GetSensorLimitbyNum(12, &upper, &lower), 1);
  EXPECT_EQ(upper, 90);
  EXPECT_EQ(lower, 5);
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(GetSensorPosByNum(12, &left, &top, &width, &height), 1);
  EXPECT_EQ((std::vector<int>{left, top, width, height}), (std::vector<int>{180, 90, 60, 60}));
  unsigned char pwm = 0;
  ASSERT_EQ(GetSensorPwmByNum(4, &pwm), 1);
  EXPECT_EQ(pwm, 0x5B);
  // Starting each flag at 7 shows that all four are written.
  int f[4] = {7, 7, 7, 7};
  ASSERT_EQ(GetSensorFlagByNum(2, &f[0], &f[1], &f[2], &f[3]), 1);
  EXPECT_EQ((std::vector<int>{f[0], f[1], f[2], f[3]}), (std::vector<int>{1, 0, 0, 0}));

  // Records: 48 bytes and the name, sensor number in byte 7, in table order.
  const auto first = record(1);
  // 48 bytes plus the 4 bytes of "-12V".
  ASSERT_EQ(first.size(), 48u + 4u);
  EXPECT_EQ(first[sdr::kSensorNumber], 1);
  EXPECT_EQ(std::string(first.begin() + 48, first.end()), "-12V");
  // Index 0 and one past the 12 records give no bytes.
  EXPECT_TRUE(record(0).empty());
  EXPECT_TRUE(record(13).empty());
}

TEST_F(Brd15Test, EverySensorReadsWhatTheBoardHas) {
  ASSERT_EQ(InitDLL(config.c_str()), 1);
  struct Expected {
    int number;
    double value;
    double tolerance;
  };
  // Expected value and tolerance for each sensor number: fans within 100 RPM, temperatures within
  // half a degree.
  const Expected expected[] = {{1, -12.0, 0.1}, {2, 3.10, 0.02},   {3, 4500, 100},   {4, 4500, 100},
                               {5, 3000, 100},  {6, 12.10, 0.07},  {7, 5.02, 0.03},  {8, 3.31, 0.02},
                               {9, 1.50, 0.02}, {10, 38, 0.5},     {11, 47, 0.5},    {12, 45, 0.5}};
  for (const auto& e : expected) {
    double value = 0;
    ASSERT_EQ(GetSensorValueByNum(e.number, &value), 1) << name(e.number);
    EXPECT_NEAR(value, e.value, e.tolerance) << name(e.number);
    unsigned char reading[4] = {};
    ASSERT_EQ(GetSensorReading(e.number, reading), 1) << name(e.number);
    // Byte 2 holds the threshold bits and stays 0 while each reading lies between its raw limits.
    EXPECT_EQ(reading[1], 0x80);
    EXPECT_EQ(reading[2], 0x00) << name(e.number);
  }
  // Over the upper limit and back.
  sim.ctlText({"set", "CPU1 Temp", "95"});
  unsigned char reading[4] = {};
  ASSERT_EQ(GetSensorReading(12, reading), 1);
  // 95 is above CPU1 Temp's raw upper limit of 90, so byte 2 carries the upper-critical bit 0x10;
  // byte 0 is the raw reading.
  EXPECT_EQ(reading[0], 95);
  EXPECT_EQ(reading[2], 0x10);
  sim.ctlText({"stop", "CPU1 Fan"});
  ASSERT_EQ(GetSensorReading(3, reading), 1);
  // A stopped fan falls below its lower limit, giving the lower-critical bit 0x02.
  EXPECT_EQ(reading[2], 0x02);
}

TEST_F(Brd15Test, BoardSetUpIsTheFirstThingTheSimulatorSees) {
  ASSERT_EQ(InitDLL(config.c_str()), 1);
  const std::string log = simLog();
  // rfind at position 0 only matches a log that starts with this text. The expected start is the
  // board-number query, the Super-I/O entry key twice at 0x2E, one configuration register read and
  // write, then the exit key.
  EXPECT_EQ(log.rfind("QueryBoardNumber -> ok 26\n"
                      "PortWrite port=0x002E value=0x87 -> ok\n"
                      "PortWrite port=0x002E value=0x87 -> ok\n"
                      "IndexedRead port=0x002E index=0x2B -> ok 0xC0\n"
                      "IndexedWrite port=0x002E index=0x2B value=0x00 -> ok\n"
                      "PortWrite port=0x002E value=0xAA -> ok\n",
                      0),
            0u)
      << log;
}

TEST_F(Brd15Test, EditsSurviveSavingAndLoadingAgain) {
  ASSERT_EQ(InitDLL(config.c_str()), 1);
  // All four flags zero is refused with 0; any nonzero flag counts as set, so 1,0,0,5 reads back
  // as 1,0,0,1.
  EXPECT_EQ(SetSensorFlagByNum(10, 0, 0, 0, 0), 0);
  ASSERT_EQ(SetSensorFlagByNum(10, 1, 0, 0, 5), 1);
  auto edited = record(10);
  ASSERT_EQ(edited[sdr::kUpperCritical], 70);
  // The record handed back to addSdrEntry differs only in its upper critical byte, raised from 70
  // to 75.
  edited[sdr::kUpperCritical] = 75;
  ASSERT_EQ(addSdrEntry(edited.data(), static_cast<int>(edited.size())), 1);
  // A length one byte short and a null pointer are both refused.
  EXPECT_EQ(addSdrEntry(edited.data(), static_cast<int>(edited.size()) - 1), 0);
  EXPECT_EQ(addSdrEntry(nullptr, 52), 0);
  // finalizeSdrEdit writes the configuration file, where the limit now reads 75.000 and the flags
  // 1,0,0,1.
  ASSERT_EQ(finalizeSdrEdit(), 1);
  EXPECT_NE(readFile(config).find("System Temp\nHWM1\n0\n&H27\nC\n75.000\n5.000\n1\n0\n0\n0\n1\n0\n0\n1\n"),
            std::string::npos);
  ReleaseDLL();

  ASSERT_EQ(InitDLL(config.c_str()), 1);
  double upper = 0, lower = 0;
  ASSERT_EQ(GetSensorLimitbyNum(10, &upper, &lower), 1);
  EXPECT_EQ(upper, 75);
  int f[4] = {};
  ASSERT_EQ(GetSensorFlagByNum(10, &f[0], &f[1], &f[2], &f[3]), 1);
  EXPECT_EQ((std::vector<int>{f[0], f[1], f[2], f[3]}), (std::vector<int>{1, 0, 0, 1}));
}

TEST_F(Brd15Test, RecordFileByBoardNumber) {
  // No configuration file: BRD15's record builds the board and writes the file.
  fs::remove(config);
  // With the configuration removed, board number 26 selects BRD15's entry in the record file. The
  // file written back uses explicit numbering.
  ASSERT_EQ(InitDLL(config.c_str()), 1);
  EXPECT_EQ(GetSdrEntryCount(), 12);
  EXPECT_NE(readFile(config).find("<SND>BMC</SND>"), std::string::npos);
  ReleaseDLL();

  // Another board number: its record replaces the file of the other model.
  sim.ctlText({"board-number", "18"});
  ASSERT_EQ(InitDLL(config.c_str()), 1);
  EXPECT_NE(readFile(config).find("<MODEL>BRD20"), std::string::npos);
  ReleaseDLL();

  // No board number: the configuration file alone.
  sim.ctlText({"board-number", "none"});
  // InitDLL still succeeds, and the file written for BRD20 is kept.
  EXPECT_EQ(InitDLL(config.c_str()), 1);
  EXPECT_NE(readFile(config).find("<MODEL>BRD20"), std::string::npos);
  ReleaseDLL();

  // A board number the record file does not hold fails and builds nothing.
  sim.ctlText({"board-number", "5"});
  // 5 has no entry in the record file, so InitDLL fails and no sensors are loaded.
  EXPECT_EQ(InitDLL(config.c_str()), 0);
  EXPECT_EQ(GetSdrEntryCount(), 0);
}

TEST_F(Brd15Test, BoardQueries) {
  unsigned int number = 0;
  ASSERT_EQ(GetBoardModel(&number), 1);  // before InitDLL: it opens the device itself
  EXPECT_EQ(number, 26u);
  int value = 7;
  EXPECT_EQ(CustomCmdWithInt(1, &value), 1);
  EXPECT_EQ(value, 1);  // strap field 1, clock-memory bit 0 clear
  // Setting a byte in the simulator's rtc space flips the answer of command 1 to 0.
  sim.ctlText({"poke", "rtc", "0x61", "0x01"});
  EXPECT_EQ(CustomCmdWithInt(1, &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(CustomCmdWithInt(2, &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_NE(simLog().find("PortWrite port=0x0534 value=0x02 -> ok"), std::string::npos);
  value = 7;
  EXPECT_EQ(CustomCmdWithInt(3, &value), 1);
  // Command 3 leaves the value unchanged and still returns 1, and command 1 accepts a null
  // pointer.
  EXPECT_EQ(value, 7);
  EXPECT_EQ(CustomCmdWithInt(1, nullptr), 1);
}

TEST_F(Brd15Test, CurrentChipAndWatchdog) {
  ASSERT_EQ(InitDLL(config.c_str()), 1);
  double value = 0;
  // Chip names match ignoring case.
  ASSERT_EQ(SetCurrentHwm("hwm1"), 1);
  ASSERT_EQ(GetSensorValue(0, 0x27, 1, 0, 0, 0, &value), 1);  // system temperature register
  EXPECT_NEAR(value, 38, 0.5);
  // A failed SetCurrentHwm leaves no current chip, so the following register read fails too; the
  // same holds for null.
  EXPECT_EQ(SetCurrentHwm("NOCHIP"), 0);
  EXPECT_EQ(GetSensorValue(0, 0x27, 1, 0, 0, 0, &value), 0);
  ASSERT_EQ(SetCurrentHwm("HWM1"), 1);
  EXPECT_EQ(SetCurrentHwm(nullptr), 0);
  EXPECT_EQ(GetSensorValue(0, 0x27, 1, 0, 0, 0, &value), 0);

  ASSERT_EQ(SetFanPWMByNum(3, 2, 0x80), 1);
  unsigned char duty = 0;
  ASSERT_EQ(GetFanDutyByNum(3, &duty), 1);
  // The duty set through SetFanPWMByNum reads back unchanged.
  EXPECT_EQ(duty, 0x80);
  EXPECT_EQ(GetFanDutyByNum(3, nullptr), 0);

  EXPECT_EQ(GetWatchdog(), 1);
  EXPECT_EQ(SetWatchdog(255, 1), 1);
  EXPECT_EQ(PutWatchdog(), 1);
}

TEST(KvsmdllWithoutInit, ExportsNeedingTheBoardAnswerZero) {
  // ReleaseDLL runs first, so a board left loaded by an earlier test cannot answer.
  ReleaseDLL();
  char text[256];
  int length = 0;
  double a = 0, b = 0;
  unsigned char bytes[64] = {};
  int f = 0;
  EXPECT_EQ(GetSdrEntryCount(), 0);
  EXPECT_EQ(GetSdrEntry(1, bytes), 0);
  EXPECT_EQ(GetSensorReading(1, bytes), 0);
  EXPECT_EQ(GetSensorValueByNum(1, &a), 0);
  EXPECT_EQ(GetSensorNamebyNum(1, text, &length), 0);
  EXPECT_EQ(GetSensorLimitbyNum(1, &a, &b), 0);
  EXPECT_EQ(GetSensorFlagByNum(1, &f, &f, &f, &f), 0);
  EXPECT_EQ(SetSensorFlagByNum(1, 1, 1, 1, 1), 0);
  EXPECT_EQ(SetCurrentHwm("HWM1"), 0);
  EXPECT_EQ(GetSensorValue(0, 0x20, 1, 0, 0, 0, &a), 0);
  EXPECT_EQ(GetWatchdog(), 0);
  EXPECT_EQ(SetWatchdog(10, 0), 0);
  EXPECT_EQ(PutWatchdog(), 0);
  EXPECT_EQ(addSdrEntry(bytes, 52), 0);
  // finalizeSdrEdit is the one board export that still returns 1 without a board.
  EXPECT_EQ(finalizeSdrEdit(), 1);
  EXPECT_EQ(GetBoardModel(nullptr), 0);
  // KivoStrtod parses the leading number and ignores the rest; no number, or null, gives 0.
  EXPECT_EQ(KivoStrtod("12.5abc"), 12.5);
  EXPECT_EQ(KivoStrtod(" -3e2"), -300.0);
  EXPECT_EQ(KivoStrtod("x"), 0.0);
  EXPECT_EQ(KivoStrtod(nullptr), 0.0);
}

}  // namespace
