/*
 * Sends one command with retries. Each attempt checks the stop callback, counts itself and lets
 * the transport fill a fixed buffer. A transport error, or a response too short for its completion
 * code, leads to another attempt. The first usable response returns with its code and data.
 */
#include "ipmi/bmc_requester.h"

#include <array>

#include "ipmi/device_buffer.h"

namespace osm::ipmi {

BmcRequester::BmcRequester(Transport& transport, std::function<bool()> stopRequested)
    : transport_(transport), stopRequested_(std::move(stopRequested)) {}

BmcReply BmcRequester::send(Command command, std::span<const uint8_t> data) {
  const auto request = device::encodeRequest(command, data);
  BmcReply reply;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (stopRequested_ && stopRequested_()) return {kErrorOperationAborted, 0xFF, {}};
    std::array<uint8_t, device::kEngineCapacity> response{};
    ++sent_;
    const TransportResult result = transport_.request(request, response);
    if (result.error != 0) {
      reply.error = result.error;
      continue;
    }
    if (result.length <= device::response::kCompletionCode) {
      reply.error = kErrorIo;  // a response too short to hold its completion code
      continue;
    }
    reply.error = 0;
    reply.completionCode = response[device::response::kCompletionCode];
    reply.data.assign(response.begin() + device::response::kData, response.begin() + result.length);
    return reply;
  }
  // After kAttempts failures, the last attempt's error returns with completion code 0xFF.
  return reply;
}

}  // namespace osm::ipmi
