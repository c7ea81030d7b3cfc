// The logon check's order of tests and domain rule, the logon cache, and the
// local-socket peer registry.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "local_peers.h"
#include "logon_cache.h"
#include "logon_check.h"
#include "unique_fd.h"

namespace osm::engine {
namespace {

class FakeAccounts final : public AccountServices {
 public:
  bool checkPassword(const std::string& user, const std::string& password) override {
    ++passwordChecks;
    return (user == "admin" && password == "secret") || (user == "plain" && password == "plainpw");
  }
  bool isAdministrator(const std::string& user) override { return user == "admin"; }
  std::optional<std::string> dnsDomain() override { return domain; }

  std::optional<std::string> domain = "alpha.beta.gamma";
  int passwordChecks = 0;
};

TEST(LogonCheck, ResultsInTheirOrderOfTests) {
  FakeAccounts accounts;
  LogonCheck check(accounts);
  struct Case {
    const char* user;
    const char* password;
    const char* domain;
    LogonResult expected;
  };
  const Case cases[] = {
      {"", "secret", ".", LogonResult::kNoUserName},
      {"admin", "secret", ".", LogonResult::kAdministrator},
      {"admin", "secret", "", LogonResult::kAdministrator},
      {"admin", "wrong", "nowhere", LogonResult::kLogonRefused},
      {"admin", "secret", "nowhere", LogonResult::kDomainRefused},
      {"plain", "plainpw", ".", LogonResult::kNotAdministrator},
      {"plain", "plainpw", "nowhere", LogonResult::kDomainRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check.check(c.user, c.password, c.domain), c.expected) << c.user << "/" << c.domain;
  }
  EXPECT_EQ(check.check("admin", std::string_view("secret\0x", 8), "."), LogonResult::kLogonRefused);
}

TEST(LogonCheck, DomainIsTheHostsOrItsFirstLabelCaseSensitive) {
  const std::optional<std::string> host = "alpha.beta.gamma";
  EXPECT_TRUE(domainAccepted(".", host));
  EXPECT_TRUE(domainAccepted("", host));
  EXPECT_TRUE(domainAccepted("alpha.beta.gamma", host));
  EXPECT_TRUE(domainAccepted("alpha", host));
  EXPECT_FALSE(domainAccepted("ALPHA", host));
  EXPECT_FALSE(domainAccepted("beta", host));
  EXPECT_FALSE(domainAccepted("alpha.beta", host));
  // A host outside any domain accepts only this machine.
  EXPECT_TRUE(domainAccepted(".", std::nullopt));
  EXPECT_FALSE(domainAccepted("alpha", std::nullopt));
}

TEST(LogonCheck, SuccessfulPasswordsAreCachedFailuresNever) {
  FakeAccounts accounts;
  LogonCheck check(accounts);
  for (int i = 0; i < 3; ++i) check.check("admin", "secret", ".");
  EXPECT_EQ(accounts.passwordChecks, 1);
  for (int i = 0; i < 3; ++i) check.check("admin", "wrong", ".");
  EXPECT_EQ(accounts.passwordChecks, 4);
  // A cached user with another password is checked again, and refused.
  EXPECT_EQ(check.check("admin", "Secret", "."), LogonResult::kLogonRefused);
}

TEST(LogonCache, EntriesExpireAndMatchOnlyTheirOwnPassword) {
  LogonCache cache;
  const auto now = LogonCache::Clock::now();
  cache.remember("admin", "secret", now);
  EXPECT_TRUE(cache.holds("admin", "secret", now + std::chrono::seconds(1)));
  EXPECT_FALSE(cache.holds("admin", "secre", now));
  EXPECT_FALSE(cache.holds("admi", "secret", now));
  EXPECT_FALSE(cache.holds("admin", "secret", now + LogonCache::kLifetime));
}

TEST(LocalPeers, AReusedDescriptorDoesNotInheritAnIdentity) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  UniqueFd other(pair[1]);
  UniqueFd first(pair[0]);
  LocalPeers peers;
  const int number = first.get();
  ASSERT_TRUE(peers.add(number, 1001));
  EXPECT_EQ(peers.uidOf("fd:" + std::to_string(number)), 1001u);
  EXPECT_FALSE(peers.uidOf("ipv4:127.0.0.1:5000"));
  EXPECT_FALSE(peers.uidOf("fd:" + std::to_string(number) + "x"));

  // The connection ends and a new socket gets the same descriptor number.
  first.reset();
  other.reset();
  int again[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, again), 0);
  UniqueFd reused(again[0]), reusedOther(again[1]);
  ASSERT_TRUE(reused.get() == number || reusedOther.get() == number);
  EXPECT_FALSE(peers.uidOf("fd:" + std::to_string(number)));
}

}  // namespace
}  // namespace osm::engine
