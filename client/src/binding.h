// One binding to an engine: the channel (the local socket, or TLS to a remote
// engine with its pinned certificate), its procedure stub and the identity
// every call carries. Immutable once made; calls in flight keep it alive
// through their shared_ptr while a recovery replaces it.
#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <optional>
#include <string>

#include "procedure_stub.h"
#include "server_address.h"

namespace osm::client {

struct Identity {
  std::optional<std::string> user;
  std::optional<std::string> domain;
  std::optional<std::string> password;
};

class Binding {
 public:
  // nullptr with `error` when the binding cannot be made (for instance the
  // engine's certificate changed since first use).
  static std::shared_ptr<Binding> make(const std::optional<std::string>& server, const Identity& identity,
                                       std::string& error);

  rpc::ProcedureStub& procedures() { return procedures_; }
  // Fills a call's context: the identity's metadata and the time limit.
  void prepare(grpc::ClientContext& context) const;

 private:
  struct Key {};

 public:
  Binding(Key, std::shared_ptr<grpc::Channel> channel, Identity identity);

 private:

  std::shared_ptr<grpc::Channel> channel_;
  rpc::ProcedureStub procedures_;
  Identity identity_;
};

// Where the engine's local socket is: $OSM_RUN_DIR or the default run directory.
std::string localSocketPath();

}  // namespace osm::client
