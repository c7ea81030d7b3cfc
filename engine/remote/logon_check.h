// The logon check of SetServer and of every remote call: a password logon
// through PAM, the domain rule and the administrators rule, giving one of the
// five logon results in their fixed order of tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "logon_cache.h"

namespace osm::engine {

enum class LogonResult : int32_t {
  kAdministrator = 1,
  kNoUserName = 2,
  kLogonRefused = 3,
  kNotAdministrator = 4,
  kDomainRefused = 5,
};

// The platform's account services, replaceable in tests.
class AccountServices {
 public:
  virtual ~AccountServices() = default;
  virtual bool checkPassword(const std::string& user, const std::string& password) = 0;
  virtual bool isAdministrator(const std::string& user) = 0;
  // The host's DNS domain ("example.org" for "host.example.org"); none when it has none.
  virtual std::optional<std::string> dnsDomain() = 0;
};

// "." or nothing is this machine; otherwise the host's DNS domain or its
// first label, compared case-sensitively.
bool domainAccepted(std::string_view domain, const std::optional<std::string>& hostDomain);

class LogonCheck {
 public:
  explicit LogonCheck(AccountServices& accounts) : accounts_(accounts) {}

  LogonResult check(std::string_view user, std::string_view password, std::string_view domain);
  // The answer when it needs no account service (no user name, a zero byte, a
  // logon still remembered); none when the password must be checked.
  std::optional<LogonResult> quickAnswer(std::string_view user, std::string_view password, std::string_view domain);

 private:
  AccountServices& accounts_;
  LogonCache cache_;
};

}  // namespace osm::engine
