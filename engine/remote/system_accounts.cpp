/*
 * Answers the engine's account questions from this machine's databases. Passwords go to PAM
 * through pamPasswordLogon, outside any lock. User and group lookups run one at a time under
 * mutex_, through the reentrant getpw*_r and getgr*_r calls. An administrator is uid 0, or a user
 * whose primary or supplementary groups include the group named at construction. The host's DNS
 * domain is cached for five minutes.
 */
#include "system_accounts.h"

#include <grp.h>
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <vector>

#include "pam_logon.h"

namespace osm::engine {
namespace {

// Room for one entry's strings; an entry that does not fit makes the _r call fail, and it then
// reads as unknown.
constexpr std::size_t kLookupBuffer = 16384;

// Copies of the passwd fields that must outlive the lookup buffer; the name becomes a std::string
// for that reason.
struct Account {
  std::string name;
  uid_t uid;
  gid_t gid;
};

// nullopt both on a lookup error and when there is no such user (found stays null).
std::optional<Account> accountByName(const std::string& user) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(kLookupBuffer);
  if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return Account{entry.pw_name, entry.pw_uid, entry.pw_gid};
}

std::optional<Account> accountByUid(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(kLookupBuffer);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
  return Account{entry.pw_name, entry.pw_uid, entry.pw_gid};
}

}  // namespace

std::optional<std::string> lookUpDnsDomain();

bool SystemAccounts::checkPassword(const std::string& user, const std::string& password) {
  // Not under the account lock: a PAM stack may sleep seconds after a wrong
  // password, and the local socket's admission takes that lock.
  return pamPasswordLogon(user, password);
}

// Looked up on each call, so a group created or renumbered while the engine runs is seen at once;
// nullopt when the group does not exist.
std::optional<gid_t> SystemAccounts::administratorsGid() {
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(kLookupBuffer);
  if (getgrnam_r(group_.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return entry.gr_gid;
}

bool SystemAccounts::memberOfGroup(const std::string& user, uid_t uid, gid_t primaryGroup) {
  if (uid == 0) return true;
  const std::optional<gid_t> admins = administratorsGid();
  if (!admins) return false;
  if (primaryGroup == *admins) return true;
  // Tries 64 slots first. With more groups, getgrouplist returns -1 and sets count to the number
  // needed, so the resized second call fits them all. A second failure reads as not a member.
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgrouplist(user.c_str(), primaryGroup, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(user.c_str(), primaryGroup, groups.data(), &count) < 0) return false;
  }
  // Shrinks the list to the entries actually filled.
  groups.resize(static_cast<std::size_t>(count));
  for (gid_t g : groups) {
    if (g == *admins) return true;
  }
  return false;
}

bool SystemAccounts::isAdministrator(const std::string& user) {
  std::lock_guard guard(mutex_);
  const std::optional<Account> account = accountByName(user);
  return account && memberOfGroup(account->name, account->uid, account->gid);
}

bool SystemAccounts::isAdministratorUid(uid_t uid) {
  std::lock_guard guard(mutex_);
  // Checked before the lookup, so root counts even with no passwd entry.
  if (uid == 0) return true;
  const std::optional<Account> account = accountByUid(uid);
  return account && memberOfGroup(account->name, account->uid, account->gid);
}

std::optional<std::string> SystemAccounts::userName(uid_t uid) {
  std::lock_guard guard(mutex_);
  const std::optional<Account> account = accountByUid(uid);
  if (!account) return std::nullopt;
  return account->name;
}

// The result is cached even when it is nullopt, so a failing resolver is asked at most once per
// five minutes. domainExpiry_ starts at the clock's epoch, so the first call always looks it up.
std::optional<std::string> SystemAccounts::dnsDomain() {
  constexpr auto kDomainLifetime = std::chrono::minutes(5);
  std::lock_guard guard(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (now < domainExpiry_) return domain_;
  domain_ = lookUpDnsDomain();
  domainExpiry_ = now + kDomainLifetime;
  return domain_;
}

// Takes what follows the first dot of the host name, asking the resolver for the canonical name
// only when the name has no dot. For example, "node7" resolving to "node7.lab.example" gives
// "lab.example", while "node7." gives nullopt.
std::optional<std::string> lookUpDnsDomain() {
  std::array<char, 256> host{};
  if (::gethostname(host.data(), host.size() - 1) != 0) return std::nullopt;
  std::string name = host.data();
  if (name.find('.') == std::string::npos) {
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
      // Frees the addrinfo list on every path once the lookup returned one.
      const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
      if (found->ai_canonname != nullptr) name = found->ai_canonname;
    }
  }
  const auto dot = name.find('.');
  if (dot == std::string::npos || dot + 1 >= name.size()) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace osm::engine
