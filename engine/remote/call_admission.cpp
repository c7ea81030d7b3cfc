#include "call_admission.h"

#include <optional>
#include <string_view>

#include "wire_identity.h"

namespace osm::engine {
namespace {

std::optional<std::string_view> metadata(const grpc::CallbackServerContext& context, const char* key) {
  const auto& all = context.client_metadata();
  const auto it = all.find(key);
  if (it == all.end()) return std::nullopt;
  return std::string_view(it->second.data(), it->second.size());
}

Admission refused(grpc::StatusCode code, const char* why) { return Admission{grpc::Status(code, why), {}}; }

}  // namespace

std::optional<std::string> CallAdmission::localAdministrator(uid_t uid) {
  constexpr auto kLifetime = std::chrono::seconds(60);
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard guard(localMutex_);
    const auto it = localAccounts_.find(uid);
    if (it != localAccounts_.end() && now < it->second.expiry) {
      return it->second.administrator ? std::optional(it->second.name) : std::nullopt;
    }
  }
  const bool administrator = accounts_.isAdministratorUid(uid);
  const std::string name = accounts_.userName(uid).value_or("uid " + std::to_string(uid));
  std::lock_guard guard(localMutex_);
  localAccounts_[uid] = LocalAccount{administrator, name, now + kLifetime};
  return administrator ? std::optional(name) : std::nullopt;
}

Admission CallAdmission::admit(const grpc::CallbackServerContext& context) { return check(context, false); }

Admission CallAdmission::admitLogon(const grpc::CallbackServerContext& context) { return check(context, true); }

Admission CallAdmission::check(const grpc::CallbackServerContext& context, bool logonCall) {
  const std::string peer = context.peer();
  if (descriptorOfPeer(peer)) {
    const std::optional<uid_t> uid = localPeers_.uidOf(peer);
    if (!uid) return refused(grpc::StatusCode::UNAUTHENTICATED, "unknown local caller");
    const std::optional<std::string> name = localAdministrator(*uid);
    if (!name) return refused(grpc::StatusCode::PERMISSION_DENIED, "caller is not an administrator");
    return Admission{grpc::Status::OK, CallerAccount{hostName_, *name}};
  }

  const std::optional<std::string_view> user = metadata(context, rpc::kUserKey);
  const std::optional<std::string_view> password = metadata(context, rpc::kPasswordKey);
  const std::string_view domain = metadata(context, rpc::kDomainKey).value_or(std::string_view{});
  if (!user || user->empty()) return refused(grpc::StatusCode::UNAUTHENTICATED, "no credentials");

  switch (logon_.check(*user, password.value_or(std::string_view{}), domain)) {
    case LogonResult::kAdministrator: break;
    case LogonResult::kNotAdministrator:
      return refused(grpc::StatusCode::PERMISSION_DENIED, "caller is not an administrator");
    case LogonResult::kLogonRefused:
    case LogonResult::kDomainRefused:
    case LogonResult::kNoUserName:
      if (logonCall) return Admission{grpc::Status::OK, {}};
      return refused(grpc::StatusCode::UNAUTHENTICATED, "logon refused");
  }
  const bool local = domain.empty() || domain == ".";
  return Admission{grpc::Status::OK, CallerAccount{local ? hostName_ : std::string(domain), std::string(*user)}};
}

}  // namespace osm::engine
