// Framing of the simulated driver socket ("sim:PATH").
//
// Request: control code (u32 LE), input length (u16 LE), output capacity (u16 LE),
// then the input bytes. Reply: status (u8: 1 success, 0 failure), output length
// (u16 LE), then the output bytes. One stream connection per opened device;
// requests are answered in order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace osm::hw::wire {

constexpr size_t kRequestHeaderSize = 8;
constexpr size_t kReplyHeaderSize = 3;
// No driver request carries more than 128 bytes either way (the BMC device's
// firmware-library replies are the largest); anything larger is a
// broken peer, not a request.
constexpr size_t kMaxPayload = 256;

struct RequestHeader {
  uint32_t code = 0;
  uint16_t inputLength = 0;
  uint16_t outputCapacity = 0;
};

struct ReplyHeader {
  uint8_t status = 0;
  uint16_t outputLength = 0;
};

std::vector<uint8_t> encodeRequest(uint32_t code, std::span<const uint8_t> input, uint16_t outputCapacity);
std::optional<RequestHeader> decodeRequestHeader(std::span<const uint8_t> bytes);

std::vector<uint8_t> encodeReply(bool success, std::span<const uint8_t> output);
std::optional<ReplyHeader> decodeReplyHeader(std::span<const uint8_t> bytes);

}  // namespace osm::hw::wire
