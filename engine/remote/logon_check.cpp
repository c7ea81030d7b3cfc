#include "logon_check.h"

namespace osm::engine {

bool domainAccepted(std::string_view domain, const std::optional<std::string>& hostDomain) {
  if (domain.empty() || domain == ".") return true;
  if (!hostDomain || hostDomain->empty()) return false;
  if (domain == *hostDomain) return true;
  return domain == std::string_view(*hostDomain).substr(0, hostDomain->find('.'));
}

namespace {

// Only a complete admission is remembered, for the password and domain it was
// given with; no domain and "." are both this machine.
std::string rememberedSecret(std::string_view password, std::string_view domain) {
  if (domain.empty()) domain = ".";
  std::string remembered(password);
  remembered.append(1, '\0').append(domain);
  return remembered;
}

}  // namespace

std::optional<LogonResult> LogonCheck::quickAnswer(std::string_view user, std::string_view password,
                                                   std::string_view domain) {
  if (user.empty()) return LogonResult::kNoUserName;
  // A text with a zero byte cannot be what the account database holds.
  const auto hasZero = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
  if (hasZero(user) || hasZero(password) || hasZero(domain)) return LogonResult::kLogonRefused;
  if (cache_.holds(user, rememberedSecret(password, domain))) return LogonResult::kAdministrator;
  return std::nullopt;
}

LogonResult LogonCheck::check(std::string_view user, std::string_view password, std::string_view domain) {
  if (const std::optional<LogonResult> quick = quickAnswer(user, password, domain)) return *quick;
  const std::string remembered = rememberedSecret(password, domain);

  const std::string name(user);
  if (!accounts_.checkPassword(name, std::string(password))) return LogonResult::kLogonRefused;
  const bool local = domain.empty() || domain == ".";
  if (!local && !domainAccepted(domain, accounts_.dnsDomain())) return LogonResult::kDomainRefused;
  if (!accounts_.isAdministrator(name)) return LogonResult::kNotAdministrator;
  cache_.remember(user, remembered);
  return LogonResult::kAdministrator;
}

}  // namespace osm::engine
