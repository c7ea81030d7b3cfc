/*
 * Decides whether an incoming gRPC call may proceed and reports the result through a callback. A
 * peer on a local descriptor is identified by uid and checked against the accounts, with each
 * uid's answer cached for sixty seconds. Any other peer must send a user name in the call's
 * metadata, which the logon checker verifies and answers through a callback. Only administrators
 * are admitted; local callers are named under the host name, and remote ones under the given
 * domain.
 */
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
  // The view points into the context's metadata and lives only as long as the context.
  return std::string_view(it->second.data(), it->second.size());
}

Admission refused(grpc::StatusCode code, const char* why) { return Admission{grpc::Status(code, why), {}}; }

}  // namespace

grpc::Status refusalStatus(const LogonOutcome& outcome) {
  return grpc::Status(grpc::StatusCode::UNAVAILABLE, outcome.refusal);
}

std::optional<std::string> CallAdmission::localAdministrator(uid_t uid) {
  // Refusals are cached as well as admissions, so a changed administrator right takes up to a
  // minute to show.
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
  // A uid with no user name is shown as, for example, "uid 1000".
  const std::string name = accounts_.userName(uid).value_or("uid " + std::to_string(uid));
  std::lock_guard guard(localMutex_);
  localAccounts_[uid] = LocalAccount{administrator, name, now + kLifetime};
  return administrator ? std::optional(name) : std::nullopt;
}

void CallAdmission::admit(const grpc::CallbackServerContext& context, Admitted then) {
  const std::string peer = context.peer();
  if (descriptorOfPeer(peer)) {
    const std::optional<uid_t> uid = localPeers_.uidOf(peer);
    // A local peer whose uid cannot be found is refused as unauthenticated.
    if (!uid) return then(refused(grpc::StatusCode::UNAUTHENTICATED, "unknown local caller"));
    const std::optional<std::string> name = localAdministrator(*uid);
    if (!name) return then(refused(grpc::StatusCode::PERMISSION_DENIED, "caller is not an administrator"));
    return then(Admission{grpc::Status::OK, CallerAccount{hostName_, *name}});
  }

  const std::optional<std::string_view> user = metadata(context, rpc::kUserKey);
  const std::optional<std::string_view> password = metadata(context, rpc::kPasswordKey);
  const std::string_view domain = metadata(context, rpc::kDomainKey).value_or(std::string_view{});
  // An empty user name is refused before any logon; a missing password goes on as empty.
  if (!user || user->empty()) return then(refused(grpc::StatusCode::UNAUTHENTICATED, "no credentials"));

  // An empty domain or "." means a local account, named under this host.
  const bool local = domain.empty() || domain == ".";
  CallerAccount account{local ? hostName_ : std::string(domain), std::string(*user)};
  logon_.check(sourceOfPeer(peer), std::string(*user), std::string(password.value_or(std::string_view{})),
               std::string(domain), [then = std::move(then), account = std::move(account)](LogonOutcome outcome) {
                 // No result at all is reported as UNAVAILABLE, with the outcome's refusal text.
                 if (!outcome.result) return then(Admission{refusalStatus(outcome), {}});
                 switch (*outcome.result) {
                   case LogonResult::kAdministrator: return then(Admission{grpc::Status::OK, account});
                   case LogonResult::kNotAdministrator:
                     return then(refused(grpc::StatusCode::PERMISSION_DENIED, "caller is not an administrator"));
                   case LogonResult::kLogonRefused:
                   case LogonResult::kDomainRefused:
                   // These three cases fall through to one UNAUTHENTICATED answer, which does not
                   // say which check failed.
                   case LogonResult::kNoUserName: break;
                 }
                 then(refused(grpc::StatusCode::UNAUTHENTICATED, "logon refused"));
               });
}

}  // namespace osm::engine
