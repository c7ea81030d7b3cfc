#include "sim_backend.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "io_util.h"
#include "sim_wire.h"
#include "unique_fd.h"

namespace osm::hw {
namespace {

// A simulator that stops answering must not hang the caller for ever: a request
// that gets no reply within this time fails like a failed device-control call.
constexpr timeval kReplyTimeout{2, 0};
// After a failure the connection is made again at a later request, no sooner
// than this; the wait doubles while the simulator stays away.
constexpr std::chrono::milliseconds kFirstRetry{250};
constexpr std::chrono::milliseconds kLongestRetry{2000};

UniqueFd connectTo(const sockaddr_un& address) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &kReplyTimeout, sizeof kReplyTimeout);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &kReplyTimeout, sizeof kReplyTimeout);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
  return fd;
}

class SimBackend final : public DeviceBackend {
 public:
  SimBackend(const sockaddr_un& address, UniqueFd fd) : address_(address), fd_(std::move(fd)) {}

  bool control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) override {
    if (input.size() > wire::kMaxPayload || output.size() > wire::kMaxPayload) return false;
    if (!fd_ && !reconnect()) return false;
    const auto frame = wire::encodeRequest(code, input, static_cast<uint16_t>(output.size()));
    std::array<uint8_t, wire::kReplyHeaderSize> head{};
    if (!writeAll(fd_.get(), frame) || !readExact(fd_.get(), head)) return broken();
    const auto reply = wire::decodeReplyHeader(head);
    if (!reply || reply->outputLength > output.size()) return broken();
    std::array<uint8_t, wire::kMaxPayload> payload{};
    if (!readExact(fd_.get(), std::span(payload).first(reply->outputLength))) return broken();
    retryDelay_ = kFirstRetry;
    if (reply->status != 1) return false;
    std::memcpy(output.data(), payload.data(), reply->outputLength);
    return true;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // A closed, silent or desynchronised connection is dropped (a late reply
  // must never be taken for the next request's); the request fails, and a
  // later one connects anew once the retry time has come.
  bool broken() {
    fd_.reset();
    nextAttempt_ = Clock::now() + retryDelay_;
    return false;
  }

  bool reconnect() {
    const auto now = Clock::now();
    if (now < nextAttempt_) return false;
    fd_ = connectTo(address_);
    if (fd_) return true;
    retryDelay_ = std::min(retryDelay_ * 2, kLongestRetry);
    nextAttempt_ = now + retryDelay_;
    return false;
  }

  sockaddr_un address_;
  UniqueFd fd_;
  std::chrono::milliseconds retryDelay_ = kFirstRetry;
  Clock::time_point nextAttempt_{};
};

}  // namespace

std::unique_ptr<DeviceBackend> openSimBackend(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) return nullptr;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  UniqueFd fd = connectTo(address);
  if (!fd) return nullptr;
  return std::make_unique<SimBackend>(address, std::move(fd));
}

}  // namespace osm::hw
