// The engine's TLS key and certificate. On first start the engine makes a
// self-signed certificate in its data directory; clients pin it on first use.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace osm::engine {

inline constexpr const char* kTlsCertificateFile = "osmdataengine.crt";
inline constexpr const char* kTlsKeyFile = "osmdataengine.key";

struct TlsIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
};

// Reads the pair from the given files. When there is no certificate and no
// usable key (both missing, or what an interrupted first start left) a new
// pair is made and written, the key readable by the owner only; `note` is
// told when unusable files are replaced. nullopt with `error` otherwise.
std::optional<TlsIdentity> loadOrCreateTlsIdentity(const std::string& certificatePath, const std::string& keyPath,
                                                   std::string& error,
                                                   const std::function<void(const std::string&)>& note = {});

// A new self-signed certificate naming `commonName`, valid for ten years.
std::optional<TlsIdentity> makeSelfSignedIdentity(const std::string& commonName, std::string& error);

}  // namespace osm::engine
