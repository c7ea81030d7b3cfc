/*
 * Provides the engine's TLS key and certificate as PEM text. makeSelfSignedIdentity builds a P-256
 * EC key and a self-signed X.509 v3 certificate in memory. loadOrCreateTlsIdentity reads both
 * files and calls it only when there is neither a certificate nor a parsable key. It then writes
 * the key before the certificate. Otherwise the file contents are returned as read.
 */
#include "tls_identity.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "atomic_file.h"
#include "openssl_handles.h"
#include "wire_identity.h"

namespace osm::engine {
namespace {

using Key = rpc::OpenSslPtr<EVP_PKEY, EVP_PKEY_free>;
using Extension = rpc::OpenSslPtr<X509_EXTENSION, X509_EXTENSION_free>;
using rpc::Bio;
using rpc::Certificate;

// Ten years of 365 days, leap days not counted, given to X509_gmtime_adj as seconds from now.
constexpr long kValiditySeconds = 10L * 365 * 24 * 3600;

// The data pointer belongs to the BIO, so the text is copied out before the BIO is freed.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// Builds one extension from OpenSSL's configuration syntax, with the certificate as both subject
// and issuer, and appends it. The "hash" key identifier needs the public key, so X509_set_pubkey
// must come first. Returns false if the value does not parse.
bool addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

// nullopt only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// True only for a PEM private key that OpenSSL reads without a passphrase.
bool parsesAsKey(const std::string& pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return bio && Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)) != nullptr;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::optional<TlsIdentity> makeSelfSignedIdentity(const std::string& commonName, std::string& error) {
  Key key(EVP_EC_gen("P-256"));
  Certificate certificate(X509_new());
  if (!key || !certificate) {
    error = "cannot make a key";
    return std::nullopt;
  }
  X509* c = certificate.get();
  // The version field counts from zero: 2 is X.509 v3, which extensions require.
  X509_set_version(c, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof(serial));
  // Clearing the top bit keeps the 128-bit serial a positive DER integer.
  serial[0] &= 0x7F;
  BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(c));
  BN_free(number);
  // Backdated an hour, so a client whose clock runs a little behind already accepts it.
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), kValiditySeconds);
  X509_set_pubkey(c, key.get());
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  // Issuer and subject are the same name, which makes the certificate self-signed.
  X509_set_issuer_name(c, name);
  const std::string altName = "DNS:" + commonName;
  // It is its own trust anchor on the client, hence a CA that may sign only itself.
  const bool extended = addExtension(c, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
                        addExtension(c, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
                        addExtension(c, NID_ext_key_usage, "serverAuth") &&
                        addExtension(c, NID_subject_alt_name, altName.c_str()) &&
                        addExtension(c, NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers every field and extension set above.
  if (!extended || X509_sign(c, key.get(), EVP_sha256()) == 0) {
    error = "cannot sign the certificate";
    return std::nullopt;
  }
  Bio certificateText(BIO_new(BIO_s_mem()));
  Bio keyText(BIO_new(BIO_s_mem()));
  // The key is written unencrypted (no cipher), so it can be read back without a passphrase.
  if (!certificateText || !keyText || PEM_write_bio_X509(certificateText.get(), c) != 1 ||
      PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    error = "cannot encode the certificate";
    return std::nullopt;
  }
  return TlsIdentity{bioText(certificateText.get()), bioText(keyText.get())};
}

std::optional<TlsIdentity> loadOrCreateTlsIdentity(const std::string& certificatePath, const std::string& keyPath,
                                                   std::string& error, const std::function<void(const std::string&)>& note) {
  std::optional<std::string> certificate = readWhole(certificatePath);
  std::optional<std::string> key = readWhole(keyPath);
  // No certificate (missing or empty) and no usable key: what a first start
  // that failed part-way (a full disk, a kill) leaves. The pair is made anew.
  if ((!certificate || certificate->empty()) && !(key && parsesAsKey(*key))) {
    // Only replaced files are reported, so an ordinary first start stays quiet.
    if (exists(certificatePath) || exists(keyPath)) {
      if (note) note("the TLS key and certificate (" + keyPath + ", " + certificatePath + ") are unusable: making new ones");
    }
    std::optional<TlsIdentity> made = makeSelfSignedIdentity(rpc::kCertificateName, error);
    if (!made) return std::nullopt;
    // Each file whole, the key first and owner-only from the start: a failure
    // between the two leaves a key without a certificate, made anew next time.
    if (!writeFileAtomically(keyPath, made->privateKeyPem, 0600) ||
        !writeFileAtomically(certificatePath, made->certificatePem, 0644)) {
      error = "cannot write " + keyPath + " and " + certificatePath;
      return std::nullopt;
    }
    return made;
  }
  // Reached with a certificate but no key file, or a usable key but no certificate file. Nothing
  // is made anew here, so an existing key is never overwritten.
  if (!certificate || !key) {
    error = "cannot read " + (certificate ? keyPath : certificatePath);
    return std::nullopt;
  }
  return TlsIdentity{std::move(*certificate), std::move(*key)};
}

}  // namespace osm::engine
