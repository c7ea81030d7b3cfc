// Polls a condition until it holds or a time limit passes: how tests wait for
// another thread or process without fixed sleeps.
#pragma once

#include <chrono>
#include <thread>

namespace osm::testing {

template <typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(20),
               std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace osm::testing
