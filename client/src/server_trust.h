// Trust on first use of an engine's certificate: the SHA-256 fingerprint of
// the certificate first seen for a server is remembered in the user's
// configuration directory; later a different certificate for that server is
// refused.
#pragma once

#include <optional>
#include <string>

namespace osm::client {

struct PeerCertificate {
  std::string pem;
  std::string fingerprint;  // SHA-256 of the DER form, lower-case hex
};

// Connects to host:port, completes a TLS handshake without verifying and
// returns the certificate the server presented.
std::optional<PeerCertificate> fetchPeerCertificate(const std::string& host, uint16_t port, std::string& error);

enum class TrustDecision { kKnown, kFirstUse, kChanged, kUnusable };

class TrustStore {
 public:
  // The default file: $XDG_CONFIG_HOME/osm/known_engines (else ~/.config/osm/...).
  static std::string defaultPath();
  explicit TrustStore(std::string path) : path_(std::move(path)) {}

  // The remembered fingerprint for `server` ("host:port"), if any.
  std::optional<std::string> lookup(const std::string& server) const;
  // kFirstUse records it; kChanged records nothing.
  TrustDecision decide(const std::string& server, const std::string& fingerprint);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The message for a refused changed certificate.
std::string changedCertificateMessage(const std::string& server, const std::string& storePath);

}  // namespace osm::client
