// What client and engine agree on beyond the procedures: the local socket's
// name, the certificate's name and how a call carries its caller's identity
// (the default port and directories are in common/engine_defaults.h).
#pragma once

#include <cstdint>

namespace osm::rpc {

inline constexpr const char* kLocalSocketName = "osmdataengine.sock";

// The engine's certificate names itself with this; the client pins the
// certificate it saw first and checks the name against it.
inline constexpr const char* kCertificateName = "osmdataengine";

// Call metadata. Names and passwords may hold any byte: all travel binary-safe.
inline constexpr const char* kUserKey = "osm-user-bin";
inline constexpr const char* kDomainKey = "osm-domain-bin";
inline constexpr const char* kPasswordKey = "osm-password-bin";

// Generous bound for any one text or array; larger lengths are refused.
inline constexpr int32_t kMaxTextLength = 4096;
// The largest request holds a few texts of at most kMaxTextLength bytes; the
// engine refuses longer ones before decoding them.
inline constexpr int32_t kMaxRequestBytes = 64 * 1024;
// The alert log may be large; it is still bounded by gRPC's message size.
inline constexpr int32_t kMaxMessageBytes = 64 * 1024 * 1024;

}  // namespace osm::rpc
