// The engine's RPC server thread: TLS on the listen address for remote
// callers, the local socket for callers on this machine, both into one gRPC
// server with the callback service. A failure to start leaves the engine
// monitoring without remote calls.
#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "call_admission.h"
#include "engine.h"
#include "engine_defaults.h"
#include "engine_log.h"
#include "local_peers.h"
#include "local_socket.h"
#include "logon_check.h"
#include "logon_gate.h"
#include "procedures.h"
#include "remote_service.h"
#include "system_accounts.h"

namespace osm::engine {

struct RpcServerOptions {
  std::string listenAddress;  // "host:port"; empty: no network listener
  std::string runDir;         // the local socket's directory; empty: no local socket
  std::string administratorsGroup = kDefaultAdministratorsGroup;
  std::string tlsCertificate;  // files; created when both are missing
  std::string tlsKey;
};

class RpcServer {
 public:
  RpcServer(Engine& engine, EngineLog& log, RpcServerOptions options);
  ~RpcServer();
  RpcServer(const RpcServer&) = delete;
  RpcServer& operator=(const RpcServer&) = delete;

  // False when nothing could be served (the reason is logged).
  bool start();
  // Ends calls in flight promptly and stops accepting.
  void stop();
  int port() const { return port_; }

 private:
  bool openLocalSocket();

  EngineLog& log_;
  RpcServerOptions options_;
  SystemAccounts accounts_;
  LogonCheck logon_;
  LogonGate logonGate_;
  LocalPeers localPeers_;
  EngineProcedures procedures_;
  CallAdmission admission_;
  MemoryReturn memoryReturn_;
  RemoteService service_;
  LocalSocket localSocket_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
};

}  // namespace osm::engine
