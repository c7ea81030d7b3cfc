// The engine's TLS key and certificate. On first start the engine makes a
// self-signed certificate in its data directory; clients pin it on first use.
#pragma once

#include <optional>
#include <string>

namespace osm::engine {

inline constexpr const char* kTlsCertificateFile = "osmdataengine.crt";
inline constexpr const char* kTlsKeyFile = "osmdataengine.key";

struct TlsIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
};

// Reads the pair from the given files; when both are missing, creates them
// (key readable by the owner only). nullopt with `error` otherwise.
std::optional<TlsIdentity> loadOrCreateTlsIdentity(const std::string& certificatePath, const std::string& keyPath,
                                                   std::string& error);

// A new self-signed certificate naming `commonName`, valid for ten years.
std::optional<TlsIdentity> makeSelfSignedIdentity(const std::string& commonName, std::string& error);

}  // namespace osm::engine
