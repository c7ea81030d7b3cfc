// "openipmi" and "lan:HOST:PORT" through libfreeipmi: its context carries the
// session (RMCP+ for LAN); this side only turns the device's request buffer into
// a raw command and the raw answer into the device's response buffer.
#include "freeipmi_transport.h"

#include <freeipmi/freeipmi.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "ipmi/device_buffer.h"

namespace osm::ipmi {
namespace {

struct ContextDeleter {
  void operator()(ipmi_ctx_t ctx) const {
    ipmi_ctx_close(ctx);
    ipmi_ctx_destroy(ctx);
  }
};
using Context = std::unique_ptr<std::remove_pointer_t<ipmi_ctx_t>, ContextDeleter>;

// The LAN session: cipher suite 3 (HMAC-SHA1, HMAC-SHA1-96, AES-CBC-128) at
// administrator level, the level the watchdog requests need.
constexpr uint8_t kCipherSuite = 3;

class FreeIpmiTransport final : public Transport {
 public:
  // `open` makes a fresh session on a new context; 0 on success.
  using Opener = int (*)(ipmi_ctx_t, const FreeIpmiTransport&);

  FreeIpmiTransport(Opener open, std::string host, LanCredentials credentials)
      : open_(open), host_(std::move(host)), credentials_(std::move(credentials)) {}

  bool probe() override {
    const std::lock_guard lock(mutex_);
    return session() != nullptr;
  }

  TransportResult request(std::span<const uint8_t> requestBytes, std::span<uint8_t> response) override {
    if (requestBytes.size() < device::request::kData) return {kErrorIo, 0};
    const std::lock_guard lock(mutex_);
    ipmi_ctx_t ctx = session();
    if (!ctx) return {kErrorNoDevice, 0};
    const Command command = device::commandOf(requestBytes);
    const auto body = requestBytes.subspan(device::request::kCommand);  // command byte, then data
    std::array<uint8_t, 256> raw{};
    const int length = ipmi_cmd_raw(ctx, 0, command.netFn, body.data(), static_cast<unsigned>(body.size()),
                                    raw.data(), static_cast<unsigned>(raw.size()));
    if (length < 2) {
      // A lost session is made anew on the next request.
      context_.reset();
      return {kErrorIo, 0};
    }
    // raw: command, completion code, data. The device's buffer puts three
    // header bytes before the completion code.
    const auto header = device::encodeResponse(command, raw[1]);
    std::vector<uint8_t> full(header.begin(), header.end());
    full.insert(full.end(), raw.begin() + 2, raw.begin() + length);
    const std::size_t copied = std::min(full.size(), response.size());
    std::copy_n(full.begin(), copied, response.begin());
    return {0, copied};
  }

  const std::string& host() const { return host_; }
  const LanCredentials& credentials() const { return credentials_; }

 private:
  ipmi_ctx_t session() {
    if (context_) return context_.get();
    Context ctx(ipmi_ctx_create());
    if (!ctx || open_(ctx.get(), *this) != 0) return nullptr;
    context_ = std::move(ctx);
    return context_.get();
  }

  Opener open_;
  std::string host_;
  LanCredentials credentials_;
  std::mutex mutex_;
  Context context_;
};

int openInband(ipmi_ctx_t ctx, const FreeIpmiTransport&) {
  return ipmi_ctx_open_inband(ctx, IPMI_DEVICE_OPENIPMI, 0, 0, 0, nullptr, 0, IPMI_FLAGS_DEFAULT);
}

int openLan(ipmi_ctx_t ctx, const FreeIpmiTransport& transport) {
  const LanCredentials& c = transport.credentials();
  return ipmi_ctx_open_outofband_2_0(ctx, transport.host().c_str(), c.user.c_str(), c.password.c_str(), nullptr, 0,
                                     IPMI_PRIVILEGE_LEVEL_ADMIN, kCipherSuite, 0, 0,
                                     IPMI_WORKAROUND_FLAGS_OUTOFBAND_2_0_OPEN_SESSION_PRIVILEGE, IPMI_FLAGS_DEFAULT);
}

}  // namespace

std::unique_ptr<Transport> openInbandTransport() {
  return std::make_unique<FreeIpmiTransport>(&openInband, std::string{}, LanCredentials{});
}

std::unique_ptr<Transport> openLanTransport(std::string hostAndPort, LanCredentials credentials) {
  return std::make_unique<FreeIpmiTransport>(&openLan, std::move(hostAndPort), std::move(credentials));
}

}  // namespace osm::ipmi
