// The engine's request primitive: one IPMI request through the transport with
// a 35-byte response buffer, up to five attempts, given up at once (995) when
// a stop was requested. A response with a nonzero completion code is a
// delivered response: callers check the code.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "ipmi/commands.h"
#include "ipmi/transport.h"

namespace osm::ipmi {

inline constexpr int kAttempts = 5;
inline constexpr int kErrorOperationAborted = 995;
// What the readers stop with on a nonzero completion code or a short answer.
inline constexpr int kErrorBadAnswer = 13;

struct BmcReply {
  int error = 0;  // 0 delivered, else the transport's error or 995
  uint8_t completionCode = 0xFF;
  std::vector<uint8_t> data;  // after the completion code, as many bytes as came
  bool ok() const { return error == 0 && completionCode == completion::kOk; }
};

class BmcRequester {
 public:
  BmcRequester(Transport& transport, std::function<bool()> stopRequested);

  BmcReply send(Command command, std::span<const uint8_t> data = {});
  // Requests sent so far, every attempt counted.
  uint64_t requestsSent() const { return sent_; }

 private:
  Transport& transport_;
  std::function<bool()> stopRequested_;
  uint64_t sent_ = 0;
};

}  // namespace osm::ipmi
