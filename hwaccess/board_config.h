// The board: its model, its hardware-monitor chips in file order, the chip the
// next reading addresses, and its watchdog.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board_watchdog.h"
#include "hw_monitor.h"

namespace osm::hw {

// Makes a chip driver from its type keyword; nothing for an unknown keyword.
using ChipFactory = std::function<std::unique_ptr<HwMonitor>(std::string_view keyword)>;
// Picks the watchdog operations by chip name; nothing for an unknown name.
using WatchdogSelector = std::function<std::unique_ptr<BoardWatchdog>(std::string_view name)>;

// The factory and selector of the chip drivers, bound to the library's device.
struct ChipSource {
  ChipFactory createChip;
  WatchdogSelector selectWatchdog;
};

class BoardConfig {
 public:
  static constexpr size_t kMaxChips = 8;

  std::string model;
  std::string southBridge;

  // False (and the chip dropped) when all slots are taken.
  bool appendChip(std::unique_ptr<HwMonitor> chip);
  size_t chipCount() const { return chips_.size(); }
  const std::vector<std::unique_ptr<HwMonitor>>& chips() const { return chips_; }
  HwMonitor* lastChip() { return chips_.empty() ? nullptr : chips_.back().get(); }

  // Clears the current chip, then makes current the first chip with this ID
  // (ignoring case). False when none has it.
  bool selectChip(std::string_view id);
  HwMonitor* current() const { return current_; }
  void clearCurrent() { current_ = nullptr; }

  // Selects the watchdog named (by the "<WD>" line or the record); an unknown name
  // selects none and is not kept.
  void selectWatchdog(std::string_view name, const WatchdogSelector& selector);
  BoardWatchdog* watchdog() const { return watchdog_.get(); }
  const std::string& watchdogChip() const { return watchdogChip_; }

 private:
  std::vector<std::unique_ptr<HwMonitor>> chips_;
  HwMonitor* current_ = nullptr;
  std::unique_ptr<BoardWatchdog> watchdog_;
  std::string watchdogChip_;
};

}  // namespace osm::hw
