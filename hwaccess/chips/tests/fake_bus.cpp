/*
 * Each request the device sends goes to serve, which decodes it into an Op from its control code
 * and input bytes and appends it to ops. The fails hook may then refuse it. Otherwise a write is
 * stored in a register map keyed by space, target and index, and a read is answered by the reader
 * hook or from that map. attach has to run before a driver uses the device, because it installs
 * the recording backend whose callback is serve.
 */
#include "fake_bus.h"

#include <iomanip>
#include <memory>

#include "request_layout.h"
#include "testing/recording_backend.h"

namespace osm::hw::testing {

namespace {

const char* kindName(OpKind kind) {
  switch (kind) {
    case OpKind::SmbRead: return "smbR";
    case OpKind::SmbWrite: return "smbW";
    case OpKind::SmbWriteAlt: return "smbAlt";
    case OpKind::IdxRead: return "idxR";
    case OpKind::IdxWrite: return "idxW";
    case OpKind::PortRead: return "portR";
    case OpKind::PortWrite: return "portW";
    case OpKind::Query: return "query";
    case OpKind::PciRead: return "pci";
  }
  return "?";
}

bool isWrite(OpKind kind) {
  return kind == OpKind::SmbWrite || kind == OpKind::SmbWriteAlt || kind == OpKind::IdxWrite ||
         kind == OpKind::PortWrite;
}

// Takes the fields each control code uses from the request bytes at the offsets given in the
// request layout. An unrecognised code decodes as a Query, which serve refuses.
Op decode(uint32_t code, std::span<const uint8_t> in) {
  using layout::getU32;
  switch (static_cast<ControlCode>(code)) {
    case ControlCode::SmbusReadByte:
      return {OpKind::SmbRead, in[layout::smbus::kSlave], in[layout::smbus::kCommand], 0};
    case ControlCode::SmbusWriteByte:
      return {OpKind::SmbWrite, in[layout::smbus::kSlave], in[layout::smbus::kCommand], in[layout::smbus::kValue]};
    case ControlCode::SmbusWriteByteAlt:
      return {OpKind::SmbWriteAlt, in[layout::smbus::kSlave], in[layout::smbus::kCommand], in[layout::smbus::kValue]};
    case ControlCode::IndexedRead:
      return {OpKind::IdxRead, getU32(in, layout::indexed::kPort), in[layout::indexed::kIndex], 0};
    case ControlCode::IndexedWrite:
      return {OpKind::IdxWrite, getU32(in, layout::indexed::kPort), in[layout::indexed::kIndex],
              in[layout::indexed::kValue]};
    case ControlCode::PortRead:
      return {OpKind::PortRead, getU32(in, layout::port::kPort), 0, 0};
    case ControlCode::PortWrite:
      return {OpKind::PortWrite, getU32(in, layout::port::kPort), 0, in[layout::port::kValue]};
    case ControlCode::QueryBoardNumber:
      return {OpKind::Query, 0, 0, 0};
    case ControlCode::ConfigReadDword:
      return {OpKind::PciRead, 0, in[layout::pci::kRegister], 0};
  }
  return {OpKind::Query, 0, 0, 0};
}

// Space 0 is SMBus, 1 is indexed registers and 2 is everything else, with the index ignored. All
// three SMBus kinds share one key, so a byte written with the alternative write is seen by an
// ordinary read.
FakeBus::Key keyOf(const Op& op) {
  switch (op.kind) {
    case OpKind::SmbRead:
    case OpKind::SmbWrite:
    case OpKind::SmbWriteAlt:
      return {0, op.target, op.index};
    case OpKind::IdxRead:
    case OpKind::IdxWrite:
      return {1, op.target, op.index};
    default:
      return {2, op.target, 0};
  }
}

}  // namespace

// Uses the shorthand names from fake_bus.h in hex, prints the value only for writes, and puts the
// stream back in decimal afterwards.
std::ostream& operator<<(std::ostream& os, const Op& op) {
  os << kindName(op.kind) << "(0x" << std::hex << op.target << ", 0x" << int{op.index};
  if (isWrite(op.kind)) os << ", 0x" << int{op.value};
  return os << ")" << std::dec;
}

void FakeBus::attach(SmbDevice& device) {
  // The backend's own log stays with the backend; tests inspect ops instead.
  auto log = std::make_shared<std::vector<RecordedRequest>>();
  device.Open(std::make_unique<RecordingBackend>(
      log, [this](uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out) { return serve(code, in, out); }));
}

// from is fixed at call time. With ten ops already logged and n = 0, the next request is the 11th
// op, 11 > 10, so it fails, and so does every later one. Clearing ops afterwards shifts this
// count.
void FakeBus::failFrom(size_t n) {
  const size_t from = ops.size() + n;
  fails = [this, from](const Op&) { return ops.size() > from; };
}

std::vector<Op> FakeBus::writes() const {
  std::vector<Op> result;
  for (const Op& op : ops) {
    if (isWrite(op.kind)) result.push_back(op);
  }
  return result;
}

uint8_t FakeBus::value(const Key& key) const {
  auto it = regs_.find(key);
  return it == regs_.end() ? 0 : it->second;
}

// The op is logged before the failure check, so refused requests still appear in ops and in
// writes(). A refused write leaves the register map unchanged.
bool FakeBus::serve(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out) {
  const Op op = decode(code, in);
  ops.push_back(op);
  if (fails && fails(op)) return false;
  if (isWrite(op.kind)) {
    regs_[keyOf(op)] = op.value;
    return true;
  }
  // Board number queries and PCI reads are refused whenever the fails hook lets them through.
  if (op.kind == OpKind::Query || op.kind == OpKind::PciRead) return false;
  std::optional<uint8_t> answer = reader ? reader(op) : std::nullopt;
  // The reply byte is the reader's answer if it gives one, otherwise the map value, which is 0 for
  // a register never set.
  out[layout::reply::kData] = answer ? *answer : value(keyOf(op));
  return true;
}

}  // namespace osm::hw::testing
