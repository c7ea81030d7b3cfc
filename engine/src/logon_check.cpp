/*
 * Decides a logon by checking, in order, the user name, then the password (through a cache, then
 * PAM), then the domain, and finally administrator membership. The first failing step gives the
 * result.
 */
#include "logon_check.h"

namespace osm::engine {

// An empty domain or "." means none was given. Otherwise the domain must equal the host's domain
// or its first label: for "lab.example.org", both "lab.example.org" and "lab" pass, but
// "example.org" does not.
bool domainAccepted(std::string_view domain, const std::optional<std::string>& hostDomain) {
  if (domain.empty() || domain == ".") return true;
  if (!hostDomain || hostDomain->empty()) return false;
  if (domain == *hostDomain) return true;
  return domain == std::string_view(*hostDomain).substr(0, hostDomain->find('.'));
}

LogonResult LogonCheck::check(std::string_view user, std::string_view password, std::string_view domain) {
  if (user.empty()) return LogonResult::kNoUserName;
  // A name or password with a zero byte cannot be what the account database holds.
  if (user.find('\0') != std::string_view::npos || password.find('\0') != std::string_view::npos) {
    return LogonResult::kLogonRefused;
  }
  const std::string name(user);
  // Only passwords that PAM accepted are remembered, so a wrong one always reaches PAM.
  if (!cache_.holds(user, password)) {
    if (!accounts_.checkPassword(name, std::string(password))) return LogonResult::kLogonRefused;
    cache_.remember(user, password);
  }
  if (!domainAccepted(domain, accounts_.dnsDomain())) return LogonResult::kDomainRefused;
  return accounts_.isAdministrator(name) ? LogonResult::kAdministrator : LogonResult::kNotAdministrator;
}

}  // namespace osm::engine
