/*
 * Holds the BMC device for one operation at a time, using a process-wide flag. open() claims the
 * flag by compare-and-swap, builds the transport from $OSM_IPMI and its credentials, and releases
 * the flag if opening or probing fails. The destructor releases it after the transport is gone.
 * send() encodes a command, reads the answer into a firmware-library-sized buffer, and splits off
 * the completion code and data. settle() and pauseBetweenPolls() sleep for 1,500 ms and 100 ms, or
 * both scaled by $OSM_FWBURN_SETTLE_MS.
 */
#include "bmc_session.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "ipmi/device_buffer.h"

namespace osm::fwburn {
namespace {

std::atomic<bool> deviceHeld{false};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The variable replaces the 1,500 ms base, and other delays scale with it. For example, "150"
// gives a 150 ms settle and a 150 × 100 / 1500 = 10 ms pause. Text with trailing characters, or a
// value outside 0..60000, keeps the default.
std::chrono::milliseconds scaled(int defaultMs) {
  const std::string text = environment("OSM_FWBURN_SETTLE_MS");
  if (text.empty()) return std::chrono::milliseconds(defaultMs);
  char* end = nullptr;
  const long settleMs = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || settleMs < 0 || settleMs > 60000) return std::chrono::milliseconds(defaultMs);
  return std::chrono::milliseconds(settleMs * defaultMs / 1500);
}

}  // namespace

std::unique_ptr<BmcSession> BmcSession::open() {
  bool expected = false;
  if (!deviceHeld.compare_exchange_strong(expected, true)) return nullptr;
  const ipmi::LanCredentials credentials{environment("OSM_IPMI_USER"), environment("OSM_IPMI_PASSWORD")};
  auto transport = ipmi::openTransport(environment("OSM_IPMI"), credentials);
  if (!transport || !transport->probe()) {
    deviceHeld = false;
    return nullptr;
  }
  return std::make_unique<BmcSession>(OpenedKey{}, std::move(transport));
}

BmcSession::BmcSession(OpenedKey, std::unique_ptr<ipmi::Transport> transport) : transport_(std::move(transport)) {}

BmcSession::~BmcSession() {
  // Closing the transport before clearing the flag keeps a new open() from running while this
  // handle is still open.
  transport_.reset();
  deviceHeld = false;
}

BmcAnswer BmcSession::send(ipmi::Command command, std::span<const uint8_t> data) {
  namespace response = ipmi::device::response;
  const auto request = ipmi::device::encodeRequest(command, data);
  std::vector<uint8_t> buffer(ipmi::device::kFirmwareLibraryCapacity, 0);
  const ipmi::TransportResult result = transport_->request(request, buffer);
  BmcAnswer answer;
  // A transport error, or too short an answer to hold a completion code, returns the undelivered
  // default with code 0xFF.
  if (result.error != 0 || result.length <= response::kCompletionCode) return answer;
  answer.delivered = true;
  answer.completionCode = buffer[response::kCompletionCode];
  answer.data.assign(buffer.begin() + response::kData, buffer.begin() + static_cast<std::ptrdiff_t>(result.length));
  return answer;
}

bool deviceBusy() { return deviceHeld; }

void settle() { std::this_thread::sleep_for(scaled(1500)); }
void pauseBetweenPolls() { std::this_thread::sleep_for(scaled(100)); }

}  // namespace osm::fwburn
