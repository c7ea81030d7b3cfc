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
  std::array<uint8_t, 32> input{};
  uint8_t inputLength = 0;
  bool ok = false;
  std::array<uint8_t, 8> output{};
  uint16_t outputLength = 0;
};

// One line per request: code name, decoded arguments, status and reply, e.g.
// "SmbusReadByte slave=0x5A command=0x4E -> ok 0x80", or for the BMC device
// "IpmiRequest netfn=0x0A cmd=0x23 data=00 00 00 00 00 10 -> ok cc=0x00".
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
