// The two watchdog routine slots filled by choosing a chip type. Each call opens a
// fresh device from $OSM_SMB_DEVICE and closes it on every path.
#pragma once

#include <atomic>
#include <string_view>

namespace osm::act {

class WatchdogSelection {
 public:
  // True for "w83627hf" and "w83627hf_2" (any case); anything else keeps the slots.
  bool select(std::string_view chipType);
  // 0 before a chip type is selected or when any access fails.
  int arm(int count, int flags);
  int disarm();

 private:
  using Arm = int (*)(int count, int flags);
  using Disarm = int (*)();
  std::atomic<Arm> arm_{nullptr};
  std::atomic<Disarm> disarm_{nullptr};
};

}  // namespace osm::act
