/*
 * Converts between the decoded board record and the library's live objects, in both directions.
 * boardFromRecord builds a BoardConfig by creating each chip through the ChipSource factory and
 * handing it the stored parameters, read at the width the key table gives. sensorsFromRecord
 * copies the record's sensor entries into a SensorTable. recordFromBoard walks each chip's
 * GetParam enumeration and the sensor table to build a record. Parameter values travel as four
 * bytes stored low byte first.
 */
#include "board_record_conversion.h"

#include "chip_parameter_keys.h"
#include "sensor_sdr.h"
#include "text_util.h"

namespace osm::hw {
namespace {

// Byte-width keys use value[0] alone; other keys assemble all four bytes low first, e.g. {0x00,
// 0x0C, 0x00, 0x00} gives 0x0C00.
uint32_t paramValue(const BoardRecordParam& param, ParamWidth width) {
  if (width == ParamWidth::Byte) return param.value[0];
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{param.value[i]} << (8 * i);
  return value;
}

// The reverse of paramValue: the decimal text from GetParam is cut to 32 bits and stored low byte
// first, e.g. "3072" becomes {0x00, 0x0C, 0x00, 0x00}.
BoardRecordParam recordParam(std::string_view key, std::string_view text) {
  BoardRecordParam param;
  param.key = std::string(key);
  const auto value = static_cast<uint32_t>(parseDecimal(text));
  for (size_t i = 0; i < 4; ++i) param.value[i] = static_cast<uint8_t>(value >> (8 * i));
  return param;
}

SensorRecord sensorFromEntry(const BoardRecordSensor& entry) {
  SensorRecord sensor;
  sensor.name = entry.name;
  sensor.chipId = entry.chipId;
  sensor.number = entry.number;
  sensor.channel = entry.channel;
  sensor.reg = entry.reg;
  sensor.unit = entry.unit;
  sensor.m = entry.m;
  sensor.b = entry.b;
  sensor.resultExponent = entry.resultExponent;
  sensor.offsetExponent = entry.offsetExponent;
  sensor.upperRaw = entry.upperRaw;
  sensor.lowerRaw = entry.lowerRaw;
  sensor.position = entry.position;
  // Only the low four alert bits are loaded; any higher bits in the record are dropped.
  sensor.alertFlags = static_cast<uint8_t>(entry.alertFlags & 0x0F);
  sensor.pwmRegister = entry.pwmRegister;
  // Derived fields are filled in after the copy, so the record only has to carry these raw fields.
  synthesizeRecord(sensor);
  return sensor;
}

BoardRecordSensor entryFromSensor(const SensorRecord& sensor) {
  BoardRecordSensor entry;
  entry.name = sensor.name;
  entry.chipId = sensor.chipId;
  entry.number = sensor.number;
  entry.channel = sensor.channel;
  entry.reg = sensor.reg;
  entry.unit = sensor.unit;
  entry.m = sensor.m;
  entry.b = sensor.b;
  entry.resultExponent = sensor.resultExponent;
  entry.offsetExponent = sensor.offsetExponent;
  entry.upperRaw = sensor.upperRaw;
  entry.lowerRaw = sensor.lowerRaw;
  entry.position = sensor.position;
  entry.alertFlags = sensor.alertFlags;
  entry.pwmRegister = sensor.pwmRegister;
  return entry;
}

}  // namespace

std::unique_ptr<BoardConfig> boardFromRecord(const BoardRecord& record, const ChipSource& chips) {
  auto board = std::make_unique<BoardConfig>();
  board->model = record.model;
  board->southBridge = record.southBridge;
  for (const auto& entry : record.chips) {
    auto chip = chips.createChip ? chips.createChip(entry.type) : nullptr;
    // An unknown type or an absent factory ends the chip list here, so later entries are dropped
    // even when their types are known.
    if (!chip) break;
    chip->setId(entry.id);
    for (const auto& param : entry.params) {
      // Parameters whose key is not one of the table's keys are skipped without notice.
      if (const auto key = findChipParameterKey(param.key)) chip->SetParam(key->name, paramValue(param, key->width));
    }
    board->appendChip(std::move(chip));
  }
  // An empty name leaves the watchdog unselected.
  if (!record.watchdogChip.empty()) board->selectWatchdog(record.watchdogChip, chips.selectWatchdog);
  return board;
}

std::unique_ptr<SensorTable> sensorsFromRecord(const BoardRecord& record) {
  auto table = std::make_unique<SensorTable>();
  // Sensors keep the numbers stored in the record rather than being numbered by position.
  table->explicitNumbering = true;
  for (const auto& entry : record.sensors) table->append(sensorFromEntry(entry));
  return table;
}

BoardRecord recordFromBoard(const BoardConfig& board, const SensorTable& sensors) {
  BoardRecord record;
  record.model = board.model;
  record.southBridge = board.southBridge;
  for (const auto& chip : board.chips()) {
    BoardRecordChip entry;
    entry.id = chip->id();
    entry.type = chip->typeName();
    std::string key;
    std::string value;
    // Enumeration stops at the first index where GetParam does not return 1, or once the record's
    // parameter limit is reached; key and value are reused across calls.
    for (int index = 0; chip->GetParam(key, value, index) == 1 && entry.params.size() < mbconf::kMaxParams; ++index) {
      entry.params.push_back(recordParam(key, value));
    }
    record.chips.push_back(std::move(entry));
  }
  record.watchdogChip = board.watchdogChip();
  for (const auto& sensor : sensors.records()) record.sensors.push_back(entryFromSensor(sensor));
  return record;
}

}  // namespace osm::hw
