// The settling waits some chips need after a register change. Drivers take the
// wait as a function so tests can observe it instead of sleeping.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace osm::hw {

using Pause = std::function<void(std::chrono::milliseconds)>;

inline void sleepPause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace osm::hw
