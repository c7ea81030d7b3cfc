// Wall-clock seconds for alert times and the mail repeat interval. The monitor
// wait does not use it: it waits on the monotonic clock.
#pragma once

#include <cstdint>
#include <ctime>

namespace osm::engine {

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual int64_t nowSeconds() = 0;
};

class SystemWallClock final : public WallClock {
 public:
  int64_t nowSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
};

}  // namespace osm::engine
