#include "rpc_server.h"

#include <grpcpp/server_posix.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>

#include "early_refusal.h"
#include "tls_identity.h"
#include "trusted_directory.h"
#include "wire_identity.h"

namespace osm::engine {
namespace {

// Calls in flight on one connection, as many as the interface admits at once.
constexpr int kMaxConcurrentCalls = 1234;
constexpr auto kStopGrace = std::chrono::seconds(2);

std::string shortHostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return "localhost";
  std::string text = name.data();
  return text.substr(0, text.find('.'));
}

}  // namespace

RpcServer::RpcServer(Engine& engine, EngineLog& log, RpcServerOptions options)
    : log_(log),
      options_(std::move(options)),
      accounts_(options_.administratorsGroup),
      logon_(accounts_),
      logonGate_(logon_, log_),
      procedures_(engine),
      admission_(accounts_, logonGate_, localPeers_, shortHostName()),
      service_(procedures_, admission_, logonGate_, memoryReturn_) {}

RpcServer::~RpcServer() { stop(); }

bool RpcServer::start() {
  if (options_.listenAddress.empty() && options_.runDir.empty()) {
    log_.info("remote calls are switched off (no listen address, no run directory)");
    return true;
  }
  grpc::ServerBuilder builder;
  // Without this a second engine would share the port silently.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, kMaxConcurrentCalls);
  // Requests are small; only replies (the alert log) may be large.
  builder.SetMaxReceiveMessageSize(rpc::kMaxRequestBytes);
  builder.SetMaxSendMessageSize(rpc::kMaxMessageBytes);
  builder.RegisterService(&service_.service());

  if (!options_.listenAddress.empty()) {
    std::string error;
    const std::optional<TlsIdentity> identity =
        loadOrCreateTlsIdentity(options_.tlsCertificate, options_.tlsKey, error,
                                [this](const std::string& note) { log_.warning(note); });
    if (!identity) {
      log_.error("no TLS certificate (" + error + "): serving no remote calls");
      return false;
    }
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({identity->privateKeyPem, identity->certificatePem});
    std::shared_ptr<grpc::ServerCredentials> credentials = grpc::SslServerCredentials(tls);
    credentials->SetAuthMetadataProcessor(std::make_shared<EarlyRefusal>());
    builder.AddListeningPort(options_.listenAddress, credentials, &port_);
  }

  server_ = builder.BuildAndStart();
  if (!server_ || (!options_.listenAddress.empty() && port_ == 0)) {
    log_.error("cannot listen on " + options_.listenAddress + " (address in use?): serving no remote calls");
    server_.reset();
    return false;
  }
  if (!options_.listenAddress.empty()) {
    log_.info("serving remote calls on " + options_.listenAddress + " (port " + std::to_string(port_) + ")");
  }
  if (!options_.runDir.empty() && !openLocalSocket()) {
    // Remote callers are still served.
    log_.warning("no local socket: local callers must log on over the network");
  }
  return true;
}

bool RpcServer::openLocalSocket() {
  const std::string path = options_.runDir + "/" + rpc::kLocalSocketName;
  // The run directory may be a fresh tmpfs; others must reach the socket in it.
  ::mkdir(options_.runDir.c_str(), 0755);
  // Whoever may change the directory may replace the socket with an impostor's.
  if (const std::optional<std::string> why = osm::untrustedDirectory(options_.runDir, ::geteuid())) {
    log_.warning("refusing the run directory: " + *why);
    return false;
  }
  std::string error;
  if (!localSocket_.open(path, accounts_.administratorsGid(), error)) {
    log_.warning("cannot open the local socket: " + error);
    return false;
  }
  grpc::Server* server = server_.get();
  const bool started = localSocket_.start(
      [this](uid_t uid) { return admission_.isLocalAdministrator(uid); },
      [this, server](UniqueFd connection, uid_t uid) {
        if (!localPeers_.add(connection.get(), uid)) return;
        grpc::AddInsecureChannelFromFd(server, connection.release());
      });
  if (started) log_.info("serving local callers on " + path);
  return started;
}

void RpcServer::stop() {
  localSocket_.stop();
  // Queued password checks are answered now, so that the server's shutdown
  // waits for no more than the checks already running.
  logonGate_.stop();
  if (server_) {
    server_->Shutdown(std::chrono::system_clock::now() + kStopGrace);
    server_.reset();
  }
}

}  // namespace osm::engine
