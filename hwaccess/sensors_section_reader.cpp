/*
 * Parses the configuration's sensor section line by line. skipTo finds "<NUMBER>" and notes an
 * earlier "<SND>BMC</SND>" line; the count is clamped to the table size. SensorBlockReader reads
 * each "<SENSOR>" block field by field in a fixed order. finish then turns the limits into raw
 * bytes through the linear conversion and synthesizes the record, so every appended sensor carries
 * one.
 */
#include "sensors_section_reader.h"

#include <algorithm>
#include <optional>
#include <string>

#include "config_line_reader.h"
#include "linear_conversion.h"
#include "sensor_sdr.h"
#include "text_util.h"

namespace osm::hw {
namespace {

// Inverts the linear conversion: raw = (limit / 10^resultExponent - B * 10^offsetExponent) / M,
// keeping the low byte of the truncation. With M 1, B 0 and exponents 0, a lower limit of -5 gives
// -5, stored as 0xFB.
uint8_t rawLimitOf(double limit, const SensorRecord& sensor) {
  const double raw = (limit / powerOfTen(sensor.resultExponent) -
                      static_cast<double>(sensor.b) * powerOfTen(sensor.offsetExponent)) /
                     static_cast<double>(sensor.m);
  return lowByteOfTruncated(raw);
}

// The lines of one "<SENSOR>" block, in file order; nothing when the file ends
// inside the block.
class SensorBlockReader {
 public:
  SensorBlockReader(ConfigLineReader& lines, bool explicitNumbering)
      : lines_(lines), explicitNumbering_(explicitNumbering) {}

  // Without explicit numbering the sensor takes its position as its number.
  std::optional<SensorRecord> read(uint8_t orderNumber) {
    SensorRecord sensor;
    sensor.number = orderNumber;
    double upper = 0;
    double lower = 0;
    // Fields are read in this order, and && stops at the first missing line, so the sensor is not
    // returned. The PWM register line exists only for fans, and the number line only with explicit
    // numbering.
    const bool complete = text(sensor.name) && text(sensor.chipId) && byte(sensor.channel) &&
                          hexByte(sensor.reg) && text(sensor.unit) &&
                          (!sensor.isFan() || hexByte(sensor.pwmRegister)) && real(upper) && real(lower) &&
                          integer(sensor.m) && integer(sensor.b) && integer(sensor.resultExponent) &&
                          integer(sensor.offsetExponent) && flags(sensor.alertFlags) && positions(sensor) &&
                          (!explicitNumbering_ || byte(sensor.number));
    if (!complete) return std::nullopt;
    finish(sensor, upper, lower);
    return sensor;
  }

 private:
  static void finish(SensorRecord& sensor, double upper, double lower) {
    // An M of 0 would divide by zero in rawLimitOf, so it becomes 1.
    if (sensor.m == 0) sensor.m = 1;
    sensor.resultExponent = normalizeExponent(sensor.resultExponent);
    sensor.offsetExponent = normalizeExponent(sensor.offsetExponent);
    sensor.upperRaw = rawLimitOf(upper, sensor);
    sensor.lowerRaw = rawLimitOf(lower, sensor);
    if (sensor.isFan()) {
      // Fans have no upper limit; the lower one is written in revolutions per minute.
      sensor.upperRaw = 0xFF;
      // A lower fan limit of 1800 becomes 1800 * (1/60) = 30.
      sensor.lowerRaw = lowByteOfTruncated(lower * (1.0 / 60));
    }
    synthesizeRecord(sensor);
  }

  bool text(std::string& out) {
    auto line = lines_.nextTrimmed();
    if (!line) return false;
    out = std::string(*line);
    return true;
  }
  bool integer(int32_t& out) {
    auto line = lines_.next();
    if (!line) return false;
    out = parseDecimal(*line);
    return true;
  }
  bool byte(uint8_t& out) {
    int32_t value = 0;
    if (!integer(value)) return false;
    // Only the low byte is kept: 261 becomes 5.
    out = static_cast<uint8_t>(value & 0xFF);
    return true;
  }
  bool hexByte(uint8_t& out) {
    auto line = lines_.next();
    if (!line) return false;
    out = static_cast<uint8_t>(parseAmpersandHex(*line) & 0xFF);
    return true;
  }
  bool real(double& out) {
    auto line = lines_.next();
    if (!line) return false;
    out = parseDouble(*line);
    return true;
  }
  bool flags(uint8_t& out) {
    out = 0;
    for (int bit = 0; bit < 4; ++bit) {
      int32_t value = 0;
      if (!integer(value)) return false;
      // Any nonzero line sets the bit, so 1,0,0,1 gives 0b1001 and a 5 counts as 1.
      if (value != 0) out = static_cast<uint8_t>(out | (1u << bit));
    }
    return true;
  }
  bool positions(SensorRecord& sensor) {
    for (auto& value : sensor.position) {
      if (!integer(value)) return false;
    }
    return true;
  }

  ConfigLineReader& lines_;
  bool explicitNumbering_;
};

bool skipTo(ConfigLineReader& lines, std::string_view tag, bool* sawExplicitNumbering = nullptr) {
  while (const auto line = lines.nextTrimmed()) {
    if (equalsIgnoringCase(*line, tag)) return true;
    // Only lines before the tag are checked, and only when the caller passes a flag.
    if (sawExplicitNumbering && equalsIgnoringCase(*line, "<SND>BMC</SND>")) *sawExplicitNumbering = true;
  }
  return false;
}

}  // namespace

std::unique_ptr<SensorTable> readSensorsSection(std::string_view text) {
  auto table = std::make_unique<SensorTable>();
  ConfigLineReader lines(text);
  if (!skipTo(lines, "<NUMBER>", &table->explicitNumbering)) return table;
  const auto countLine = lines.next();
  if (!countLine) return table;
  // A negative count runs no iterations; more than 64 is cut to 64, so append never drops a sensor
  // here.
  const int32_t count = std::min<int32_t>(parseDecimal(*countLine), SensorTable::kMaxSensors);
  for (int32_t n = 1; n <= count; ++n) {
    if (!skipTo(lines, "<SENSOR>")) break;
    auto sensor = SensorBlockReader(lines, table->explicitNumbering).read(static_cast<uint8_t>(n));
    if (!sensor) break;
    table->append(std::move(*sensor));
  }
  return table;
}

}  // namespace osm::hw
