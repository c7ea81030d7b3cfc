/*
 * Routes one password logon. quickAnswer is tried on the calling thread, then the throttle's
 * begin, then a pool job. The job's run does the full check and reports to the throttle, and its
 * drop answers when the engine stops. Wherever begin counted a check as in progress, finish or
 * release gives that count back before done runs.
 */
#include "logon_gate.h"

#include <openssl/crypto.h>

#include <memory>

namespace osm::engine {
namespace {

constexpr const char* kThrottled = "too many failed logons: try again later";
constexpr const char* kBusy = "too many logons in progress: try again later";
constexpr const char* kStopping = "the engine is stopping";

// The password of a queued check, wiped when the check is done with it.
struct PendingLogon {
  std::string source, user, password, domain;
  LogonGate::Done done;
  // Runs when the last shared_ptr held by the job's lambdas goes away, so the password stays
  // readable while run may still use it.
  ~PendingLogon() { OPENSSL_cleanse(password.data(), password.size()); }
};

}  // namespace

void LogonGate::check(std::string source, std::string user, std::string password, std::string domain, Done done) {
  // A remembered logon, a zero byte or a missing user name is answered without touching the
  // throttle. Such calls count neither as in progress nor as failures.
  if (const std::optional<LogonResult> quick = check_.quickAnswer(user, password, domain)) {
    OPENSSL_cleanse(password.data(), password.size());
    done(LogonOutcome{*quick});
    return;
  }
  switch (throttle_.begin(source, user)) {
    case LogonThrottle::Verdict::kGo: break;
    case LogonThrottle::Verdict::kPenalised:
      OPENSSL_cleanse(password.data(), password.size());
      done(LogonOutcome{std::nullopt, kThrottled});
      return;
    case LogonThrottle::Verdict::kSourceBusy:
      OPENSSL_cleanse(password.data(), password.size());
      done(LogonOutcome{std::nullopt, kBusy});
      return;
  }
  // The data is shared because run and drop both capture it, and only one of them is called.
  auto pending = std::make_shared<PendingLogon>(
      PendingLogon{std::move(source), std::move(user), std::move(password), std::move(domain), std::move(done)});
  LogonPool::Job job{
      .run =
          [this, pending] {
            // Starting from kLogonRefused makes an exception count as a failed password for the
            // throttle.
            LogonResult result = LogonResult::kLogonRefused;
            try {
              result = check_.check(pending->user, pending->password, pending->domain);
            } catch (const std::exception&) {
              // An account service that failed admits nobody.
            }
            // Only kLogonRefused is a failure. kNotAdministrator and kDomainRefused come after a
            // correct password, so finish clears the source's failures.
            const bool failed = result == LogonResult::kLogonRefused;
            // finish returns true once per penalty, so the warning is logged once until the source
            // succeeds or its failures are forgotten.
            if (throttle_.finish(pending->source, pending->user, failed)) {
              log_.warning("throttling logons from " + pending->source + " after repeated failed passwords");
            }
            pending->done(LogonOutcome{result});
          },
      .drop =
          [this, pending] {
            throttle_.release(pending->source);
            pending->done(LogonOutcome{std::nullopt, kStopping});
          },
  };
  // A full queue or a stopped pool runs neither lambda, so the count taken by begin is given back
  // here.
  if (!pool_.submit(std::move(job))) {
    throttle_.release(pending->source);
    pending->done(LogonOutcome{std::nullopt, kBusy});
  }
}

}  // namespace osm::engine
