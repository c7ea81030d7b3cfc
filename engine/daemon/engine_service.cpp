/*
 * Runs the engine on a worker thread that the daemon can ask to stop and then wait on. mutex_ and
 * changed_ guard the two flags that pass between the threads: stopRequested_ and ended_.
 */
#include "engine_service.h"

#include <system_error>

namespace osm::engine {

// A running worker only ends after a stop request, so one is sent before the join.
EngineService::~EngineService() {
  if (worker_.joinable()) {
    requestStop();
    worker_.join();
  }
}

bool EngineService::start() {
  try {
    worker_ = std::thread(&EngineService::work, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void EngineService::requestStop() {
  std::lock_guard guard(mutex_);
  stopRequested_ = true;
  changed_.notify_all();
}

bool EngineService::waitForEnd(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // False means the timeout passed while the engine was still running.
  return changed_.wait_for(lock, timeout, [this] { return ended_; });
}

void EngineService::work() {
  engine_.startup();
  std::thread monitor;
  try {
    monitor = std::thread(&Engine::runMonitor, &engine_);
  } catch (const std::system_error&) {
    // The engine still answers and stops cleanly; it only does no monitoring.
  }
  if (afterStartup_) afterStartup_();
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopRequested_; });
  }
  // The stop hook runs before the monitor ends, so the servers stop while the engine is still
  // whole.
  if (beforeStop_) beforeStop_();
  engine_.stopMonitor();
  if (monitor.joinable()) monitor.join();
  engine_.shutdown();
  std::lock_guard guard(mutex_);
  ended_ = true;
  changed_.notify_all();
}

}  // namespace osm::engine
