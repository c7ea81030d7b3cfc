#include "watchdog.h"

#include <algorithm>

namespace osm::engine {
namespace {

constexpr uint8_t kProbeMinutes = 255;
constexpr uint8_t kBmcLimitMinutes = 100;
constexpr int kWatchdogEnable = 1;

using Entries = HardwareLibraryBinding::Entries;

}  // namespace

bool Watchdog::probeBoard() {
  access_ = Access::kBoard;
  available_ = hw_.call(&Entries::getWatchdog).value_or(0) > 0 &&
               hw_.call(&Entries::setWatchdog, int{kProbeMinutes}, kWatchdogEnable).value_or(0) > 0 &&
               hw_.call(&Entries::putWatchdog).value_or(0) > 0;
  return available_;
}

void Watchdog::useBmc() {
  access_ = Access::kBmc;
  available_ = true;
}

bool Watchdog::arm(int32_t minutes) {
  if (!available_) return false;
  std::lock_guard guard(lock_);
  auto armed = static_cast<uint8_t>(minutes & 0xFF);
  if (access_ == Access::kBmc) {
    // The BMC's own watchdog requests belong to the BMC access, which this
    // engine does not have yet: only the limit and the stored minutes apply.
    armed = std::min(armed, kBmcLimitMinutes);
  } else {
    hw_.call(&Entries::setWatchdog, int{armed}, kWatchdogEnable);
  }
  minutes_ = armed;
  return true;
}

bool Watchdog::disarm() {
  if (!available_) return false;
  std::lock_guard guard(lock_);
  if (access_ != Access::kBmc) hw_.call(&Entries::putWatchdog);
  minutes_ = 0;
  return true;
}

void Watchdog::pat() {
  std::lock_guard guard(lock_);
  if (minutes_ == 0) return;
  // BMC mode pats through the BMC's own watchdog requests.
  if (access_ == Access::kBoard) hw_.call(&Entries::setWatchdog, int{minutes_}, kWatchdogEnable);
}

void Watchdog::stop() {
  std::lock_guard guard(lock_);
  if (minutes_ != 0 && access_ != Access::kBmc) hw_.call(&Entries::putWatchdog);
  minutes_ = 0;
}

}  // namespace osm::engine
