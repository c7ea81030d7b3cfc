/*
 * Trusts an engine's certificate on first use. fetchPeerCertificate connects with time-outs,
 * completes an unverified TLS handshake and returns the peer certificate as PEM with its SHA-256
 * fingerprint. TrustStore::decide compares that fingerprint with the line stored for the server in
 * a whitespace-separated file. On first sight it appends the line, and on a mismatch it reports
 * kChanged, for which changedCertificateMessage words the refusal.
 */
#include "server_trust.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "atomic_file.h"
#include "openssl_handles.h"
#include "unique_fd.h"
#include "user_files.h"

namespace osm::client {
namespace {

// The same 5000 ms bound is used for the connect and, as 5 s, for each blocking send and receive
// during the handshake.
constexpr int kConnectTimeoutMs = 5000;

using SslContext = rpc::OpenSslPtr<SSL_CTX, SSL_CTX_free>;
using Ssl = rpc::OpenSslPtr<SSL, SSL_free>;
using rpc::Bio;
using rpc::Certificate;

// Only the first IPv4 address found is tried. The non-blocking connect is finished by waiting for
// writability and then reading SO_ERROR, so a refused or timed-out connection fails here instead
// of during the handshake.
UniqueFd connectWithTimeout(const std::string& host, uint16_t port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    error = "cannot resolve " + host;
    return {};
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return {};
  if (::connect(fd.get(), found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS) {
    error = "cannot connect to " + host + ":" + service;
    return {};
  }
  pollfd waiting{fd.get(), POLLOUT, 0};
  int soError = 0;
  socklen_t length = sizeof(soError);
  if (::poll(&waiting, 1, kConnectTimeoutMs) != 1 ||
      ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
    error = "cannot connect to " + host + ":" + service;
    return {};
  }
  // The handshake below runs blocking, bounded by socket time-outs.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  timeval timeout{kConnectTimeoutMs / 1000, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  return fd;
}

// Each byte becomes two lower-case digits, high nibble first: 0xAB gives "ab", and a 32-byte
// SHA-256 digest gives 64 characters.
std::string hex(const unsigned char* bytes, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace

std::optional<PeerCertificate> fetchPeerCertificate(const std::string& host, uint16_t port, std::string& error) {
  UniqueFd fd = connectWithTimeout(host, port, error);
  if (!fd) return std::nullopt;
  SslContext context(SSL_CTX_new(TLS_client_method()));
  if (!context) return std::nullopt;
  // The context sets no verification, so the handshake completes whatever certificate is
  // presented; trust is decided later by fingerprint. The ALPN list is length-prefixed: one entry
  // of 2 bytes, "h2".
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  static constexpr unsigned char kAlpn[] = {2, 'h', '2'};
  SSL_CTX_set_alpn_protos(context.get(), kAlpn, sizeof(kAlpn));
  Ssl ssl(SSL_new(context.get()));
  if (!ssl || SSL_set_fd(ssl.get(), fd.get()) != 1 || SSL_connect(ssl.get()) != 1) {
    error = "no TLS handshake with " + host + ":" + std::to_string(port);
    ERR_clear_error();
    return std::nullopt;
  }
  // SSL_get1_peer_certificate returns a reference that this code owns, so the certificate stays
  // usable after the shutdown on the next line.
  Certificate certificate(SSL_get1_peer_certificate(ssl.get()));
  SSL_shutdown(ssl.get());
  if (!certificate) {
    error = "the engine presented no certificate";
    return std::nullopt;
  }
  // X509_digest hashes the certificate's DER encoding, which gives the fingerprint that is
  // compared with the stored one.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digestLength = 0;
  Bio text(BIO_new(BIO_s_mem()));
  if (X509_digest(certificate.get(), EVP_sha256(), digest.data(), &digestLength) != 1 || !text ||
      PEM_write_bio_X509(text.get(), certificate.get()) != 1) {
    error = "cannot read the engine's certificate";
    return std::nullopt;
  }
  char* data = nullptr;
  // The pointer refers into the BIO's own buffer, so the bytes are copied into a string before the
  // Bio is freed.
  const long length = BIO_get_mem_data(text.get(), &data);
  return PeerCertificate{std::string(data, static_cast<std::size_t>(length)), hex(digest.data(), digestLength)};
}

// userFilesDirectory also creates the directory, so asking for this path makes the directory
// exist.
std::string TrustStore::defaultPath() { return userFilesDirectory() + "/known_engines"; }

// The file is read as name and fingerprint pairs. The last matching pair wins, and a missing or
// unreadable file gives nullopt.
std::optional<std::string> TrustStore::lookup(const std::string& server) const {
  std::ifstream in(path_);
  std::string name, fingerprint;
  std::optional<std::string> found;
  while (in >> name >> fingerprint) {
    if (name == server) found = fingerprint;
  }
  return found;
}

TrustDecision TrustStore::decide(const std::string& server, const std::string& fingerprint) {
  // A server name is one word of host name characters: nothing can forge a line.
  if (server.empty() || server.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:") !=
                            std::string::npos) {
    return TrustDecision::kUnusable;
  }
  if (const std::optional<std::string> known = lookup(server)) {
    return *known == fingerprint ? TrustDecision::kKnown : TrustDecision::kChanged;
  }
  // The directory part is everything before the last '/'. mkdir's result is not checked, so a
  // directory that already exists does not stop the write.
  const std::string directory = path_.substr(0, path_.rfind('/'));
  ::mkdir(directory.c_str(), 0700);
  std::ostringstream content;
  {
    std::ifstream in(path_);
    content << in.rdbuf();
  }
  std::string text = content.str();
  // A missing final newline is added first so the new pair does not run into the previous line.
  // The whole file is then rewritten with the pair appended.
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  text += server + " " + fingerprint + "\n";
  return writeFileAtomically(path_, text) ? TrustDecision::kFirstUse : TrustDecision::kUnusable;
}

std::string changedCertificateMessage(const std::string& server, const std::string& storePath) {
  return "The engine at " + server +
         " presents a certificate other than the one trusted when it was first reached. "
         "The connection is refused: someone may be impersonating the server. If the engine's certificate was "
         "replaced on purpose, remove the line for " + server + " from " + storePath + " and connect again.";
}

}  // namespace osm::client
