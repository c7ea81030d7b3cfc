// The board record file: its layout, the checks of the reader, and what a board
// record builds.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "board_record.h"
#include "board_record_conversion.h"
#include "fake_chip.h"
#include "record_file.h"

namespace osm::hw {
namespace {

using testing::FakeChipSource;

// Covers the conversion rules in one record. It has a multi-byte value under a byte key, a
// two-byte numeric value, a key the chip does not take, and a chip of unknown type placed before
// another chip.
BoardRecord sampleRecord(const std::string& model) {
  BoardRecord record;
  record.model = model;
  record.southBridge = "ICH5";
  BoardRecordChip chip{"HWM1", "FAKE", {}};
  BoardRecordParam slave{"slvadd", {}};
  slave.value = {0x58, 0xEE, 0xEE, 0xEE, 0, 0, 0, 0};  // a byte key uses the first byte only
  BoardRecordParam board{"BOARD", {}};
  // Low byte first: 0x37 + 0x23 * 256 = 9015.
  board.value = {0x37, 0x23, 0, 0, 0, 0, 0, 0};  // 9015
  chip.params = {slave, board, BoardRecordParam{"NOTAKEY", {}}};
  // X, of type UNKNOWN, ends the chip list when a board is built, so Y is never made; all three
  // stay in the encoded record.
  record.chips = {chip, BoardRecordChip{"X", "UNKNOWN", {}}, BoardRecordChip{"Y", "FAKE", {}}};
  record.watchdogChip = "W83627HF";
  BoardRecordSensor sensor;
  sensor.name = "CPU Temp";
  sensor.chipId = "HWM1";
  sensor.number = 12;
  sensor.reg = 0x27;
  sensor.unit = "C";
  sensor.m = 1;
  // 208 is kept as given by the conversion and only normalised when limits are computed.
  sensor.resultExponent = 208;
  sensor.upperRaw = 0x50;
  sensor.lowerRaw = 0xFB;
  sensor.position = {1, -2, 3, 4};
  sensor.alertFlags = 0xF5;
  sensor.pwmRegister = 0x5A;
  record.sensors = {sensor};
  return record;
}

std::vector<uint8_t> sampleFile() {
  // Records for boards 2 and 5 only, so the file has gaps at 1, 3 and 4.
  return *encodeRecordFile({{2, encodeBoardRecord(sampleRecord("BRD02"))},
                            {5, encodeBoardRecord(sampleRecord("BRD05"))}});
}

TEST(BoardRecord, EncodesAtNamedOffsetsAndDecodesBack) {
  const auto record = sampleRecord("BRD15");
  const auto payload = encodeBoardRecord(record);
  // The payload always has the fixed size kPayloadSize.
  ASSERT_EQ(payload.size(), mbconf::kPayloadSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&payload[mbconf::kModel])), "BRD15");
  // The count includes the unknown chip, because encoding keeps all three.
  EXPECT_EQ(payload[mbconf::kChipCount], 3);
  EXPECT_EQ(payload[mbconf::kSensors + mbconf::kSensorNumber], 12);
  EXPECT_EQ(payload[mbconf::kSensors + mbconf::kSensorPwmRegister], 0x5A);
  EXPECT_EQ(payload[mbconf::kChips + mbconf::kParams + mbconf::kParamValue], 0x58);

  const auto decoded = decodeBoardRecord(payload);
  EXPECT_EQ(decoded.model, "BRD15");
  ASSERT_EQ(decoded.chips.size(), 3u);
  EXPECT_EQ(decoded.chips[0].params[1].value[1], 0x23);
  ASSERT_EQ(decoded.sensors.size(), 1u);
  EXPECT_EQ(decoded.sensors[0].position, (std::array<int32_t, 4>{1, -2, 3, 4}));
  EXPECT_EQ(decoded.sensors[0].resultExponent, 208);
}

TEST(BoardRecord, OverlongTextAndHugeCountsStayInsideTheirFields) {
  auto record = sampleRecord(std::string(100, 'M'));
  record.sensors[0].unit = std::string(50, 'U');
  auto payload = encodeBoardRecord(record);
  auto decoded = decodeBoardRecord(payload);
  // The 100-character model keeps 31 characters, leaving room for a terminator, while the unit
  // keeps 32.
  EXPECT_EQ(decoded.model, std::string(31, 'M'));
  EXPECT_EQ(decoded.sensors[0].unit, std::string(32, 'U'));
  // Counts beyond the slots and text without a terminator are read only as far as they fit.
  std::fill_n(payload.begin() + mbconf::kChipCount, 4, 0xFF);
  std::fill_n(payload.begin() + mbconf::kSensorCount, 4, 0xFF);
  std::fill_n(payload.begin() + mbconf::kWatchdogChip, 32, 'W');
  decoded = decodeBoardRecord(payload);
  // Counts of 0xFFFFFFFF are clamped to the 8 chip slots and the 64 sensor slots.
  EXPECT_EQ(decoded.chips.size(), 8u);
  EXPECT_EQ(decoded.sensors.size(), 64u);
  // A watchdog field filled without a terminator reads as its full 32 characters.
  EXPECT_EQ(decoded.watchdogChip, std::string(32, 'W'));
  // A short payload reads as zero-filled.
  EXPECT_EQ(decodeBoardRecord(std::span(payload).first(40)).model, std::string(31, 'M'));
}

