#include "binding.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server_trust.h"
#include "engine_defaults.h"
#include "trusted_directory.h"
#include "unique_fd.h"
#include "wire_identity.h"

namespace osm::client {
namespace {

constexpr auto kCallTimeLimit = std::chrono::seconds(60);

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

grpc::ChannelArguments channelArguments() {
  grpc::ChannelArguments arguments;
  // A new binding must not inherit a broken connection of the one it replaces.
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  // A failed call is reported, never sent again behind the caller's back: the
  // caller decides (a reboot request must not run twice).
  arguments.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
  arguments.SetMaxReceiveMessageSize(rpc::kMaxMessageBytes);
  arguments.SetMaxSendMessageSize(rpc::kMaxMessageBytes);
  return arguments;
}

std::shared_ptr<grpc::Channel> remoteChannel(const Endpoint& endpoint, std::string& error) {
  const std::string target = endpoint.host + ":" + std::to_string(endpoint.port);
  grpc::ChannelArguments arguments = channelArguments();
  grpc::SslCredentialsOptions tls;
  if (const char* caFile = std::getenv("OSM_CA_FILE"); caFile != nullptr && *caFile != '\0') {
    // A site CA vouches for the engine's name; no pinning.
    const std::optional<std::string> roots = readFile(caFile);
    if (!roots) {
      error = std::string("cannot read the CA file ") + caFile;
      return nullptr;
    }
    tls.pem_root_certs = *roots;
    return grpc::CreateCustomChannel(target, grpc::SslCredentials(tls), arguments);
  }
  const std::optional<PeerCertificate> certificate = fetchPeerCertificate(endpoint.host, endpoint.port, error);
  if (!certificate) return nullptr;
  TrustStore store(TrustStore::defaultPath());
  switch (store.decide(target, certificate->fingerprint)) {
    case TrustDecision::kKnown:
    case TrustDecision::kFirstUse: break;
    case TrustDecision::kChanged:
      error = changedCertificateMessage(target, store.path());
      return nullptr;
    case TrustDecision::kUnusable:
      error = "cannot remember the engine's certificate in " + store.path();
      return nullptr;
  }
  // The pinned certificate is the only trust anchor; the name checked is the
  // one the engine's certificate carries.
  tls.pem_root_certs = certificate->pem;
  arguments.SetSslTargetNameOverride(rpc::kCertificateName);
  return grpc::CreateCustomChannel(target, grpc::SslCredentials(tls), arguments);
}

// The local socket is trusted only where no other user can have put it: its
// directory can be changed by root (or by this user) alone, and the process
// listening on it, when one is, runs as root (or as this user). An engine that
// is not running yet is no reason to refuse: its directory is checked now,
// and no one else can place a socket there later.
std::optional<std::string> untrustedLocalSocket(const std::string& path) {
  const uid_t self = ::getuid();
  const std::filesystem::path socketPath(path);
  std::string directory = socketPath.parent_path().string();
  std::error_code ignored;
  if (!std::filesystem::exists(directory, ignored)) directory = socketPath.parent_path().parent_path().string();
  if (std::optional<std::string> why = untrustedDirectory(directory.empty() ? "/" : directory, self)) return why;
  const UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!probe || path.size() >= sizeof(address.sun_path)) return "cannot check the local socket " + path;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return std::nullopt;
  return untrustedPeer(probe.get(), self);
}

}  // namespace

std::string localSocketPath() {
  const char* runDir = std::getenv("OSM_RUN_DIR");
  const std::string dir = (runDir != nullptr && *runDir != '\0') ? runDir : kDefaultRunDir;
  return dir + "/" + rpc::kLocalSocketName;
}

Binding::Binding(Key, std::shared_ptr<grpc::Channel> channel, Identity identity)
    : channel_(std::move(channel)), procedures_(channel_), identity_(std::move(identity)) {}

std::shared_ptr<Binding> Binding::make(const std::optional<std::string>& server, const Identity& identity,
                                       std::string& error) {
  const std::optional<Endpoint> endpoint = resolveEndpoint(server, identity.user.has_value());
  if (!endpoint) {
    error = "not a server name or address: " + server.value_or("");
    return nullptr;
  }
  std::shared_ptr<grpc::Channel> channel;
  if (endpoint->local) {
    if (const std::optional<std::string> why = untrustedLocalSocket(localSocketPath())) {
      error = "refusing the engine's local socket: " + *why;
      return nullptr;
    }
    channel = grpc::CreateCustomChannel("unix:" + localSocketPath(), grpc::InsecureChannelCredentials(),
                                        channelArguments());
  } else {
    channel = remoteChannel(*endpoint, error);
  }
  if (!channel) return nullptr;
  return std::make_shared<Binding>(Key{}, std::move(channel), identity);
}

void Binding::prepare(grpc::ClientContext& context) const {
  context.set_deadline(std::chrono::system_clock::now() + kCallTimeLimit);
  if (!identity_.user) return;
  context.AddMetadata(rpc::kUserKey, *identity_.user);
  if (identity_.domain) context.AddMetadata(rpc::kDomainKey, *identity_.domain);
  if (identity_.password) context.AddMetadata(rpc::kPasswordKey, *identity_.password);
}

}  // namespace osm::client
