/*
 * Builds the configuration text one value per line. It opens with a KSM section holding the board
 * section, one HWM block per chip with its parameters from GetParam, and the watchdog. Then come
 * the sensor count and one SENSOR block per record. saveConfiguration hands the whole text to
 * writeFileAtomically.
 */
#include "config_writer.h"

#include <charconv>
#include <cstdio>

#include "atomic_file.h"
#include "full_sensor_record.h"
#include "linear_conversion.h"

namespace osm::hw {
namespace {

// Collects the text. Each call appends one line, tag then value then line feed, and returns itself
// so calls chain.
class ConfigText {
 public:
  // Text fields go on a line of their own: a line break inside one (a name handed
  // in through a record) would shift every following line of the file.
  ConfigText& line(std::string_view tag, std::string_view value = {}) {
    text_ += tag;
    for (char c : value) text_ += (c == '\n' || c == '\r') ? ' ' : c;
    text_ += '\n';
    return *this;
  }
  ConfigText& number(int64_t value) { return line(std::to_string(value)); }
  ConfigText& hexByte(uint8_t value) {
    char buffer[8];
    // Example: 0x5A becomes &H5A.
    std::snprintf(buffer, sizeof buffer, "&H%02X", value);
    return line(buffer);
  }
  ConfigText& fixed3(double value) {
    char buffer[64];
    // Three decimals, so 12.5 becomes 12.500. A conversion error writes 0.000.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return line(result.ec == std::errc() ? std::string_view(buffer, result.ptr) : std::string_view("0.000"));
  }
  // Moves the text out, so it is meant to be called once, at the end.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// A non-fan limit in the sensor's unit, decoded as the sensor's record says.
double limitValue(const SensorRecord& sensor, uint8_t raw) {
  const AnalogFormat format = analogFormatOf(sensor.record);
  // A record with no analog format gives a limit of 0.
  if (format == AnalogFormat::None) return 0.0;
  return linearValue(decodeAnalog(raw, format), sensor.m, sensor.b, sensor.resultExponent, sensor.offsetExponent);
}

void writeBoard(ConfigText& out, const BoardConfig& board) {
  out.line("<KSM>").line("<MB>").line("<MODEL>", board.model).line("<SB>", board.southBridge);
  for (const auto& chip : board.chips()) {
    out.line("<HWM>").line("<ID>", chip->id()).line("<MODEL>", chip->typeName());
    std::string key;
    std::string value;
    // key and value are reused on each pass. The loop stops at the first index whose GetParam does
    // not return 1.
    for (int index = 0; chip->GetParam(key, value, index) == 1; ++index) {
      out.line("<" + key + ">", value);
    }
    out.line("</HWM>");
  }
  // The WD line is written only when a watchdog chip is named.
  if (!board.watchdogChip().empty()) out.line("<WD>", board.watchdogChip());
}

void writeSensor(ConfigText& out, const SensorRecord& sensor, bool explicitNumbering) {
  // Name, chip id, channel and register each sit on a line of their own, untagged, in this fixed
  // order.
  out.line("<SENSOR>").line("", sensor.name).line("", sensor.chipId).number(sensor.channel).hexByte(sensor.reg);
  out.line("", sensor.unit);
  if (sensor.isFan()) {
    // Fans put their PWM register here, and their limits go from per second to per minute: an
    // upperRaw of 50 is written as 3000.
    out.hexByte(sensor.pwmRegister).number(sensor.upperRaw * 60).number(sensor.lowerRaw * 60);
  } else {
    out.fixed3(limitValue(sensor, sensor.upperRaw)).fixed3(limitValue(sensor, sensor.lowerRaw));
  }
  out.number(sensor.m).number(sensor.b).number(sensor.resultExponent).number(sensor.offsetExponent);
  // Four alert bits, lowest first: flags 0b0101 are written as 1, 0, 1, 0.
  for (int bit = 0; bit < 4; ++bit) out.number((sensor.alertFlags >> bit) & 1);
  for (const int32_t value : sensor.position) out.number(value);
  // The sensor number appears only with explicit numbering, which also puts the SND line in the
  // header.
  if (explicitNumbering) out.number(sensor.number);
  out.line("</SENSOR>");
}

}  // namespace

std::string formatConfiguration(const BoardConfig& board, const SensorTable& sensors) {
  ConfigText out;
  writeBoard(out, board);
  out.line("<SENSORS>");
  if (sensors.explicitNumbering) out.line("<SND>BMC</SND>");
  out.line("<NUMBER>").number(static_cast<int64_t>(sensors.count())).line("</NUMBER>");
  for (const auto& sensor : sensors.records()) writeSensor(out, sensor, sensors.explicitNumbering);
  out.line("</SENSORS>").line("</KSM>");
  return out.take();
}

bool saveConfiguration(const std::string& path, const BoardConfig& board, const SensorTable& sensors) {
  return writeFileAtomically(path, formatConfiguration(board, sensors));
}

}  // namespace osm::hw
