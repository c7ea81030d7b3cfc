/*
 * Counts failed password checks per source address and per user name. Failures beyond a free
 * allowance become a penalty that doubles up to a cap, and the number of concurrent checks per
 * source is limited. Each begin that returns kGo adds an in-progress count that one finish or
 * release must take back. One mutex guards both tables.
 */
#include "logon_throttle.h"

#include <algorithm>

namespace osm::engine {

std::string sourceOfPeer(std::string_view peer) {
  for (std::string_view scheme : {"ipv4:", "ipv6:"}) {
    if (!peer.starts_with(scheme)) continue;
    std::string_view address = peer.substr(scheme.size());
    if (address.starts_with('[')) {
      const auto close = address.find(']');
      if (close != std::string_view::npos) return std::string(address.substr(1, close - 1));
    }
    // Cuts the port after the last colon. With no colon, rfind gives npos and the whole address
    // stays.
    return std::string(address.substr(0, address.rfind(':')));
  }
  return std::string(peer);
}

LogonThrottle::Record& LogonThrottle::recordOf(Table& table, std::string_view key, Clock::time_point now) {
  const auto found = table.find(key);
  if (found != table.end()) {
    Record& record = found->second;
    // Failures older than forgetAfter are forgotten: the count starts at zero again and the
    // warning may be given again.
    if (record.failures > 0 && now - record.lastFailure >= limits_.forgetAfter) {
      record.failures = 0;
      record.reported = false;
    }
    return record;
  }
  // The first sweep removes idle records with no failures or only forgotten ones.
  if (table.size() >= limits_.maxRecords) {
    std::erase_if(table, [&](const auto& entry) {
      const Record& r = entry.second;
      return r.inProgress == 0 && (r.failures == 0 || now - r.lastFailure >= limits_.forgetAfter);
    });
  }
  if (table.size() >= limits_.maxRecords) {
    // Still full of live records: the one that failed longest ago goes.
    auto oldest = table.end();
    for (auto it = table.begin(); it != table.end(); ++it) {
      // Records with checks in progress are never evicted, so their counts stay matched. If every
      // record is busy, the table grows past maxRecords.
      if (it->second.inProgress == 0 && (oldest == table.end() || it->second.lastFailure < oldest->second.lastFailure)) {
        oldest = it;
      }
    }
    if (oldest != table.end()) table.erase(oldest);
  }
  return table.emplace(std::string(key), Record{}).first->second;
}

bool LogonThrottle::penalised(const Table& table, std::string_view key, Clock::time_point now) const {
  const auto found = table.find(key);
  // A record penalises only while now is before its penaltyEnd.
  return found != table.end() && now < found->second.penaltyEnd;
}

void LogonThrottle::fail(Record& record, std::chrono::milliseconds cap, Clock::time_point now) const {
  ++record.failures;
  record.lastFailure = now;
  // For example, with freeFailures 3 and firstPenalty 1s, the fourth failure gives 1s, the fifth
  // 2s and the sixth 4s, each clamped to the cap.
  const int over = record.failures - limits_.freeFailures;
  if (over <= 0) return;
  auto penalty = limits_.firstPenalty;
  // Doubling stops once the cap is reached, so a large failure count cannot overflow the duration.
  for (int i = 1; i < over && penalty < cap; ++i) penalty *= 2;
  record.penaltyEnd = now + std::min(penalty, cap);
}

LogonThrottle::Verdict LogonThrottle::begin(std::string_view source, std::string_view user, Clock::time_point now) {
  std::lock_guard guard(mutex_);
  // A penalised source is refused before any record is created or refreshed.
  if (penalised(sources_, source, now)) return Verdict::kPenalised;
  Record& record = recordOf(sources_, source, now);
  // A user name's penalty binds only sources that failed themselves: guessers
  // spread over many addresses get one try each, and a user logging on from a
  // clean address is never locked out by someone else's guesses.
  if (record.failures > 0 && penalised(users_, user, now)) return Verdict::kPenalised;
  // A busy source is refused without any failure being charged.
  if (record.inProgress >= limits_.checksPerSource) return Verdict::kSourceBusy;
  ++record.inProgress;
  return Verdict::kGo;
}

bool LogonThrottle::finish(std::string_view source, std::string_view user, bool failed, Clock::time_point now) {
  std::lock_guard guard(mutex_);
  Record& record = recordOf(sources_, source, now);
  // Keeps the count from going below zero on a finish without a matching begin.
  if (record.inProgress > 0) --record.inProgress;
  if (!failed) {
    // Any non-failed result clears the source's failures and penalty, and removes the user name's
    // record entirely.
    record.failures = 0;
    record.reported = false;
    record.penaltyEnd = {};
    users_.erase(std::string(user));
    return false;
  }
  // A failure charges both the source and the user name, each up to its own cap.
  fail(record, limits_.sourcePenaltyCap, now);
  fail(recordOf(users_, user, now), limits_.userPenaltyCap, now);
  // True only for the first failure that leaves the source penalised. reported stays set until a
  // success or until the failures are forgotten.
  if (now < record.penaltyEnd && !record.reported) {
    record.reported = true;
    return true;
  }
  return false;
}

// Gives back begin's count without a result: no failure is charged and no record is created.
void LogonThrottle::release(std::string_view source) {
  std::lock_guard guard(mutex_);
  const auto found = sources_.find(source);
  if (found != sources_.end() && found->second.inProgress > 0) --found->second.inProgress;
}


}  // namespace osm::engine
