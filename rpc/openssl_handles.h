// Owning handles for the OpenSSL objects the engine and the client make (the
// engine's certificate, the client's pinned one): each freed exactly once by its
// own free function.
#pragma once

#include <openssl/bio.h>
#include <openssl/x509.h>

#include <memory>

namespace osm::rpc {

template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
  void operator()(T* p) const { Free(p); }
};

template <typename T, void (*Free)(T*)>
using OpenSslPtr = std::unique_ptr<T, OpenSslDeleter<T, Free>>;

using Certificate = OpenSslPtr<X509, X509_free>;
using Bio = OpenSslPtr<BIO, BIO_free_all>;

}  // namespace osm::rpc
