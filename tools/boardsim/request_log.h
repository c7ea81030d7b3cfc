// The log of every request the simulator served, kept in memory up to a cap
// and written out as text on demand.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>

namespace osm::boardsim {

struct LoggedRequest {
  uint32_t code = 0;
  std::array<uint8_t, 8> input{};
  uint8_t inputLength = 0;
  bool ok = false;
  std::array<uint8_t, 4> output{};
};

// One line per request: code name, decoded arguments, status and reply, e.g.
// "SmbusReadByte slave=0x5A command=0x4E -> ok 0x80".
std::string formatRequest(const LoggedRequest& request);

class RequestLog {
 public:
  // Keeps memory bounded for a simulator left running under a polling engine.
  static constexpr size_t kCapacity = 100000;

  void add(uint32_t code, std::span<const uint8_t> input, bool ok, std::span<const uint8_t> output);
  std::string dump() const;
  void clear();
  size_t size() const { return entries_.size(); }

 private:
  std::deque<LoggedRequest> entries_;
  size_t dropped_ = 0;
};

}  // namespace osm::boardsim
