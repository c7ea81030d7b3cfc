// The logon check's order of tests and domain rule, the logon cache, and the
// local-socket peer registry.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "local_peers.h"
#include "logon_cache.h"
#include "logon_check.h"
#include "logon_gate.h"
#include "logon_throttle.h"
#include "testing/wait_until.h"
#include "unique_fd.h"

namespace osm::engine {
namespace {

// Fake accounts that accept two fixed user and password pairs and count each password check, so
// the cache tests can see whether LogonCheck reached checkPassword.
class FakeAccounts final : public AccountServices {
 public:
  bool checkPassword(const std::string& user, const std::string& password) override {
    ++passwordChecks;
    return (user == "admin" && password == "secret") || (user == "plain" && password == "plainpw");
  }
  bool isAdministrator(const std::string& user) override { return user == "admin"; }
  std::optional<std::string> dnsDomain() override { return domain; }

  // Returned as the host's DNS domain; the default has three labels, so the first-label rule and
  // the full-name rule give different answers.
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
  // The order of tests, read from the cases: an empty user name fails first, the password before
  // the domain (admin with a wrong password in a foreign domain is kLogonRefused), and the domain
  // before the administrator test (plain in a foreign domain is kDomainRefused).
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
  // The view holds 8 bytes with a NUL inside, so its whole length is compared and "secret"
  // followed by more bytes is refused.
  EXPECT_EQ(check.check("admin", std::string_view("secret\0x", 8), "."), LogonResult::kLogonRefused);
}

TEST(LogonCheck, DomainIsTheHostsOrItsFirstLabelCaseSensitive) {
  const std::optional<std::string> host = "alpha.beta.gamma";
  // "." and an empty domain both stand for this machine.
  EXPECT_TRUE(domainAccepted(".", host));
  EXPECT_TRUE(domainAccepted("", host));
  EXPECT_TRUE(domainAccepted("alpha.beta.gamma", host));
  EXPECT_TRUE(domainAccepted("alpha", host));
  EXPECT_FALSE(domainAccepted("ALPHA", host));
  EXPECT_FALSE(domainAccepted("beta", host));
  EXPECT_FALSE(domainAccepted("alpha.beta", host));
  // A host outside any domain accepts only this machine.
  EXPECT_TRUE(domainAccepted(".", std::nullopt));
  // With no DNS domain, no named domain can match.
  EXPECT_FALSE(domainAccepted("alpha", std::nullopt));
}

TEST(LogonCheck, SuccessfulPasswordsAreCachedFailuresNever) {
  FakeAccounts accounts;
  LogonCheck check(accounts);
  // Only the first success reaches checkPassword; the next two are answered from the cache.
  for (int i = 0; i < 3; ++i) check.check("admin", "secret", ".");
  EXPECT_EQ(accounts.passwordChecks, 1);
  for (int i = 0; i < 3; ++i) check.check("admin", "wrong", ".");
  // Failures are never cached: three wrong passwords cost three checks, 1 + 3 = 4.
  EXPECT_EQ(accounts.passwordChecks, 4);
  // A cached user with another password is checked again, and refused.
  EXPECT_EQ(check.check("admin", "Secret", "."), LogonResult::kLogonRefused);
}

TEST(LogonCache, EntriesExpireAndMatchOnlyTheirOwnPassword) {
  LogonCache cache;
  const auto now = LogonCache::Clock::now();
  cache.remember("admin", "secret", now);
  EXPECT_TRUE(cache.holds("admin", "secret", now + std::chrono::seconds(1)));
  // A prefix of the password or of the user name does not match.
  EXPECT_FALSE(cache.holds("admin", "secre", now));
  EXPECT_FALSE(cache.holds("admi", "secret", now));
  // The lifetime is exclusive: at exactly now + kLifetime the entry is gone.
  EXPECT_FALSE(cache.holds("admin", "secret", now + LogonCache::kLifetime));
}

TEST(LogonThrottle, FailuresPenaliseSourceAndUserWithDoublingCappedTimes) {
  LogonThrottle::Limits limits;
  limits.freeFailures = 2;
  limits.firstPenalty = std::chrono::seconds(1);
  limits.sourcePenaltyCap = std::chrono::seconds(4);
  limits.userPenaltyCap = std::chrono::seconds(2);
  LogonThrottle throttle(limits);
  auto now = LogonThrottle::Clock::now();
  using V = LogonThrottle::Verdict;
  // Each failure first gets kGo; finish returns true only for a failure that should be reported.
  const auto failOnce = [&](const char* source, const char* user) {
    EXPECT_EQ(throttle.begin(source, user, now), V::kGo);
    return throttle.finish(source, user, true, now);
  };
  // With freeFailures at 2, the first two failures cost nothing.
  EXPECT_FALSE(failOnce("10.0.0.1", "admin"));
  EXPECT_FALSE(failOnce("10.0.0.1", "admin"));
  EXPECT_TRUE(failOnce("10.0.0.1", "admin"));  // the first penalty: reported once
  // The penalty lies on the source, so another user name from it is refused too.
  EXPECT_EQ(throttle.begin("10.0.0.1", "other", now), V::kPenalised);
  // The user name's penalty binds a source only once that source failed itself.
  ASSERT_EQ(throttle.begin("10.0.0.2", "admin", now), V::kGo);
  EXPECT_FALSE(throttle.finish("10.0.0.2", "admin", true, now));
  // After this source's own failure, admin's penalty now binds it too; another user name from it
  // still goes ahead.
  EXPECT_EQ(throttle.begin("10.0.0.2", "admin", now), V::kPenalised);
  EXPECT_EQ(throttle.begin("10.0.0.2", "other", now), V::kGo);
  // The last kGo had no finish, so release gives back its place among the source's checks in
  // progress.
  throttle.release("10.0.0.2");

  // Penalties double (1 s, 2 s, 4 s) up to the cap, and only the first is reported.
  now += std::chrono::seconds(1);
  // A fourth failure after the 1 s penalty ended doubles it to 2 s, so 1999 ms later the source is
  // still penalised.
  EXPECT_FALSE(failOnce("10.0.0.1", "x1"));
  EXPECT_EQ(throttle.begin("10.0.0.1", "y", now + std::chrono::milliseconds(1999)), V::kPenalised);
  now += std::chrono::seconds(2);
  EXPECT_FALSE(failOnce("10.0.0.1", "x2"));
  EXPECT_EQ(throttle.begin("10.0.0.1", "y", now + std::chrono::milliseconds(3999)), V::kPenalised);
  now += std::chrono::seconds(4);
  // Doubling would give 8 s, but sourcePenaltyCap holds it at 4 s: penalised at 3999 ms, free at
  // exactly 4 s.
  EXPECT_FALSE(failOnce("10.0.0.1", "x3"));
  EXPECT_EQ(throttle.begin("10.0.0.1", "y", now + std::chrono::milliseconds(3999)), V::kPenalised);
  ASSERT_EQ(throttle.begin("10.0.0.1", "y", now + std::chrono::seconds(4)), V::kGo);

  // A success clears the source and its user name.
  throttle.finish("10.0.0.1", "y", false, now + std::chrono::seconds(4));
  EXPECT_EQ(throttle.begin("10.0.0.1", "z", now + std::chrono::seconds(4)), V::kGo);
  throttle.release("10.0.0.1");
}

TEST(LogonThrottle, ASourceHasAFewChecksInProgressAtMost) {
  LogonThrottle throttle;  // two at once
  using V = LogonThrottle::Verdict;
  EXPECT_EQ(throttle.begin("10.0.0.1", "a"), V::kGo);
  EXPECT_EQ(throttle.begin("10.0.0.1", "b"), V::kGo);
  // A third check in progress from one source is refused; another source counts on its own.
  EXPECT_EQ(throttle.begin("10.0.0.1", "c"), V::kSourceBusy);
  EXPECT_EQ(throttle.begin("10.0.0.2", "c"), V::kGo);
  throttle.release("10.0.0.1");
  EXPECT_EQ(throttle.begin("10.0.0.1", "c"), V::kGo);
}

TEST(LogonThrottle, SourcesAreTheAddressOfThePeer) {
  // The "ipv4:" or "ipv6:" prefix, the brackets and the port are dropped; an IPv6 zone stays, and
  // a peer without a port is returned unchanged.
  EXPECT_EQ(sourceOfPeer("ipv4:10.1.2.3:5000"), "10.1.2.3");
  EXPECT_EQ(sourceOfPeer("ipv6:[::1]:5000"), "::1");
  EXPECT_EQ(sourceOfPeer("ipv6:[fe80::1%lo]:1"), "fe80::1%lo");
  EXPECT_EQ(sourceOfPeer("unix:"), "unix:");
}

// Password checks that wait until the test lets them go.
class HeldAccounts final : public AccountServices {
 public:
  // Each check counts itself as waiting, then blocks until release; once released, every later
  // check passes through at once.
  bool checkPassword(const std::string& user, const std::string& password) override {
    std::unique_lock lock(mutex);
    ++waiting;
    changed.notify_all();
    // The predicate makes spurious wakeups harmless.
    changed.wait(lock, [&] { return released; });
    return user == "admin" && password == "secret";
  }
  bool isAdministrator(const std::string& user) override { return user == "admin"; }
  std::optional<std::string> dnsDomain() override { return std::nullopt; }

