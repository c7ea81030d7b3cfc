/*
 * Builds and parses the frames of the simulated driver socket: the backend encodes requests and
 * decodes reply headers, and the simulator does the reverse. Multi-byte fields are written low
 * byte first with shifts, so the wire bytes do not depend on host byte order. Decoders check only
 * the fixed header and the payload bound; the caller then reads exactly the announced number of
 * payload bytes.
 */
#include "sim_wire.h"

namespace osm::hw::wire {
namespace {
void putU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
uint16_t getU16(std::span<const uint8_t> in, size_t offset) {
  // Example: bytes 0x04, 0x01 at the offset give 0x0104 = 260.
  return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}
}  // namespace

std::vector<uint8_t> encodeRequest(uint32_t code, std::span<const uint8_t> input, uint16_t outputCapacity) {
  std::vector<uint8_t> frame;
  frame.reserve(kRequestHeaderSize + input.size());
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<uint8_t>(code >> (8 * i)));
  putU16(frame, static_cast<uint16_t>(input.size()));
  putU16(frame, outputCapacity);
  frame.insert(frame.end(), input.begin(), input.end());
  return frame;
}

std::optional<RequestHeader> decodeRequestHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kRequestHeaderSize) return std::nullopt;
  RequestHeader h;
  h.code = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  h.inputLength = getU16(bytes, 4);
  h.outputCapacity = getU16(bytes, 6);
  if (h.inputLength > kMaxPayload || h.outputCapacity > kMaxPayload) return std::nullopt;
  return h;
}

std::vector<uint8_t> encodeReply(bool success, std::span<const uint8_t> output) {
  std::vector<uint8_t> frame;
  frame.reserve(kReplyHeaderSize + output.size());
  frame.push_back(success ? 1 : 0);
  putU16(frame, static_cast<uint16_t>(output.size()));
  frame.insert(frame.end(), output.begin(), output.end());
  return frame;
}

std::optional<ReplyHeader> decodeReplyHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kReplyHeaderSize) return std::nullopt;
  ReplyHeader h{bytes[0], getU16(bytes, 1)};
  // A status above 1 or a length over kMaxPayload marks a desynchronised peer, so {7, 4, 0} is
  // refused.
  if (h.status > 1 || h.outputLength > kMaxPayload) return std::nullopt;
  return h;
}

}  // namespace osm::hw::wire
