// Runs an Engine the way the service manager expects: a worker thread that
// starts the engine, runs its monitor thread until a stop is requested, then
// ends the monitor and shuts the engine down.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "engine.h"

namespace osm::engine {

class EngineService {
 public:
  explicit EngineService(Engine& engine) : engine_(engine) {}
  ~EngineService();
  EngineService(const EngineService&) = delete;
  EngineService& operator=(const EngineService&) = delete;

  // Creates the worker thread; false when it cannot be created.
  bool start();
  // Work run on the worker thread around the monitor's life: the RPC server
  // starts once start-up is done and stops before the monitor does. Set
  // before start().
  void setHooks(std::function<void()> afterStartup, std::function<void()> beforeStop) {
    afterStartup_ = std::move(afterStartup);
    beforeStop_ = std::move(beforeStop);
  }
  void requestStop();
  // True once the worker has shut the engine down.
  bool waitForEnd(std::chrono::milliseconds timeout);

 private:
  void work();

  Engine& engine_;
  std::function<void()> afterStartup_;
  std::function<void()> beforeStop_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopRequested_ = false;
  bool ended_ = false;
};

}  // namespace osm::engine
