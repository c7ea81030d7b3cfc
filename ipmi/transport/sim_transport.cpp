// "sim:PATH": the framed Unix-socket protocol of the board simulator, with the
// BMC device's two control codes.
#include "sim_transport.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <cstring>
#include <mutex>

#include "io_util.h"
#include "ipmi/device_buffer.h"
#include "sim_wire.h"
#include "unique_fd.h"

namespace osm::ipmi {
namespace {

namespace wire = hw::wire;

// A simulator that stops answering must not hang the caller for ever.
constexpr timeval kReplyTimeout{5, 0};

// Gives an empty descriptor for an empty path, a path too long for sun_path, a failed socket or a
// failed connect. The length check keeps at least one zero byte of the zeroed address after the
// copied path, so the name stays terminated.
UniqueFd connectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return {};
  std::memcpy(address.sun_path, path.data(), path.size());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &kReplyTimeout, sizeof kReplyTimeout);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &kReplyTimeout, sizeof kReplyTimeout);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

class SimTransport final : public Transport {
 public:
  explicit SimTransport(std::string path) : path_(std::move(path)) {}

  bool probe() override {
    std::array<uint8_t, 1> none{};
    // A probe sends no input and asks for zero output bytes, so only its error code decides the
    // answer.
    return exchange(device::kProbeCode, {}, std::span(none).first(0)).error == 0;
  }

  TransportResult request(std::span<const uint8_t> requestBytes, std::span<uint8_t> response) override {
    return exchange(device::kRequestCode, requestBytes, response);
  }

 private:
  // The connection is opened on first use and again after it broke, so a
  // simulator started after the engine is still found.
  TransportResult exchange(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) {
    // One lock covers the whole exchange, so the frames of concurrent callers never interleave on
    // the one socket.
    const std::lock_guard lock(mutex_);
    if (input.size() > wire::kMaxPayload) return {kErrorIo, 0};
    // Input over the frame limit is refused, but a larger output buffer is only trimmed, so the
    // length announced in the request stays within the limit.
    if (output.size() > wire::kMaxPayload) output = output.first(wire::kMaxPayload);
    if (!fd_) fd_ = connectTo(path_);
    if (!fd_) return {kErrorNoDevice, 0};
    const auto frame = wire::encodeRequest(code, input, static_cast<uint16_t>(output.size()));
    std::array<uint8_t, wire::kReplyHeaderSize> head{};
    // A failed write or read drops the connection, so the next call reconnects.
    if (!writeAll(fd_.get(), frame) || !readExact(fd_.get(), head)) return broken();
    const auto reply = wire::decodeReplyHeader(head);
    // A malformed header, or a reply longer than was asked for, leaves the stream out of step, so
    // the connection is dropped.
    if (!reply || reply->outputLength > output.size()) return broken();
    std::array<uint8_t, wire::kMaxPayload> payload{};
    // The payload is read in full before the status is looked at, which keeps the stream aligned.
    if (!readExact(fd_.get(), std::span(payload).first(reply->outputLength))) return broken();
    // A status other than 1 fails only this call. The connection stays open because its payload
    // was already consumed.
    if (reply->status != 1) return {kErrorIo, 0};
    std::memcpy(output.data(), payload.data(), reply->outputLength);
    return {0, reply->outputLength};
  }

  // Closes the socket so that exchange reconnects on its next call, and reports no device.
  TransportResult broken() {
    fd_.reset();
    return {kErrorNoDevice, 0};
  }

  std::string path_;
  std::mutex mutex_;
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<Transport> openSimTransport(std::string path) { return std::make_unique<SimTransport>(std::move(path)); }

}  // namespace osm::ipmi
