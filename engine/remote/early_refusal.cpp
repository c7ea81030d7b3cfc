/*
 * Refuses a network call at the metadata stage as UNAUTHENTICATED when its user key is missing or
 * empty. Every other call passes on with no other header examined.
 */
#include "early_refusal.h"

#include <string_view>

#include "wire_identity.h"

namespace osm::engine {

grpc::Status EarlyRefusal::Process(const InputMetadata& metadata, grpc::AuthContext*, OutputMetadata*,
                                   OutputMetadata*) {
  const auto text = [&](const char* key) -> std::string_view {
    const auto found = metadata.find(key);
    return found == metadata.end() ? std::string_view{} : std::string_view(found->second.data(), found->second.size());
  };
  // A missing key and an empty value both give an empty view, so both are refused alike.
  if (text(rpc::kUserKey).empty()) return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "no credentials");
  return grpc::Status::OK;
}

}  // namespace osm::engine