TEST(RecordFile, ReadsTheRecordOfEachBoardNumber) {
  const auto file = sampleFile();
  // The header is 16 bytes plus 4 per board number up to the highest, 5, and its bytes sum to 0
  // modulo 256.
  EXPECT_EQ(std::accumulate(file.begin(), file.begin() + 16 + 4 * 5, 0u) % 256, 0u);
  EXPECT_EQ(decodeBoardRecord(*readBoardRecord(file, 2, mbconf::kPayloadSize)).model, "BRD02");
  EXPECT_EQ(decodeBoardRecord(*readBoardRecord(file, 5, mbconf::kPayloadSize)).model, "BRD05");
  // Numbers without a record, beyond the count, or outside 1..254 are refused.
  for (uint32_t n : {0u, 1u, 3u, 4u, 6u, 255u, 1000u}) EXPECT_FALSE(readBoardRecord(file, n, mbconf::kPayloadSize)) << n;
}

TEST(RecordFile, RefusesInconsistentFiles) {
  const auto good = sampleFile();
  // Every corruption but the sum itself keeps the header adding up to 0.
  const auto fixSum = [](std::vector<uint8_t>& f) {
    // Short files are left alone, so the truncation cases stay truncated.
    if (f.size() < 36) return;
    // Byte 35 is cleared first so that its old value does not count. It then takes whatever brings
    // the 36 bytes to 0 modulo 256; a sum already at 0 gives 256, which the cast turns into 0.
    f[35] = 0;
    f[35] = static_cast<uint8_t>(256 - std::accumulate(f.begin(), f.begin() + 36, 0u) % 256);
  };
  const auto setU32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) {
    // Stores v lowest byte first.
    for (size_t i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  constexpr size_t kRecord2 = 36;  // header of 16 + 4 * 5 bytes, then board 2's record
  struct Corruption {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    // Only the corruption of the sum itself keeps its wrong sum.
    bool keepSum = true;
  };
  const Corruption corruptions[] = {
      {"bad magic", [](auto& f) { f[0] = 'X'; }},
      {"version 2", [](auto& f) { f[mbconf::kVersion] = 2; }},
      {"header sum", [](auto& f) { f[35] += 1; }, false},
      {"header longer than 256", [&](auto& f) { setU32(f, mbconf::kHeaderLength, 257); }},
      {"header shorter than its offsets", [&](auto& f) { setU32(f, mbconf::kHeaderLength, 20); }},
      {"board count below the number", [](auto& f) { f[mbconf::kBoardCount] = 1; }},
      {"offset past the end", [&](auto& f) { setU32(f, mbconf::kOffsets + 4, 0xFFFFFF00); }},
      {"record magic", [](auto& f) { f[kRecord2] = 'X'; }},
      {"record length below its framing", [&](auto& f) { setU32(f, kRecord2 + mbconf::kRecordLength, 11); }},
      {"payload larger than the buffer", [&](auto& f) { setU32(f, kRecord2 + mbconf::kRecordLength, 12 + 12425); }},
      {"truncated payload", [](auto& f) { f.resize(kRecord2 + 11 + 100); }},
      {"truncated header", [](auto& f) { f.resize(20); }},
  };
  for (const auto& corruption : corruptions) {
    auto file = good;
    corruption.apply(file);
    if (corruption.keepSum) fixSum(file);
    EXPECT_FALSE(readBoardRecord(file, 2, mbconf::kPayloadSize)) << corruption.what;
  }
  // The good file passes again after fixSum, so the helper itself is not what makes the other
  // cases fail.
  auto resummed = good;
  fixSum(resummed);
  EXPECT_TRUE(readBoardRecord(resummed, 2, mbconf::kPayloadSize));
  EXPECT_FALSE(readBoardRecord(std::string("/nonexistent/mbconf"), 2, mbconf::kPayloadSize));
  // Board numbers 0 and 61 are refused when writing.
  EXPECT_FALSE(encodeRecordFile({{61, {}}}));
  EXPECT_FALSE(encodeRecordFile({{0, {}}}));
}

TEST(RecordConversion, BuildsBoardAndSensorsAsTheRecordStands) {
  SmbDevice device;
  FakeChipSource fakes(device);
  const auto record = sampleRecord("BRD15");
  const auto board = boardFromRecord(record, fakes.source());
  EXPECT_EQ(board->model, "BRD15");
  ASSERT_EQ(board->chipCount(), 1u);  // the unknown type ends the chip list
  // The lower-case "slvadd" key is stored as "SLVADD", and only the first byte, 0x58, of its value
  // counts.
  EXPECT_EQ(fakes.made[0]->param("SLVADD"), 0x58u);
  EXPECT_EQ(fakes.made[0]->param("BOARD"), 9015u);
  // NOTAKEY is dropped, leaving two parameters.
  EXPECT_EQ(fakes.made[0]->params.size(), 2u);
  EXPECT_EQ(board->watchdogChip(), "W83627HF");

  const auto sensors = sensorsFromRecord(record);
  EXPECT_TRUE(sensors->explicitNumbering);
  const SensorRecord* sensor = sensors->findByNumber(12);
  ASSERT_NE(sensor, nullptr);
  EXPECT_EQ(sensor->resultExponent, 208);  // taken unchanged
  // Of 0xF5 only 0x05 remains.
  EXPECT_EQ(sensor->alertFlags, 0x05);
  // 48 fixed bytes plus the 8 characters of "CPU Temp".
  EXPECT_EQ(sensor->record.size(), 56u);

  // And back: a board made from configuration files becomes the same record.
  const auto again = recordFromBoard(*board, *sensors);
  // The round trip comes back with the upper-case key.
  EXPECT_EQ(again.chips[0].params[0].key, "SLVADD");
  EXPECT_EQ(again.sensors[0].name, "CPU Temp");
  EXPECT_EQ(again.watchdogChip, "W83627HF");
}

}  // namespace
}  // namespace osm::hw
