// The library's own use of the BMC device: opened and probed at the start of
// each operation and closed at its end, requests with a 128-byte response
// buffer. One operation at a time in the process: a flash or commit started
// while another holds the device is refused rather than run on the same handle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ipmi/commands.h"
#include "ipmi/transport.h"

namespace osm::fwburn {

struct BmcAnswer {
  bool delivered = false;  // the transport carried it (whatever the completion code)
  uint8_t completionCode = 0xFF;
  std::vector<uint8_t> data;
  bool ok() const { return delivered && completionCode == ipmi::completion::kOk; }
};

class BmcSession {
 public:
  // None when another operation holds the device, or it cannot be opened or probed.
  static std::unique_ptr<BmcSession> open();
  ~BmcSession();
  BmcSession(const BmcSession&) = delete;
  BmcSession& operator=(const BmcSession&) = delete;

  BmcAnswer send(ipmi::Command command, std::span<const uint8_t> data = {});

  // Only open() makes one.
  struct OpenedKey {
    explicit OpenedKey() = default;
  };
  BmcSession(OpenedKey, std::unique_ptr<ipmi::Transport> transport);

 private:
  std::unique_ptr<ipmi::Transport> transport_;
};

// Whether an operation holds the device right now.
bool deviceBusy();

// The settle time after entering and leaving update mode: 1,500 ms, or
// $OSM_FWBURN_SETTLE_MS (tests shorten it).
void settle();
// The pause between erase status polls: 100 ms, scaled as settle() is.
void pauseBetweenPolls();

}  // namespace osm::fwburn
