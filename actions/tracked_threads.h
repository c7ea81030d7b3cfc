// Short-lived threads the library starts for a caller (one-off mail senders, beeps).
// Nobody waits for them while they run, but they are stopped and joined before the
// library goes away, so none is left running in unmapped code.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace osm::act {

class TrackedThreads {
 public:
  TrackedThreads() = default;
  TrackedThreads(const TrackedThreads&) = delete;
  TrackedThreads& operator=(const TrackedThreads&) = delete;
  ~TrackedThreads();

  // False when the thread cannot be created.
  bool start(std::function<void(std::stop_token)> work);
  size_t running();

 private:
  struct Worker {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  void reapFinishedLocked();

  std::mutex mutex_;  // guards workers_ (the running-sender list)
  std::list<Worker> workers_;
};

}  // namespace osm::act
