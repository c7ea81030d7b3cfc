// Any bytes as a record handed back to the library: applied to a sensor whose
// record ID matches, then synthesized, copied out, and saved again.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "board_config.h"
#include "config_writer.h"
#include "full_sensor_record.h"
#include "sensor_readings.h"
#include "sensor_sdr.h"
#include "sensor_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace osm::hw;
  const std::span<const uint8_t> bytes(data, size);
  const auto decoded = decodeFullSensorRecord(bytes);
  if (!decoded) return 0;
  if (size > sdr::kMaxRecordSize) std::abort();
  SensorTable table;
  SensorRecord sensor;
  static const std::array<std::string, 3> kUnits = {"C", "RPM", "V"};
  sensor.unit = kUnits[size % kUnits.size()];
  table.append(sensor);
  applyRecord(table.records()[0], bytes);
  SensorRecord& applied = table.records()[0];
  readingBytes(applied, static_cast<uint8_t>(size));
  limitsOf(applied);
  formatConfiguration(BoardConfig{}, table);
  synthesizeRecord(applied);
  if (applied.record.size() > sdr::kMaxRecordSize) std::abort();
  return 0;
}
