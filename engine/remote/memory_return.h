// Gives memory back to the system after a burst of calls. A burst of a
// thousand callers leaves glibc's heaps holding several times the engine's
// idle size, and they are not returned by themselves: once the calls have
// died down, malloc_trim hands the free pages back.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace osm::engine {

class MemoryReturn {
 public:
  struct Limits {
    std::chrono::milliseconds interval{5000};
    uint64_t burstCalls = 2000;  // calls in one interval that make a burst
    uint64_t quietCalls = 200;   // at most this many: the burst is over
  };

  MemoryReturn() : MemoryReturn(Limits{}) {}
  explicit MemoryReturn(Limits limits);
  ~MemoryReturn();
  MemoryReturn(const MemoryReturn&) = delete;
  MemoryReturn& operator=(const MemoryReturn&) = delete;

  void callArrived() { calls_.fetch_add(1, std::memory_order_relaxed); }
  uint64_t trims() const { return trims_; }

  // One look at the last interval's calls (the thread calls it; tests too).
  void look();

 private:
  void watch(const std::stop_token& stop);

  Limits limits_;
  std::atomic<uint64_t> calls_{0};
  std::atomic<uint64_t> trims_{0};
  bool burst_ = false;  // look() only
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace osm::engine
