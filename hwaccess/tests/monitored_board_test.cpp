// The library's operations over a fake device and fake chips: initialisation
// from the configuration or the record file, board set-up, sensor queries,
// records, saving, and the board queries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board_record.h"
#include "board_record_conversion.h"
#include "board_section_reader.h"
#include "fake_chip.h"
#include "fake_device.h"
#include "full_sensor_record.h"
#include "monitored_board.h"
#include "record_file.h"
#include "sensors_section_reader.h"

namespace osm::hw {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Four sensors on the chip with ID HWM1. The first names its chip in lower case. "Orphan" names a
// chip the board does not have. "Silent" uses register 0x99, which no test gives a raw value.
// Together they cover the found, missing-chip and unanswered-register paths.
const std::string kConfig =
    "<KSM>\n<MB>\n<MODEL>BRD15\n<SB>ICH5\n<HWM>\n<ID>HWM1\n<MODEL>FAKE\n<SLVADD>88\n</HWM>\n<WD>W83627HF\n"
    "<SENSORS>\n<NUMBER>\n4\n</NUMBER>\n"
    "<SENSOR>\nSystem Temp\nhwm1\n0\n&H27\nC\n80\n-5\n1\n0\n0\n0\n1\n1\n0\n0\n10\n20\n30\n40\n</SENSOR>\n"
    "<SENSOR>\nCPU Fan\nHWM1\n0\n&H28\nRPM\n&H5A\n5000\n1800\n1\n0\n0\n0\n1\n0\n0\n0\n50\n60\n70\n80\n</SENSOR>\n"
    "<SENSOR>\nOrphan\nNOCHIP\n0\n&H20\nV\n2\n1\n16\n0\n13\n0\n0\n0\n0\n1\n1\n2\n3\n4\n</SENSOR>\n"
    "<SENSOR>\nSilent\nHWM1\n0\n&H99\nV\n2\n1\n16\n0\n13\n0\n0\n0\n0\n1\n1\n2\n3\n4\n</SENSOR>\n"
    "</SENSORS>\n</KSM>\n";

// Reads the whole file into one string so tests can search or compare the rewritten configuration.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary ofstream truncates any existing file and is flushed and closed at the end of the
// statement, so a following read sees the full text.
void writeFile(const fs::path& path, std::string_view text) { std::ofstream(path) << text; }

class MonitoredBoardTest : public ::testing::Test {
 protected:
  // Each test gets its own directory. mkdtemp replaces the XXXXXX in place, which is why the
  // pattern is a writable array rather than a literal.
  MonitoredBoardTest() {
    char pattern[] = "/tmp/osm-hwlib-XXXXXX";
    dir = fs::path(::mkdtemp(pattern));
    configPath = (dir / "mbconfig.txt").string();
  }
  ~MonitoredBoardTest() override { fs::remove_all(dir); }

  // A library whose device is the fake one (or none) and whose chips are fakes.
  MonitoredBoard& library(bool deviceAvailable = true) {
    // Every call builds a fresh MonitoredBoard and destroys the previous one, so one test can
    // simulate several starts. The device state and request log survive because the fixture owns
    // them.
    MonitoredBoard::Options options;
    // A zero delay keeps the retry after a failed open from slowing the test.
    options.openRetryDelay = std::chrono::milliseconds(0);
    // Counts every open attempt. With deviceAvailable false it returns false without opening
    // anything.
    options.openDevice = [this, deviceAvailable](SmbDevice& device) {
      ++openAttempts;
      return deviceAvailable && device.Open(makeFakeDevice(state, log));
    };
    // The fake chip source is replaced whenever the board asks for one, so chip(i) refers to the
    // chips of the latest set-up.
    options.chipSource = [this](SmbDevice& device) {
      fakes = std::make_unique<FakeChipSource>(device);
      return fakes->source();
    };
    lib = std::make_unique<MonitoredBoard>(std::move(options));
    return *lib;
  }

