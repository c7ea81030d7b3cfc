// The account services of this machine: PAM for passwords, the user and group
// databases for administrators (root and the members of one group), the
// resolver for the host's DNS domain.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "logon_check.h"

namespace osm::engine {

class SystemAccounts final : public AccountServices {
 public:
  explicit SystemAccounts(std::string administratorsGroup) : group_(std::move(administratorsGroup)) {}

  bool checkPassword(const std::string& user, const std::string& password) override;
  bool isAdministrator(const std::string& user) override;
  std::optional<std::string> dnsDomain() override;

  // For callers known by their uid (the local socket).
  bool isAdministratorUid(uid_t uid);
  std::optional<std::string> userName(uid_t uid);
  const std::string& administratorsGroup() const { return group_; }
  std::optional<gid_t> administratorsGid();

 private:
  bool memberOfGroup(const std::string& user, uid_t uid, gid_t primaryGroup);

  std::string group_;
  // The host's domain changes rarely; it is looked up again after a while.
  std::optional<std::string> domain_;
  std::chrono::steady_clock::time_point domainExpiry_{};
  // The user and group lookups are not safe to run in parallel everywhere
  // (nss_wrapper's are not): one look-up at a time. Password checks run
  // outside it, each with its own PAM handle.
  std::mutex mutex_;
};

}  // namespace osm::engine
