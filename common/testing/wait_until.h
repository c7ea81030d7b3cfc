// Polls a condition until it holds or a time limit passes: how tests wait for
// another thread or process without fixed sleeps. The condition reads an event
// source (a log, a request count, a file, a process's exit); the limit only ends
// a broken run, so it is generous for a loaded machine and a sanitizer build.
#pragma once

#include <chrono>
#include <thread>

namespace osm::testing {

template <typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(60),
               std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace osm::testing
