// The board's watchdog timer, driven through the Super-I/O chip named by the
// configuration's "<WD>" line.
#pragma once

#include <memory>
#include <string_view>

namespace osm::hw {

class SmbDevice;

class BoardWatchdog {
 public:
  virtual ~BoardWatchdog() = default;
  // Prepares the watchdog and reports whether it is usable.
  virtual int Get() = 0;
  // Arms it with a count; bit 0 of flags selects minutes.
  virtual int Set(int count, int flags) = 0;
  // Disarms it.
  virtual int Put() = 0;
};

// "W83627HF" and "W83627HF_2" select the W83627HF watchdog, "PC87417" the PC87417
// one, "LINUX" the running machine's kernel watchdog device (ignoring case); any
// other name selects none.
std::unique_ptr<BoardWatchdog> selectWatchdog(std::string_view name, SmbDevice& device);

}  // namespace osm::hw
