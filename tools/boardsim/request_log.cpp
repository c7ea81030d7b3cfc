/*
 * Keeps a bounded history of device requests and prints each one as "CALL -> REPLY". add copies
 * clipped input and output bytes into fixed-size entries, dropping the oldest entry when the log
 * is full and counting the drops. describeCall decodes the input by control code using the request
 * layout, and describeReply decodes output bytes only for successful requests. dump prints the
 * drop count, then every entry through formatRequest.
 */
#include "request_log.h"

#include <algorithm>
#include <cstdio>

#include "control_codes.h"
#include "ipmi/device_buffer.h"
#include "request_layout.h"

namespace osm::boardsim {
namespace {

using hw::ControlCode;
namespace layout = hw::layout;

// digits sets the zero-padded width: hex(0x2E) gives "0x2E" and hex(0x2E, 4) gives "0x002E".
std::string hex(unsigned value, int digits = 2) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The data bytes after the request header are printed as two-digit hex, separated by spaces.
std::string describeIpmiRequest(std::span<const uint8_t> in) {
  namespace request = ipmi::device::request;
  if (in.size() < request::kData) return "IpmiRequest short";
  const auto command = ipmi::device::commandOf(in);
  std::string text = "IpmiRequest netfn=" + hex(command.netFn) + " cmd=" + hex(command.cmd) + " data=";
  for (size_t i = request::kData; i < in.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", in[i]);
    text += (i == request::kData ? "" : " ") + std::string(byte);
  }
  return text;
}

std::string describeCall(const LoggedRequest& r) {
  const std::span<const uint8_t> in(r.input.data(), r.inputLength);
  // The IPMI probe and request codes are recognized before the code is treated as a ControlCode.
  if (r.code == ipmi::device::kProbeCode) return "IpmiProbe";
  if (r.code == ipmi::device::kRequestCode) return describeIpmiRequest(in);
  const auto shape = hw::requestShape(static_cast<ControlCode>(r.code));
  // An input whose length does not match its code's shape is shown by code alone, so the fixed
  // offsets read below stay within the input.
  if (shape.inputSize == 0 || in.size() != shape.inputSize) return "Request code=" + hex(r.code, 6);
  switch (static_cast<ControlCode>(r.code)) {
    case ControlCode::SmbusReadByte:
      return "SmbusReadByte slave=" + hex(in[layout::smbus::kSlave]) + " command=" + hex(in[layout::smbus::kCommand]);
    case ControlCode::SmbusWriteByte:
    case ControlCode::SmbusWriteByteAlt:
      return std::string(r.code == static_cast<uint32_t>(ControlCode::SmbusWriteByte) ? "SmbusWriteByte"
                                                                                        : "SmbusWriteByteAlt") +
             " slave=" + hex(in[layout::smbus::kSlave]) + " command=" + hex(in[layout::smbus::kCommand]) +
             " value=" + hex(in[layout::smbus::kValue]);
    case ControlCode::QueryBoardNumber:
      return "QueryBoardNumber";
    case ControlCode::IndexedRead:
      return "IndexedRead port=" + hex(layout::getU32(in, layout::indexed::kPort), 4) +
             " index=" + hex(in[layout::indexed::kIndex]);
    case ControlCode::IndexedWrite:
      return "IndexedWrite port=" + hex(layout::getU32(in, layout::indexed::kPort), 4) +
             " index=" + hex(in[layout::indexed::kIndex]) + " value=" + hex(in[layout::indexed::kValue]);
    case ControlCode::PortRead:
      return "PortRead port=" + hex(layout::getU32(in, layout::port::kPort), 4);
    case ControlCode::PortWrite:
      return "PortWrite port=" + hex(layout::getU32(in, layout::port::kPort), 4) +
             " value=" + hex(in[layout::port::kValue]);
    case ControlCode::ConfigReadDword:
      return "ConfigReadDword bus=" + std::to_string(in[layout::pci::kBus]) +
             " device=" + std::to_string(in[layout::pci::kDevice]) +
             " function=" + std::to_string(in[layout::pci::kFunction]) +
             " register=" + hex(in[layout::pci::kRegister]);
  }
  // Reached by codes that have a shape but no case above.
  return "Request code=" + hex(r.code, 6);
}

std::string describeReply(const LoggedRequest& r) {
  // Only a successful request has its output decoded.
  if (!r.ok) return "fail";
  // An IPMI reply shows its completion code only when the output reaches that offset.
  if (r.code == ipmi::device::kRequestCode && r.outputLength > ipmi::device::response::kCompletionCode)
    return "ok cc=" + hex(r.output[ipmi::device::response::kCompletionCode]);
  switch (static_cast<ControlCode>(r.code)) {
    case ControlCode::SmbusReadByte:
    case ControlCode::IndexedRead:
    case ControlCode::PortRead:
      return "ok " + hex(r.output[layout::reply::kData]);
    case ControlCode::QueryBoardNumber:
      return "ok " + std::to_string(layout::getU32(r.output, layout::reply::kData));
    case ControlCode::ConfigReadDword:
      return "ok " + hex(layout::getU32(r.output, layout::reply::kData), 8);
    default:
      return "ok";
  }
}

}  // namespace

std::string formatRequest(const LoggedRequest& request) {
  return describeCall(request) + " -> " + describeReply(request);
}

// When the log is full, the oldest entry is dropped and counted. Input and output are clipped to
// the entry's array sizes, so longer data is cut short and only the kept lengths are recorded.
void RequestLog::add(uint32_t code, std::span<const uint8_t> input, bool ok, std::span<const uint8_t> output) {
  if (entries_.size() == kCapacity) {
    entries_.pop_front();
    ++dropped_;
  }
  LoggedRequest& entry = entries_.emplace_back();
  entry.code = code;
  entry.inputLength = static_cast<uint8_t>(std::min(input.size(), entry.input.size()));
  std::copy_n(input.begin(), entry.inputLength, entry.input.begin());
  entry.ok = ok;
  entry.outputLength = static_cast<uint16_t>(std::min(output.size(), entry.output.size()));
  std::copy_n(output.begin(), entry.outputLength, entry.output.begin());
}

std::string RequestLog::dump() const {
  std::string text;
  // The drop count comes first, so the reader knows the list does not start at the first request.
  if (dropped_) text += "(" + std::to_string(dropped_) + " earlier requests dropped)\n";
  for (const auto& entry : entries_) text += formatRequest(entry) + "\n";
  return text;
}

// Clearing also resets the drop count, so a later dump reports only drops after the clear.
void RequestLog::clear() {
  entries_.clear();
  dropped_ = 0;
}

}  // namespace osm::boardsim