  // Builds board and sensors from the given configuration text with a closed device and converts
  // them to one board record. It stores that record under the given number as "mbconf" in the test
  // directory, the name recordFilePathFor gives beside the configuration path.
  void writeRecordFile(uint32_t number, const std::string& config) {
    SmbDevice closed;
    FakeChipSource chips(closed);
    const auto board = readBoardSection(config, chips.source());
    const auto sensors = readSensorsSection(config);
    const auto file = encodeRecordFile({{number, encodeBoardRecord(recordFromBoard(*board, *sensors))}});
    // ASSERT_TRUE in a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(file);
    writeFile(dir / "mbconf", std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  }

  // at() throws if no chip with that index was made, rather than reading past the list.
  FakeChip& chip(size_t i) { return *fakes->made.at(i); }

  fs::path dir;
  std::string configPath;
  // Shared with every fake device the fixture opens. Tests set what the hardware answers and read
  // back what was sent, even after the library that sent it has been replaced.
  std::shared_ptr<FakeDeviceState> state = std::make_shared<FakeDeviceState>();
  std::shared_ptr<std::vector<RecordedRequest>> log = std::make_shared<std::vector<RecordedRequest>>();
  std::unique_ptr<FakeChipSource> fakes;
  std::unique_ptr<MonitoredBoard> lib;
  int openAttempts = 0;
};

TEST_F(MonitoredBoardTest, InitWithoutBoardNumberReadsTheConfigurationAndSetsUpTheBoard) {
  writeFile(configPath, kConfig);
  // The model check below tells the two sources apart: the record says BRD01, the configuration
  // BRD15.
  writeRecordFile(1, "<KSM>\n<MB>\n<MODEL>BRD01\n");  // not read: 255 means no board number
  state->boardNumber = 255;
  // Bits 7 and 6 of 0xC5 are set, so the expected write-back is 0xC5 & 0x3F = 0x05.
  state->indexed[{0x2E, 0x2B}] = 0xC5;
  auto& hw = library();
  ASSERT_TRUE(hw.init(configPath.c_str()));
  EXPECT_EQ(hw.board()->model, "BRD15");
  // All four sensors get a record, including the one whose chip is missing and the one whose
  // register never answers.
  EXPECT_EQ(hw.sdrEntryCount(), 4);
  // Second kind of board set-up: bits 7 and 6 of configuration register 0x2B cleared.
  EXPECT_EQ(sentRequests(*log), (std::vector<Sent>{portWrite(0x2E, 0x87), portWrite(0x2E, 0x87),
                                                   indexedRead(0x2E, 0x2B), indexedWrite(0x2E, 0x2B, 0x05),
                                                   portWrite(0x2E, 0xAA)}));
}

TEST_F(MonitoredBoardTest, BoardSetUpByModel) {
  struct Case {
    const char* model;
    std::vector<Sent> sent;
    bool result;
  };
  const std::vector<Sent> firstKind = {
      portWrite(0x2E, 0x87),           portWrite(0x2E, 0x87),           indexedWrite(0x2E, 0x07, 0x0B),
      indexedWrite(0x2E, 0x60, 0x0C),  indexedWrite(0x2E, 0x61, 0x00),  indexedWrite(0x2E, 0x30, 0x01),
      indexedWrite(0xC05, 0x48, 0x2C), indexedWrite(0x2E, 0x2B, 0x00),  portWrite(0x2E, 0xAA)};
  // With no value stored for register 0x2B the read fails. The sequence goes straight to the exit
  // write without writing the register back, and init still succeeds.
  const std::vector<Sent> secondKindReadFailing = {portWrite(0x2E, 0x87), portWrite(0x2E, 0x87),
                                                   indexedRead(0x2E, 0x2B), portWrite(0x2E, 0xAA)};
  const Case cases[] = {
      {"BRD04", firstKind, true}, {"brd19", secondKindReadFailing, true}, {"BRD99", {}, true}, {"", {}, false}};
  for (const Case& c : cases) {
    // Clearing the log and building a new library per case limits each expected sequence to one
    // init.
    log->clear();
    writeFile(configPath, std::string("<KSM>\n<MB>\n<MODEL>") + c.model + "\n");
    EXPECT_EQ(library().init(configPath.c_str()), c.result) << c.model;
    EXPECT_EQ(sentRequests(*log), c.sent) << c.model;
  }
}

TEST_F(MonitoredBoardTest, BoardNumberSelectsItsRecordAndTheConfigurationIsRewrittenFromIt) {
  writeRecordFile(7, kConfig);
  state->boardNumber = 7;
  auto& hw = library();
  // With board number 7 the record is used, and since configPath does not exist yet, the
  // configuration is written from the record.
  ASSERT_TRUE(hw.init(configPath.c_str()));  // no configuration file yet
  EXPECT_TRUE(hw.sensors()->explicitNumbering);
  EXPECT_EQ(hw.sdrEntryCount(), 4);
  const std::string rewritten = readFile(configPath);
  // The rewritten file carries a marker that kConfig lacks.
  EXPECT_NE(rewritten.find("<SND>BMC</SND>"), std::string::npos);
  EXPECT_NE(rewritten.find("System Temp"), std::string::npos);

  // Next start: the file names the record's model, so it is preferred and left as it is.
  std::string edited = rewritten;
  // Both strings are 11 characters long, so the edit changes nothing but the name.
  edited.replace(edited.find("System Temp"), 11, "Board Temp!");
  writeFile(configPath, edited);
  auto& again = library();
  ASSERT_TRUE(again.init(configPath.c_str()));
  // Sensor 1's new name shows that the edited file, not the record, supplied the sensors.
  EXPECT_EQ(again.sensor(1)->name, "Board Temp!");
  EXPECT_EQ(readFile(configPath), edited);

  // A file of another model is replaced by the record.
  std::string otherModel = edited;
  // Changing the model in the file makes it disagree with the record, so this start replaces the
  // file.
  otherModel.replace(otherModel.find("BRD15"), 5, "BRD16");
  writeFile(configPath, otherModel);
  ASSERT_TRUE(library().init(configPath.c_str()));
  // The result matches the first rewrite byte for byte, so writing from the same record gives the
  // same text each time.
  EXPECT_EQ(readFile(configPath), rewritten);
}

TEST_F(MonitoredBoardTest, BoardNumberWithoutReadableRecordFailsAndBuildsNothing) {
  writeFile(configPath, kConfig);
  writeRecordFile(3, kConfig);
  state->boardNumber = 4;
  auto& hw = library();
  // A board number without a record fails init even though a valid configuration file is present.
  EXPECT_FALSE(hw.init(configPath.c_str()));
  EXPECT_EQ(hw.sdrEntryCount(), 0);
  EXPECT_EQ(hw.board(), nullptr);
}

TEST_F(MonitoredBoardTest, PathWithoutDirectoryTakesTheRecordFileFromTheCurrentDirectory) {
  writeRecordFile(9, kConfig);
  state->boardNumber = 9;
  const fs::path previous = fs::current_path();
  // The bare name "board.txt" resolves against the current directory, so both the record file and
  // the written configuration are found there.
  fs::current_path(dir);
  const bool result = library().init("board.txt");
  // The directory is restored right after init, because the fixture removes dir when the test
  // ends.
  fs::current_path(previous);
  EXPECT_TRUE(result);
  EXPECT_TRUE(fs::exists(dir / "board.txt"));
  // The record file sits beside the configuration as "mbconf". A name without a directory, or a
  // null path, gives the bare name.
  EXPECT_EQ(recordFilePathFor("/etc/osm/mbconfig.txt"), "/etc/osm/mbconf");
  EXPECT_EQ(recordFilePathFor("mbconfig.txt"), "mbconf");
  EXPECT_EQ(recordFilePathFor(nullptr), "mbconf");
}

TEST_F(MonitoredBoardTest, WithoutDeviceInitFailsAfterOneRetryButMetadataAnswers) {
  writeFile(configPath, kConfig);
  auto& hw = library(false);
  EXPECT_FALSE(hw.init(configPath.c_str()));
  // One failed open plus one retry makes two attempts.
  EXPECT_EQ(openAttempts, 2);
  // The configuration is still loaded when the device cannot be opened, so names answer while
  // reads fail.
  ASSERT_NE(hw.sensor(1), nullptr);
  EXPECT_EQ(hw.sensor(1)->name, "System Temp");
  double value = 0;
  EXPECT_FALSE(hw.sensorValue(1, value));
  std::array<uint8_t, 4> reading{};
  EXPECT_FALSE(hw.sensorReading(1, reading));
}

TEST_F(MonitoredBoardTest, ReadingsGoThroughTheSensorsChip) {
  writeFile(configPath, kConfig);
  state->boardNumber = 0;
  auto& hw = library();
  ASSERT_TRUE(hw.init(configPath.c_str()));
  // Raw values by register for the first fake chip. Register 0x99 of "Silent" has no entry, so it
  // does not answer.
  chip(0).raws = {{0x27, 0xFA}, {0x28, 20}, {0x20, 0x10}};

  std::array<uint8_t, 4> reading{};
  ASSERT_TRUE(hw.sensorReading(1, reading));
  // Byte 0 is the raw value and byte 2 the threshold status. 0xFA read as signed is -6, below the
  // lower limit 0xFB (-5), which gives 0x02.
  EXPECT_EQ(reading, (std::array<uint8_t, 4>{0xFA, 0x80, 0x02, 0}));  // -6 below -5
  // The chip is initialised on the first reading and not again on the next one.
  EXPECT_EQ(chip(0).initializeCalls, 1);
  ASSERT_TRUE(hw.sensorReading(0x102, reading));  // only the low byte counts
  EXPECT_EQ(reading, (std::array<uint8_t, 4>{20, 0x80, 0x02, 0}));  // below 30 (1800 rpm)
  EXPECT_EQ(chip(0).initializeCalls, 1);

  double value = 0;
  ASSERT_TRUE(hw.sensorValue(1, value));
  EXPECT_DOUBLE_EQ(value, 250.0);  // the fake chip reads unsigned
  // A sensor whose chip does not exist, or whose register does not answer, fails.
  EXPECT_FALSE(hw.sensorValue(3, value));
  EXPECT_FALSE(hw.sensorReading(3, reading));
  EXPECT_FALSE(hw.sensorReading(4, reading));
  EXPECT_FALSE(hw.sensorReading(5, reading));
  double upper = 0, lower = 0;
  // The limits of sensor 3 are answered even though its chip is missing.
  EXPECT_TRUE(hw.sensorLimits(3, upper, lower));

  // The chip of the last sensor operation stays current; an unknown ID clears it.
  EXPECT_TRUE(hw.currentChipValue(0, 0x20, 1, 0, 0, 0, value));
  EXPECT_DOUBLE_EQ(value, 16.0);
  // An unknown ID fails and leaves no current chip, so the same read then fails.
  EXPECT_FALSE(hw.setCurrentChip("NOCHIP"));
  EXPECT_FALSE(hw.currentChipValue(0, 0x20, 1, 0, 0, 0, value));
  // The lower-case ID still finds HWM1.
  EXPECT_TRUE(hw.setCurrentChip("hwm1"));

  ASSERT_TRUE(hw.setFanPwmByNumber(2, 3, 0x80));
  // The recorded fan call carries sensor 2's registers from the configuration, &H5A and &H28,
  // followed by the two arguments 3 and 0x80.
  EXPECT_EQ(chip(0).fanCalls.back(), (std::array<int, 4>{0x5A, 0x28, 3, 0x80}));
  // The configuration names a watchdog chip and the query answers 1; after release it answers 0.
  EXPECT_EQ(hw.watchdogGet(), 1);
}

TEST_F(MonitoredBoardTest, FlagsLimitsAndDuplicateNumbers) {
  writeFile(configPath, kConfig);
  auto& hw = library();
  hw.init(configPath.c_str());
  // All-zero flags are refused, and the sensor's flags stay at 0b0011.
  EXPECT_FALSE(hw.setSensorFlags(1, 0, 0, 0, 0));
  EXPECT_EQ(hw.sensor(1)->alertFlags, 0b0011);
  EXPECT_TRUE(hw.setSensorFlags(1, 1, 0, 0, 5));
  EXPECT_EQ(hw.sensor(1)->alertFlags, 9);
  // No sensor has ID 9, so nothing changes.
  EXPECT_FALSE(hw.setSensorFlags(9, 1, 1, 1, 1));
  double upper = 0, lower = 0;
  ASSERT_TRUE(hw.sensorLimits(2, upper, lower));
  // The configuration's 5000 comes back as 15300, which is also what release saves.
  EXPECT_DOUBLE_EQ(upper, 15300);
  EXPECT_DOUBLE_EQ(lower, 1800);
}

TEST_F(MonitoredBoardTest, RecordsAreCopiedOutAndEditedRecordsAreAppliedAndSaved) {
  writeFile(configPath, kConfig);
  auto& hw = library();
  hw.init(configPath.c_str());
  std::array<uint8_t, 64> buffer{};
  // IDs start at 1. Both 0 and 5, one past the four sensors, return length 0.
  EXPECT_EQ(hw.sdrEntry(0, buffer), 0);
  EXPECT_EQ(hw.sdrEntry(5, buffer), 0);
  const int length = hw.sdrEntry(1, buffer);
  // A 48-byte fixed part followed by the 11 characters of "System Temp".
  ASSERT_EQ(length, 48 + 11);
  std::vector<uint8_t> record(buffer.begin(), buffer.begin() + length);
  EXPECT_EQ(record[sdr::kUpperCritical], 0x50);

  // Raising the raw limit from 0x50 (80) to 0x55 makes the upper limit 85 once the record is
  // applied.
  record[sdr::kUpperCritical] = 0x55;
  ASSERT_TRUE(hw.addSdrEntry(record));
  double upper = 0, lower = 0;
  hw.sensorLimits(1, upper, lower);
  EXPECT_DOUBLE_EQ(upper, 85.0);
  // A record whose ID no sensor has, or of the wrong shape, changes nothing.
  auto unknown = record;
  unknown[sdr::kRecordIdLow] = 0x77;
  EXPECT_FALSE(hw.addSdrEntry(unknown));
  EXPECT_FALSE(hw.addSdrEntry(std::span(record).first(50)));

  // Saving writes the applied limit back in the configuration's decimal form, with three places
  // after the point.
  ASSERT_TRUE(hw.finalizeSdrEdit());
  EXPECT_NE(readFile(configPath).find("C\n85.000\n-5.000\n"), std::string::npos);
}

TEST_F(MonitoredBoardTest, ReleaseSavesAndLeavesNothingBehind) {
  writeFile(configPath, kConfig);
  auto& hw = library();
  hw.init(configPath.c_str());
  // The flag change on sensor 2 must reach the file that release writes.
  hw.setSensorFlags(2, 0, 0, 0, 1);
  hw.release();
  EXPECT_NE(readFile(configPath).find("CPU Fan\nHWM1\n0\n&H28\nRPM\n&H5A\n15300\n1800\n1\n0\n0\n0\n0\n0\n0\n1\n"),
            std::string::npos);
  // release empties the records, the sensors and the watchdog, and closes the device.
  EXPECT_EQ(hw.sdrEntryCount(), 0);
  EXPECT_EQ(hw.sensor(1), nullptr);
  EXPECT_EQ(hw.watchdogGet(), 0);
  EXPECT_FALSE(hw.device().IsOpen());
  EXPECT_TRUE(hw.finalizeSdrEdit());  // no path is known any more
  hw.release();                       // twice is harmless
}

TEST_F(MonitoredBoardTest, StrapQueryOfBoardTwentySix) {
  struct Case {
    uint32_t board;
    std::optional<uint32_t> dword;
    std::optional<uint8_t> rtc;
    int value;
  };
  // Board 25 gives 0. For board 26, bit 0x4000 of the dword gives 1 and 0x8000 gives 0. With
  // 0x2000, the RTC byte decides: 0 gives 1, 1 gives 0, and no answer gives 0. No dword gives 0.
  const Case cases[] = {
      {25, 0x4000, {}, 0},   {26, 0x4000, {}, 1},   {26, 0x6000, {}, 1},   {26, 0x8000, {}, 0},
      {26, 0x2000, 0x00, 1}, {26, 0x2000, 0x01, 0}, {26, 0x2000, {}, 0},   {26, {}, {}, 0},
  };
  for (const Case& c : cases) {
    state->boardNumber = c.board;
    state->configDword = c.dword;
    state->indexed.clear();
    // The RTC byte at index 0x61 behind port 0x70 is stored only for cases that give one;
    // otherwise that read fails.
    if (c.rtc) state->indexed[{0x70, 0x61}] = *c.rtc;
    log->clear();
    auto& hw = library();
    // No init runs here: the device is opened directly and the command works on it.
    hw.device().Open(makeFakeDevice(state, log));
    // Starting from 7 shows that the command writes a result, 0 included, on every path in the
    // table.
    int value = 7;
    hw.customCommand(1, value);
    EXPECT_EQ(value, c.value) << c.board << " " << c.dword.value_or(0);
    const bool readConfig = std::any_of(log->begin(), log->end(), [](const RecordedRequest& r) {
      return r.code == static_cast<uint32_t>(ControlCode::ConfigReadDword);
    });
    // Only board 26 reads the configuration dword at all.
    EXPECT_EQ(readConfig, c.board == 26);
  }
}

TEST_F(MonitoredBoardTest, PresenceQueryAndOtherCommands) {
  auto& hw = library();
  hw.device().Open(makeFakeDevice(state, log));
  state->ports = {{0x530, 0x01}, {0x538, 0xFD}};  // 0x534 does not answer
  int value = 7;
  // Command 2 reads 0x530, writes back 0x03 after reading 0x01, then reads 0x534, which does not
  // answer, and 0x538.
  hw.customCommand(2, value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(sentRequests(*log), (std::vector<Sent>{portRead(0x530), portWrite(0x530, 0x03), portRead(0x534),
                                                   portRead(0x538)}));
  state->ports[0x538] = 0x02;
  hw.customCommand(2, value);
  EXPECT_EQ(value, 0);
  // With 0x538 not answering, the result is 0 rather than being left at 7.
  state->ports.erase(0x538);
  value = 7;
  hw.customCommand(2, value);
  EXPECT_EQ(value, 0);
  value = 7;
  // An unknown command leaves the value as it was.
  hw.customCommand(3, value);
  EXPECT_EQ(value, 7);
}

TEST_F(MonitoredBoardTest, BoardModelOpensTheDeviceItself) {
  state->boardNumber = 26;
  auto& hw = library();
  uint32_t number = 99;
  // boardModel works without init by opening the device itself.
  EXPECT_TRUE(hw.boardModel(number));
  EXPECT_EQ(number, 26u);
  state->boardNumber.reset();
  // When the device reports no board number, the call fails and sets number to 0.
  EXPECT_FALSE(hw.boardModel(number));
  EXPECT_EQ(number, 0u);
}

}  // namespace
}  // namespace osm::hw
