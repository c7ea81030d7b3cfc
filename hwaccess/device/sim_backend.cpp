#include "sim_backend.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <cstring>

#include "io_util.h"
#include "sim_wire.h"
#include "unique_fd.h"

namespace osm::hw {
namespace {

// A simulator that stops answering must not hang the caller for ever: a request
// that gets no reply within this time fails like a failed device-control call.
constexpr timeval kReplyTimeout{2, 0};

class SimBackend final : public DeviceBackend {
 public:
  explicit SimBackend(UniqueFd fd) : fd_(std::move(fd)) {}

  bool control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) override {
    if (!fd_ || input.size() > wire::kMaxPayload || output.size() > wire::kMaxPayload) return false;
    const auto frame = wire::encodeRequest(code, input, static_cast<uint16_t>(output.size()));
    std::array<uint8_t, wire::kReplyHeaderSize> head{};
    if (!writeAll(fd_.get(), frame) || !readExact(fd_.get(), head)) return broken();
    const auto reply = wire::decodeReplyHeader(head);
    if (!reply || reply->outputLength > output.size()) return broken();
    std::array<uint8_t, wire::kMaxPayload> payload{};
    if (!readExact(fd_.get(), std::span(payload).first(reply->outputLength))) return broken();
    if (reply->status != 1) return false;
    std::memcpy(output.data(), payload.data(), reply->outputLength);
    return true;
  }

 private:
  // A closed or desynchronised connection cannot be trusted again: every later
  // request fails too, as on a device whose handle went bad.
  bool broken() {
    fd_.reset();
    return false;
  }

  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<DeviceBackend> openSimBackend(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) return nullptr;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return nullptr;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &kReplyTimeout, sizeof kReplyTimeout);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &kReplyTimeout, sizeof kReplyTimeout);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return nullptr;
  return std::make_unique<SimBackend>(std::move(fd));
}

}  // namespace osm::hw
