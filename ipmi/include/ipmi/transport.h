// What carries the BMC device's two requests (the probe and one IPMI request
// with its request and response buffers): the simulated BMC over a Unix socket,
// the Linux IPMI driver, or IPMI 2.0 over LAN.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace osm::ipmi {

struct TransportResult {
  int error = 0;            // 0: a response came back (whatever its completion code)
  std::size_t length = 0;   // bytes written to the response buffer
};

class Transport {
 public:
  virtual ~Transport() = default;
  // True when a BMC can be reached.
  virtual bool probe() = 0;
  // `requestBytes` is the request buffer (responder address, netFn/LUN, command,
  // data); the response buffer (three header bytes, completion code, data) is
  // written to `response`, cut at its size.
  virtual TransportResult request(std::span<const uint8_t> requestBytes, std::span<uint8_t> response) = 0;
};

// The user and password of a LAN BMC (kept out of every log).
struct LanCredentials {
  std::string user;
  std::string password;
};

// "sim:PATH", "openipmi" or "lan:HOST:PORT". Anything else, an empty setting
// included, opens nothing (no BMC). Opening does not talk to the BMC yet.
std::unique_ptr<Transport> openTransport(std::string_view setting, const LanCredentials& credentials = {});

// Error codes of a failed request.
inline constexpr int kErrorNoDevice = 19;  // ENODEV: nothing opened or the connection is gone
inline constexpr int kErrorIo = 5;         // EIO: the request got no response

}  // namespace osm::ipmi
