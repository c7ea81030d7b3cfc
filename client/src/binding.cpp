#include "binding.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "server_trust.h"
#include "engine_defaults.h"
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
