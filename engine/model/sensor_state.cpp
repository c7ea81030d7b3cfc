/*
 * Converts a SensorState to and from its fixed 18-byte layout. Fields sit at the offsets in
 * state_layout, and multi-byte fields are stored little-endian. Decode reads exactly the bytes
 * encode writes, so a round trip gives back an equal state.
 */
#include "sensor_state.h"

#include <algorithm>

namespace osm::engine {
namespace {

void putU16(SensorStateBytes& out, std::size_t offset, uint16_t value) {
  // The low byte comes first: 0x1234 is written as 34 12.
  out[offset] = static_cast<uint8_t>(value);
  out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void putU32(SensorStateBytes& out, std::size_t offset, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t getU16(std::span<const uint8_t, state_layout::kSize> in, std::size_t offset) {
  return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}

uint32_t getU32(std::span<const uint8_t, state_layout::kSize> in, std::size_t offset) {
  uint32_t value = 0;
  // Each byte is widened to uint32_t before shifting, so the top byte lands in bits 24-31: the
  // bytes 01 00 00 80 read as 0x80000001.
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[offset + i]) << (8 * i);
  return value;
}

}  // namespace

SensorStateBytes encodeSensorState(const SensorState& state) {
  using namespace state_layout;
  // The array starts zero-filled, and the fields below then cover all 18 bytes.
  SensorStateBytes out{};
  out[kSensorNumber] = state.sensorNumber;
  std::copy(state.reading.begin(), state.reading.end(), out.begin() + kReading);
  putU16(out, kBeepMask, state.beepMask);
  putU16(out, kMailMask, state.mailMask);
  putU16(out, kPowerDownMask, state.powerDownMask);
  putU16(out, kRebootMask, state.rebootMask);
  putU32(out, kLastMailTime, state.lastMailTime);
  out[kFanDuty] = state.fanDuty;
  return out;
}

SensorState decodeSensorState(std::span<const uint8_t, state_layout::kSize> in) {
  using namespace state_layout;
  SensorState state;
  state.sensorNumber = in[kSensorNumber];
  // The span's fixed extent of 18 guarantees that offsets 1 to 4 exist.
  std::copy_n(in.begin() + kReading, 4, state.reading.begin());
  state.beepMask = getU16(in, kBeepMask);
  state.mailMask = getU16(in, kMailMask);
  state.powerDownMask = getU16(in, kPowerDownMask);
  state.rebootMask = getU16(in, kRebootMask);
  state.lastMailTime = getU32(in, kLastMailTime);
  state.fanDuty = in[kFanDuty];
  return state;
}

}  // namespace osm::engine
