// Refuses a network call on its metadata, before its body is read: a caller
// with no user name, or whose user name is in a penalty time for failed
// logons (and not remembered with this password), costs the engine no more
// than its headers. Everything else goes on to the call's own admission.
#pragma once

#include <grpcpp/security/auth_metadata_processor.h>

#include "logon_gate.h"

namespace osm::engine {

class EarlyRefusal final : public grpc::AuthMetadataProcessor {
 public:
  explicit EarlyRefusal(LogonGate& logon) : logon_(logon) {}

  // Runs on gRPC's own thread, and never waits: only remembered answers are used.
  bool IsBlocking() const override { return false; }
  grpc::Status Process(const InputMetadata& metadata, grpc::AuthContext* context, OutputMetadata* consumed,
                       OutputMetadata* response) override;

 private:
  LogonGate& logon_;
};

}  // namespace osm::engine
