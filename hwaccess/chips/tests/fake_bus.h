// A register-level fake of the SMBus/port driver for driver unit tests: every
// request is decoded into a readable operation and logged; reads answer from a
// register map that writes update, unless a test hook answers or fails them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <tuple>
#include <vector>

#include "smb_device.h"

namespace osm::hw::testing {

enum class OpKind { SmbRead, SmbWrite, SmbWriteAlt, IdxRead, IdxWrite, PortRead, PortWrite, Query, PciRead };

struct Op {
  OpKind kind;
  uint32_t target;  // slave address or port
  uint8_t index = 0;  // SMBus command or indexed register
  uint8_t value = 0;  // written value (writes only)
  bool operator==(const Op&) const = default;
};

// Shorthands for expected sequences.
inline Op smbR(uint8_t slave, uint8_t reg) { return {OpKind::SmbRead, slave, reg, 0}; }
inline Op smbW(uint8_t slave, uint8_t reg, uint8_t v) { return {OpKind::SmbWrite, slave, reg, v}; }
inline Op smbAlt(uint8_t slave, uint8_t reg, uint8_t v) { return {OpKind::SmbWriteAlt, slave, reg, v}; }
inline Op idxR(uint32_t port, uint8_t reg) { return {OpKind::IdxRead, port, reg, 0}; }
inline Op idxW(uint32_t port, uint8_t reg, uint8_t v) { return {OpKind::IdxWrite, port, reg, v}; }
inline Op portR(uint32_t port) { return {OpKind::PortRead, port, 0, 0}; }
inline Op portW(uint32_t port, uint8_t v) { return {OpKind::PortWrite, port, 0, v}; }

std::ostream& operator<<(std::ostream& os, const Op& op);

class FakeBus {
 public:
  // The register space a read or write addresses: (space, slave or port, index).
  using Key = std::tuple<int, uint32_t, uint8_t>;
  // Answers a read (nullopt: fall back to the register map); a write returns
  // nothing. Return false from `fails` to let a request through.
  std::function<std::optional<uint8_t>(const Op&)> reader;
  std::function<bool(const Op&)> fails;

  // Attaches the fake to `device` (opened on it).
  void attach(SmbDevice& device);

  void setSmb(uint8_t slave, uint8_t reg, uint8_t v) { regs_[{0, slave, reg}] = v; }
  void setIdx(uint32_t port, uint8_t reg, uint8_t v) { regs_[{1, port, reg}] = v; }
  void setPort(uint32_t port, uint8_t v) { regs_[{2, port, 0}] = v; }
  uint8_t smb(uint8_t slave, uint8_t reg) const { return value({0, slave, reg}); }
  uint8_t idx(uint32_t port, uint8_t reg) const { return value({1, port, reg}); }
  uint8_t port(uint32_t port) const { return value({2, port, 0}); }

  // Fails every request from the n-th (0-based, counted from now) on.
  void failFrom(size_t n);

  std::vector<Op> ops;
  // The writes only, in order.
  std::vector<Op> writes() const;

 private:
  bool serve(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out);
  uint8_t value(const Key& key) const;

  std::map<Key, uint8_t> regs_;
};

}  // namespace osm::hw::testing
