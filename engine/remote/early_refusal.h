// Refuses a network call on its metadata, before its body is read: a caller
// without credentials costs the engine no more than its headers. Everything
// else goes on to the call's own admission (a password check needs the pool,
// and this runs on gRPC's own thread, which must never wait).
#pragma once

#include <grpcpp/security/auth_metadata_processor.h>

namespace osm::engine {

class EarlyRefusal final : public grpc::AuthMetadataProcessor {
 public:
  bool IsBlocking() const override { return false; }
  grpc::Status Process(const InputMetadata& metadata, grpc::AuthContext* context, OutputMetadata* consumed,
                       OutputMetadata* response) override;
};

}  // namespace osm::engine
