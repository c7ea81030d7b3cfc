/*
 * Converts a BoardRecord to and from the fixed mbconf payload layout. PayloadWriter puts
 * little-endian integers and text into a buffer that is already zeroed, at the named offsets;
 * PayloadReader reads them back, and any byte past the payload's end reads as zero, so a short
 * payload decodes as if zero-filled. The encoder and the decoder each handle the top fields first,
 * then every chip and sensor slot at base + index × slot size, through per-entry helpers that
 * match each other field for field.
 */
#include "board_record.h"

#include <algorithm>

namespace osm::hw {
namespace {

using namespace mbconf;

class PayloadWriter {
 public:
  explicit PayloadWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  // Copies at most size - 1 characters and writes no NUL, so the terminator is the zero the buffer
  // already holds; a 40-character model in a 32-byte field keeps 31. The caller keeps offset +
  // size within the buffer.
  void text(size_t offset, size_t size, std::string_view value) {
    const size_t length = std::min(value.size(), size - 1);
    std::copy_n(value.begin(), length, bytes_.begin() + static_cast<ptrdiff_t>(offset));
  }
  void u8(size_t offset, uint8_t value) { bytes_[offset] = value; }
  void u32(size_t offset, uint32_t value) {
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    for (size_t i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  void i32(size_t offset, int32_t value) { u32(offset, static_cast<uint32_t>(value)); }

 private:
  std::vector<uint8_t>& bytes_;
};

// Reads a zero-filled view of the payload: bytes past its end read as 0.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t u8(size_t offset) const { return offset < bytes_.size() ? bytes_[offset] : 0; }
  uint32_t u32(size_t offset) const {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= uint32_t{u8(offset + i)} << (8 * i);
    return value;
  }
  int32_t i32(size_t offset) const { return static_cast<int32_t>(u32(offset)); }
  // Stops at the first NUL or after size bytes, so a field with no NUL in it gives all 32
  // characters, one more than the encoder writes.
  std::string text(size_t offset, size_t size) const {
    std::string value;
    for (size_t i = 0; i < size; ++i) {
      const uint8_t c = u8(offset + i);
      if (c == 0) break;
      value += static_cast<char>(c);
    }
    return value;
  }

 private:
  std::span<const uint8_t> bytes_;
};

void encodeChip(PayloadWriter& out, size_t base, const BoardRecordChip& chip) {
  out.text(base + kChipId, kTextSize, chip.id);
  out.text(base + kChipType, kTextSize, chip.type);
  // The stored count is the capped one, so at most 8 parameters are written and the decoder reads
  // back the same number.
  const size_t params = std::min(chip.params.size(), kMaxParams);
  out.u32(base + kParamCount, static_cast<uint32_t>(params));
  for (size_t p = 0; p < params; ++p) {
    const size_t at = base + kParams + p * kParamSize;
    out.text(at + kParamKey, kTextSize, chip.params[p].key);
    // All 8 value bytes are copied whatever the key's width; the unused bytes go in as they are
    // held.
    for (size_t i = 0; i < chip.params[p].value.size(); ++i) out.u8(at + kParamValue + i, chip.params[p].value[i]);
  }
}

void encodeSensor(PayloadWriter& out, size_t base, const BoardRecordSensor& sensor) {
  out.text(base + kSensorName, kTextSize, sensor.name);
  out.text(base + kSensorChipId, kTextSize, sensor.chipId);
  out.u8(base + kSensorNumber, sensor.number);
  out.u8(base + kSensorChannel, sensor.channel);
  out.u8(base + kSensorRegister, sensor.reg);
  out.text(base + kSensorUnit, kSensorUnitSize, sensor.unit);
  out.i32(base + kSensorM, sensor.m);
  out.i32(base + kSensorB, sensor.b);
  out.i32(base + kSensorResultExponent, sensor.resultExponent);
  out.i32(base + kSensorOffsetExponent, sensor.offsetExponent);
  out.u8(base + kSensorUpperRaw, sensor.upperRaw);
  out.u8(base + kSensorLowerRaw, sensor.lowerRaw);
  // The four position values sit at 120, 124, 128 and 132 from the sensor's base.
  for (size_t i = 0; i < sensor.position.size(); ++i) out.i32(base + kSensorPosition + 4 * i, sensor.position[i]);
  out.u8(base + kSensorAlertFlags, sensor.alertFlags);
  out.u8(base + kSensorPwmRegister, sensor.pwmRegister);
}

BoardRecordChip decodeChip(const PayloadReader& in, size_t base) {
  BoardRecordChip chip;
  chip.id = in.text(base + kChipId, kTextSize);
  chip.type = in.text(base + kChipType, kTextSize);
  // A stored count above 8 is capped, so reading never leaves the chip's eight parameter slots.
  const size_t params = std::min<size_t>(in.u32(base + kParamCount), kMaxParams);
  for (size_t p = 0; p < params; ++p) {
    const size_t at = base + kParams + p * kParamSize;
    BoardRecordParam param;
    param.key = in.text(at + kParamKey, kTextSize);
    for (size_t i = 0; i < param.value.size(); ++i) param.value[i] = in.u8(at + kParamValue + i);
    chip.params.push_back(std::move(param));
  }
  return chip;
}

BoardRecordSensor decodeSensor(const PayloadReader& in, size_t base) {
  BoardRecordSensor sensor;
  sensor.name = in.text(base + kSensorName, kTextSize);
  sensor.chipId = in.text(base + kSensorChipId, kTextSize);
  sensor.number = in.u8(base + kSensorNumber);
  sensor.channel = in.u8(base + kSensorChannel);
  sensor.reg = in.u8(base + kSensorRegister);
  sensor.unit = in.text(base + kSensorUnit, kSensorUnitSize);
  sensor.m = in.i32(base + kSensorM);
  sensor.b = in.i32(base + kSensorB);
  sensor.resultExponent = in.i32(base + kSensorResultExponent);
  sensor.offsetExponent = in.i32(base + kSensorOffsetExponent);
  sensor.upperRaw = in.u8(base + kSensorUpperRaw);
  sensor.lowerRaw = in.u8(base + kSensorLowerRaw);
  for (size_t i = 0; i < sensor.position.size(); ++i) sensor.position[i] = in.i32(base + kSensorPosition + 4 * i);
  sensor.alertFlags = in.u8(base + kSensorAlertFlags);
  sensor.pwmRegister = in.u8(base + kSensorPwmRegister);
  return sensor;
}

}  // namespace

std::vector<uint8_t> encodeBoardRecord(const BoardRecord& record) {
  // The buffer starts all zeros, so unused slots and the tail of each text field stay zero.
  std::vector<uint8_t> bytes(kPayloadSize, 0);
  PayloadWriter out(bytes);
  out.text(kModel, kTextSize, record.model);
  out.text(kSouthBridge, kTextSize, record.southBridge);
  // Chip c begins at 68 + 388c; the eighth ends at 68 + 8 × 388 = 3172, where the watchdog name
  // starts. Ten chips would store only the first eight and a count of 8.
  const size_t chips = std::min(record.chips.size(), kMaxChips);
  out.u32(kChipCount, static_cast<uint32_t>(chips));
  for (size_t c = 0; c < chips; ++c) encodeChip(out, kChips + c * kChipSize, record.chips[c]);
  out.text(kWatchdogChip, kTextSize, record.watchdogChip);
  const size_t sensors = std::min(record.sensors.size(), kMaxSensors);
  out.u32(kSensorCount, static_cast<uint32_t>(sensors));
  // Sensor s begins at 3208 + 144s; 64 sensors end at 3208 + 9216 = 12424, the whole payload.
  for (size_t s = 0; s < sensors; ++s) encodeSensor(out, kSensors + s * kSensorSize, record.sensors[s]);
  return bytes;
}

BoardRecord decodeBoardRecord(std::span<const uint8_t> payload) {
  const PayloadReader in(payload);
  BoardRecord record;
  record.model = in.text(kModel, kTextSize);
  record.southBridge = in.text(kSouthBridge, kTextSize);
  // Counts read from the payload are capped like the encoder's, so a corrupt count cannot send
  // reads past the last slot.
  const size_t chips = std::min<size_t>(in.u32(kChipCount), kMaxChips);
  for (size_t c = 0; c < chips; ++c) record.chips.push_back(decodeChip(in, kChips + c * kChipSize));
  record.watchdogChip = in.text(kWatchdogChip, kTextSize);
  const size_t sensors = std::min<size_t>(in.u32(kSensorCount), kMaxSensors);
  for (size_t s = 0; s < sensors; ++s) record.sensors.push_back(decodeSensor(in, kSensors + s * kSensorSize));
  return record;
}

}  // namespace osm::hw