  void release() {
    std::lock_guard guard(mutex);
    released = true;
    changed.notify_all();
  }
  int waitingNow() {
    std::lock_guard guard(mutex);
    return waiting;
  }

  std::mutex mutex;
  std::condition_variable changed;
  int waiting = 0;
  bool released = false;
};

// Keeps the lines under a mutex, since the gate's worker threads may write at the same time.
class QuietLog final : public EngineLog {
 public:
  void write(LogLevel, std::string_view message) override {
    std::lock_guard guard(mutex);
    lines.emplace_back(message);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// While every password-check thread is held by a slow check, a remembered logon
// is answered at once, a full queue refuses at once, and the held checks end.
TEST(LogonGate, SlowChecksHoldUpNeitherRememberedLogonsNorRefusals) {
  HeldAccounts accounts;
  LogonCheck check(accounts);
  QuietLog log;
  LogonThrottle::Limits limits;
  // Raised so that the per-source limit refuses nothing; only the workers and the queue bound the
  // flood.
  limits.checksPerSource = 1000;
  LogonGate gate(check, log, limits);

  // Remember admin's logon first.
  accounts.release();
  std::promise<LogonOutcome> first;
  gate.check("10.0.0.9", "admin", "secret", ".", [&](LogonOutcome o) { first.set_value(o); });
  ASSERT_EQ(first.get_future().get().result, LogonResult::kAdministrator);
  {
    // The held state is reset under the mutex, since worker threads read these fields.
    std::lock_guard guard(accounts.mutex);
    accounts.released = false;
    accounts.waiting = 0;
  }

  std::mutex doneMutex;
  std::vector<LogonOutcome> outcomes;
  const auto record = [&](LogonOutcome o) {
    std::lock_guard guard(doneMutex);
    outcomes.push_back(o);
  };
  // kWorkers checks are held in checkPassword, kQueueLimit wait in the queue, and the last 3 are
  // refused.
  const std::size_t guesses = LogonGate::kWorkers + LogonGate::kQueueLimit + 3;
  for (std::size_t i = 0; i < guesses; ++i) {
    gate.check("10.0.0.1", "admin", "guess" + std::to_string(i), ".", record);
    // The threads take their checks before the queue is filled behind them.
    if (i + 1 == LogonGate::kWorkers) {
      // Waits until every worker is inside a check; otherwise a free worker could take a queued
      // check and more than 3 would fit.
      ASSERT_TRUE(::osm::testing::waitUntil([&] { return accounts.waitingNow() == int{LogonGate::kWorkers}; }));
    }
  }
  {
    std::lock_guard guard(doneMutex);
    // Only the overflow callbacks have run, before gate.check returned, each with an empty result.
    ASSERT_EQ(outcomes.size(), 3u);  // beyond the threads and the queue: refused at once
    for (const LogonOutcome& o : outcomes) EXPECT_FALSE(o.result);
  }
  std::optional<LogonOutcome> remembered;
  // No wait here: the remembered logon is answered before gate.check returns, without a worker.
  gate.check("10.0.0.1", "admin", "secret", ".", [&](LogonOutcome o) { remembered = o; });
  ASSERT_TRUE(remembered);
  EXPECT_EQ(remembered->result, LogonResult::kAdministrator);

  // Releasing lets the held and queued checks finish; each one fails, since each password is
  // wrong.
  accounts.release();
  ASSERT_TRUE(::osm::testing::waitUntil([&] {
    std::lock_guard guard(doneMutex);
    return outcomes.size() == guesses;
  }));
  // Stopped before the outcomes and the log are read.
  gate.stop();
  std::lock_guard guard(doneMutex);
  const auto refusedOrWrong = std::ranges::all_of(outcomes, [](const LogonOutcome& o) {
    return !o.result || *o.result == LogonResult::kLogonRefused;
  });
  EXPECT_TRUE(refusedOrWrong);
  // The failures put the source in a penalty time, logged once.
  std::lock_guard logGuard(log.mutex);
  // The penalty is logged once, by its source, even though many checks failed.
  EXPECT_EQ(std::ranges::count_if(log.lines, [](const std::string& l) { return l.find("10.0.0.1") != std::string::npos; }),
            1);
  // No tried password reaches the log.
  for (const std::string& line : log.lines) EXPECT_EQ(line.find("guess"), std::string::npos);
}

// The registry is keyed by "fd:N" strings; a closed descriptor's identity must not carry over to a
// new socket that gets the same number.
TEST(LocalPeers, AReusedDescriptorDoesNotInheritAnIdentity) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  UniqueFd other(pair[1]);
  UniqueFd first(pair[0]);
  LocalPeers peers;
  const int number = first.get();
  ASSERT_TRUE(peers.add(number, 1001));
  EXPECT_EQ(peers.uidOf("fd:" + std::to_string(number)), 1001u);
  // Other peer kinds and a suffixed descriptor string find nothing.
  EXPECT_FALSE(peers.uidOf("ipv4:127.0.0.1:5000"));
  EXPECT_FALSE(peers.uidOf("fd:" + std::to_string(number) + "x"));

  // The connection ends and a new socket gets the same descriptor number.
  first.reset();
  other.reset();
  int again[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, again), 0);
  UniqueFd reused(again[0]), reusedOther(again[1]);
  // New descriptors take the lowest free numbers, so one end of the new pair reuses the closed
  // number.
  ASSERT_TRUE(reused.get() == number || reusedOther.get() == number);
  // The reused number has no uid, although it was never removed from the registry by hand.
  EXPECT_FALSE(peers.uidOf("fd:" + std::to_string(number)));
}

}  // namespace
}  // namespace osm::engine
