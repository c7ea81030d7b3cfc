// Failed password logons, counted per source address and per user name. After
// a few free failures each further one puts its source and its user name in
// a penalty time that doubles with every failure up to a cap, so a guessing
// client gets one try per penalty instead of thousands a second (a user name's
// penalty binds only sources that have failed themselves); a source may also
// have only a few password checks running at once. A successful logon
// clears its user name and source. Old records are forgotten after a while
// and the table is bounded, so many sources cannot make it grow without end.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace osm::engine {

class LogonThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    int freeFailures = 3;
    std::chrono::milliseconds firstPenalty{5000};
    std::chrono::milliseconds sourcePenaltyCap{std::chrono::minutes(10)};
    // Lower than a source's: a guesser on many addresses could otherwise keep
    // a real user out for long.
    std::chrono::milliseconds userPenaltyCap{std::chrono::seconds(30)};
    std::chrono::milliseconds forgetAfter{std::chrono::minutes(30)};
    int checksPerSource = 2;
    std::size_t maxRecords = 4096;
  };

  enum class Verdict {
    kGo,          // check the password (counted as in progress for its source)
    kPenalised,   // refused: the source, or the user name for a source that failed, is in a penalty time
    kSourceBusy,  // refused: the source has its most checks in progress
  };

  LogonThrottle() : LogonThrottle(Limits{}) {}
  explicit LogonThrottle(Limits limits) : limits_(limits) {}

  // Before a password check; kGo must be followed by exactly one finish().
  Verdict begin(std::string_view source, std::string_view user, Clock::time_point now = Clock::now());
  // After the check. True when this failure started a penalty for a source that
  // had none since its last success or its record was forgotten: the moment to log it.
  bool finish(std::string_view source, std::string_view user, bool failed, Clock::time_point now = Clock::now());
  // After a kGo that ended with no check made (the engine stopping, a full queue).
  void release(std::string_view source);

 private:
  struct Record {
    int failures = 0;
    int inProgress = 0;
    bool reported = false;
    Clock::time_point lastFailure{};
    Clock::time_point penaltyEnd{};
  };
  using Table = std::map<std::string, Record, std::less<>>;

  Record& recordOf(Table& table, std::string_view key, Clock::time_point now);
  void fail(Record& record, std::chrono::milliseconds cap, Clock::time_point now) const;
  bool penalised(const Table& table, std::string_view key, Clock::time_point now) const;

  Limits limits_;
  std::mutex mutex_;
  Table sources_;
  Table users_;
};

// The address part of a gRPC peer ("ipv4:10.0.0.1:5000" gives "10.0.0.1",
// "ipv6:[::1]:5000" gives "::1"); anything else stays whole.
std::string sourceOfPeer(std::string_view peer);

}  // namespace osm::engine
