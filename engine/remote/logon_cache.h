// Successful logons, remembered briefly so that a console polling many times
// a second does not pay a password hash and account look-ups per call. Only a
// keyed hash of the user and the secret is kept (the key is random per
// process and never leaves it); failures are never remembered. A change of
// password or group membership takes effect within the lifetime.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace osm::engine {

class LogonCache {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLifetime{60};
  static constexpr std::size_t kMaxEntries = 1024;

  LogonCache();

  bool holds(std::string_view user, std::string_view password, Clock::time_point now = Clock::now());
  void remember(std::string_view user, std::string_view password, Clock::time_point now = Clock::now());

 private:
  using Digest = std::array<uint8_t, 32>;
  Digest digest(std::string_view user, std::string_view password) const;

  std::array<uint8_t, 32> key_{};
  std::mutex mutex_;
  std::map<std::string, std::pair<Digest, Clock::time_point>> entries_;  // by user name
};

}  // namespace osm::engine
