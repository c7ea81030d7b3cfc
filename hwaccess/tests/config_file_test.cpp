// Reading and writing the board configuration file.
#include <gtest/gtest.h>

#include <string>

#include "board_section_reader.h"
#include "config_writer.h"
#include "fake_chip.h"
#include "full_sensor_record.h"
#include "sensor_readings.h"
#include "sensors_section_reader.h"

namespace osm::hw {
namespace {

using testing::FakeChip;
using testing::FakeChipSource;

// Each read builds its chips through fakes, so chip(i) is the i-th FakeChip created, counting only
// keywords the fake source knows; at() throws for one never made.
class BoardSectionTest : public ::testing::Test {
 protected:
  std::unique_ptr<BoardConfig> read(const std::string& text) { return readBoardSection(text, fakes.source()); }
  FakeChip& chip(size_t i) { return *fakes.made.at(i); }

  SmbDevice device;
  FakeChipSource fakes{device};
};

// Lines before the first tag, tag case, trailing "//" comments and the carriage return are
// ignored, and a MODEL line after </MB> does not replace the board model.
TEST_F(BoardSectionTest, ReadsModelChipsParametersAndWatchdogWithCommentsAndCase) {
  const auto board = read(
      "junk before\n<ksm>\n<MB>\n  <MODEL>BRD15 // the model\r\n<SB>ICH5\n<HWM>\n<ID>HWM1\n<model>fake\n"
      "<SLVADD>92 // comment\n<VCCFLAG>1\n<LPCADD>661\n<BOARD>9015\n<slvadd>+7\n</HWM>\n<WD>W83627HF\n</MB>\n"
      "<MODEL>ignored after </MB>\n");
  EXPECT_EQ(board->model, "BRD15");
  EXPECT_EQ(board->southBridge, "ICH5");
  ASSERT_EQ(board->chipCount(), 1u);
  EXPECT_EQ(board->chips()[0]->id(), "HWM1");
  EXPECT_EQ(chip(0).param("SLVADD"), 7u);  // a later line replaces the value
  EXPECT_EQ(chip(0).param("VCCFLAG"), 1u);
  EXPECT_EQ(chip(0).param("LPCADD"), 661u);
  EXPECT_EQ(chip(0).param("BOARD"), 9015u);
  EXPECT_EQ(board->watchdogChip(), "W83627HF");
  EXPECT_NE(board->watchdog(), nullptr);
}

// SLVADD keeps 300 & 0xFF, which is 44; BOARD is not cut to a byte, so -1 reads back with all 32
// bits set; text that is not a number reads as 0.
TEST_F(BoardSectionTest, ByteKeysKeepTheLowByteAndGarbageNumbersReadAsZero) {
  const auto board = read("<KSM>\n<MB>\n<HWM>\n<MODEL>FAKE\n<SLVADD>300\n<DIODE>abc\n<BOARD>-1\n<SPNUM>99999999999999999999\n</HWM>\n");
  EXPECT_EQ(chip(0).param("SLVADD"), 300u & 0xFF);
  EXPECT_EQ(chip(0).param("DIODE"), 0u);
  EXPECT_EQ(chip(0).param("BOARD"), 0xFFFFFFFFu);
  EXPECT_EQ(chip(0).param("SPNUM"), 0u);  // saturated, low 32 bits
}

// The W83627 keyword is unknown to the fake source, so that block adds no chip; of the ten FAKE
// blocks that follow, only C0 to C7 are kept.
TEST_F(BoardSectionTest, UnknownTypesAreSkippedAndAtMostEightChipsAreTaken) {
  std::string text = "<KSM>\n<MB>\n<HWM>\n<ID>X\n<MODEL>W83627\n<SLVADD>1\n</HWM>\n";
  for (int i = 0; i < 10; ++i) {
    text += "<HWM>\n<ID>C" + std::to_string(i) + "\n<MODEL>FAKE\n<CLK>" + std::to_string(i) + "\n</HWM>\n";
  }
  const auto board = read(text);
  ASSERT_EQ(board->chipCount(), 8u);
  EXPECT_EQ(board->chips()[0]->id(), "C0");  // the unknown block's pending ID was discarded
  EXPECT_EQ(board->chips()[7]->id(), "C7");
  EXPECT_EQ(chip(7).param("CLK"), 7u);
}

// Without "<KSM>" nothing is read, and a watchdog name the source doesn't know leaves both the
// watchdog and its stored name empty.
TEST_F(BoardSectionTest, MissingTagsGiveAnEmptyBoardAndUnknownWatchdogIsNotKept) {
  EXPECT_EQ(read("<MB>\n<MODEL>BRD15\n")->model, "");
  EXPECT_EQ(read("")->chipCount(), 0u);
  const auto board = read("<KSM>\n<MB>\n<WD>SOMETHING\n");
  EXPECT_EQ(board->watchdog(), nullptr);
  EXPECT_EQ(board->watchdogChip(), "");
}

TEST_F(BoardSectionTest, OverlongLineIsTakenAsSeveralLines) {
  // 255 bytes make one buffer; the rest of the line is read as a line of its own.
  const std::string longLine = "<SB>" + std::string(251, 'x') + "<MODEL>TAIL\n";
  // 4 + 251 = 255 bytes fill the buffer exactly, so the split falls right before "<MODEL>".
  const auto board = read("<KSM>\n<MB>\n" + longLine);
  EXPECT_EQ(board->southBridge, std::string(251, 'x'));
  EXPECT_EQ(board->model, "TAIL");
}

TEST(ConfigurationModel, FirstModelLineDecides) {
  // Only the first MODEL line is compared, ignoring case and its comment.
  EXPECT_TRUE(configurationModelMatches("<KSM>\n<MB>\n<MODEL>brd15 // x\n<MODEL>BRD16\n", "BRD15"));
  EXPECT_FALSE(configurationModelMatches("<KSM>\n<MB>\n<MODEL>BRD16\n<MODEL>BRD15\n", "BRD15"));
  EXPECT_FALSE(configurationModelMatches("", "BRD15"));
}

// Builds a block in the line order SensorBlockReader reads: name, chip HWM1, channel 0, register
// &H27, unit, a PWM register only for RPM, upper, lower, M, B 0, the two exponents, flags 1,0,0,1
// and position 10,20,30,40. Then comes extra, which is the sensor number when numbering is
// explicit.
std::string sensorBlock(const std::string& name, const std::string& unit, const std::string& upper,
                        const std::string& lower, const std::string& exponents = "0\n0\n",
                        const std::string& extra = "", const std::string& m = "1") {
  std::string block = "<SENSOR>\n" + name + "\nHWM1\n0\n&H27\n" + unit + "\n";
  if (equalsIgnoringCase(unit, "RPM")) block += "&H5A\n";
  block += upper + "\n" + lower + "\n" + m + "\n0\n" + exponents + "1\n0\n0\n1\n10\n20\n30\n40\n" + extra + "</SENSOR>\n";
  return block;
}

TEST(SensorsSection, ReadsFieldsAndConvertsLimits) {
  const auto table = readSensorsSection("<SENSORS>\n<NUMBER>\n3\n</NUMBER>\n" +
                                        sensorBlock("  CPU Temp // hot ", "C", "80", "-5") +
                                        sensorBlock("Fan", "rpm", "5000", "1800") +
                                        sensorBlock("Milli", "V", "3.3", "0", "-3\n208\n"));
  ASSERT_EQ(table->count(), 3u);
  const SensorRecord& temp = table->records()[0];
  EXPECT_EQ(temp.name, "CPU Temp");
  EXPECT_EQ(temp.chipId, "HWM1");
  EXPECT_EQ(temp.reg, 0x27);
  // With M 1, B 0 and exponents 0 the raw limits are the values themselves: -5 truncates to -5,
  // whose low byte is 0xFB.
  EXPECT_EQ(temp.upperRaw, 80);
  EXPECT_EQ(temp.lowerRaw, 0xFB);
  EXPECT_EQ(temp.alertFlags, 0b1001);
  EXPECT_EQ(temp.position, (std::array<int32_t, 4>{10, 20, 30, 40}));
  EXPECT_EQ(temp.number, 1);
  // The record is 48 bytes plus the 8 bytes of the name "CPU Temp".
  EXPECT_EQ(temp.record.size(), 48u + 8u);

  const SensorRecord& fan = table->records()[1];
  EXPECT_EQ(fan.pwmRegister, 0x5A);
  // The fan's upper limit is forced to 255, and the lower one is 1800 / 60 = 30.
  EXPECT_EQ(fan.upperRaw, 255);
  EXPECT_EQ(fan.lowerRaw, 30);
  EXPECT_EQ(fan.number, 2);

  const SensorRecord& milli = table->records()[2];
  EXPECT_EQ(milli.resultExponent, 3);  // -3 counts as its absolute value
  EXPECT_EQ(milli.offsetExponent, 13);
  EXPECT_EQ(milli.upperRaw, 0);  // 3.3 / 1000 truncates to 0
}

TEST(SensorsSection, CountsAndEndsOfFile) {
  const std::string two = sensorBlock("A", "V", "1", "0") + sensorBlock("B", "V", "1", "0");
  // A count of 3 with two blocks stops when skipTo finds no third "<SENSOR>"; a count of 1 leaves
  // the second block unread.
  EXPECT_EQ(readSensorsSection("<NUMBER>\n3\n" + two)->count(), 2u);
  EXPECT_EQ(readSensorsSection("<NUMBER>\n1\n" + two)->count(), 1u);
  EXPECT_EQ(readSensorsSection("<NUMBER>\n0\n" + two)->count(), 0u);
  EXPECT_EQ(readSensorsSection("<NUMBER>\n-4\n" + two)->count(), 0u);
  EXPECT_EQ(readSensorsSection(two)->count(), 0u);  // no <NUMBER>
  // A block cut short by the end of the file is not taken.
  const std::string cut = two + "<SENSOR>\nC\nHWM1\n0\n";
  EXPECT_EQ(readSensorsSection("<NUMBER>\n3\n" + cut)->count(), 2u);
  std::string many;
  for (int i = 0; i < 70; ++i) many += sensorBlock("S" + std::to_string(i), "V", "1", "0");
  // 70 is clamped to kMaxSensors, 64.
  EXPECT_EQ(readSensorsSection("<NUMBER>\n70\n" + many)->count(), 64u);
}

TEST(SensorsSection, ExplicitNumberingTakesTheLastLineOfEachBlock) {
  // "<SND>BMC</SND>" before "<NUMBER>" turns on explicit numbering, so the extra line after the
  // positions is each sensor's number.
  const auto table = readSensorsSection("<SND>BMC</SND>\n<NUMBER>\n2\n" + sensorBlock("A", "V", "1", "0", "0\n0\n", "261\n") +
                                        sensorBlock("B", "V", "1", "0", "0\n0\n", "7\n"));
  ASSERT_EQ(table->count(), 2u);
  EXPECT_TRUE(table->explicitNumbering);
  EXPECT_EQ(table->records()[0].number, 5);  // low byte of 261
  EXPECT_EQ(table->records()[1].number, 7);
  // findByNumber masks 0x105 to 5.
  EXPECT_EQ(table->findByNumber(0x105), &table->records()[0]);
}

// Reads a file, writes it, reads the written text and writes again. The second write must match
// the first byte for byte, and every parsed field and record must survive.
TEST(ConfigurationFile, WrittenFileReadsBackTheSame) {
  SmbDevice device;
  FakeChipSource fakes(device);
  const std::string original =
      "<KSM>\n<MB>\n<MODEL>BRD15\n<SB>ICH5\n<HWM>\n<ID>HWM1\n<MODEL>FAKE\n<SLVADD>88\n<BOARD>9015\n</HWM>\n"
      "<HWM>\n<ID>CPU1\n<MODEL>OTHER\n<SPNUM>7\n</HWM>\n<WD>W83627HF\n<SENSORS>\n<SND>BMC</SND>\n<NUMBER>\n3\n"
      "</NUMBER>\n" +
      sensorBlock("Temp", "C", "80", "-5", "0\n0\n", "9\n") + sensorBlock("Fan", "RPM", "5000", "1800", "0\n0\n", "3\n") +
      sensorBlock("Volt", "V", "3.630", "2.970", "13\n0\n", "4\n", "16") + "</SENSORS>\n</KSM>\n";
  const auto board = readBoardSection(original, fakes.source());
  const auto sensors = readSensorsSection(original);
  // The fan's upper raw 255 is written as 255 * 60 = 15300, checked below.
  const std::string written = formatConfiguration(*board, *sensors);

  FakeChipSource again(device);
  const auto board2 = readBoardSection(written, again.source());
  const auto sensors2 = readSensorsSection(written);
  EXPECT_EQ(formatConfiguration(*board2, *sensors2), written);
  EXPECT_EQ(board2->model, "BRD15");
  ASSERT_EQ(board2->chipCount(), 2u);
  EXPECT_EQ(again.made[0]->params, fakes.made[0]->params);
  EXPECT_EQ(board2->watchdogChip(), "W83627HF");
  ASSERT_EQ(sensors2->count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& a = sensors->records()[i];
    const auto& b = sensors2->records()[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.reg, b.reg);
    EXPECT_EQ(a.upperRaw, b.upperRaw);
    EXPECT_EQ(a.lowerRaw, b.lowerRaw);
    EXPECT_EQ(a.alertFlags, b.alertFlags);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.record, b.record);
  }
  // Fan limits go out in revolutions per minute, the others in their unit.
  EXPECT_NE(written.find("RPM\n&H5A\n15300\n1800\n"), std::string::npos);
  EXPECT_NE(written.find("C\n80.000\n-5.000\n"), std::string::npos);
  EXPECT_NE(written.find("V\n3.616\n2.960\n"), std::string::npos);  // raw 226 and 185 at 16 mV
}

// A line break in a name is written as a space. Reading back therefore gives one sensor named
// "Evil HWM9", whose chip line is still the empty one and not HWM9.
TEST(ConfigurationFile, NameWithLineBreakCannotShiftTheFile) {
  SensorTable table;
  SensorRecord sensor;
  sensor.name = "Evil\nHWM9";
  sensor.unit = "V";
  sensor.m = 1;
  table.append(sensor);
  BoardConfig board;
  const auto reread = readSensorsSection(formatConfiguration(board, table));
  ASSERT_EQ(reread->count(), 1u);
  EXPECT_EQ(reread->records()[0].name, "Evil HWM9");
  EXPECT_EQ(reread->records()[0].chipId, "");
}

}  // namespace
}  // namespace osm::hw
