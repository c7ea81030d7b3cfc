/*
 * Counts calls per interval on a jthread; after an interval with at least burstCalls calls, the
 * first later interval with at most quietCalls calls returns the heap's free pages once.
 */
#include "memory_return.h"

#include <malloc.h>

namespace osm::engine {

MemoryReturn::MemoryReturn(Limits limits)
    : limits_(limits), thread_([this](const std::stop_token& stop) { watch(stop); }) {}

MemoryReturn::~MemoryReturn() {
  thread_.request_stop();
  wake_.notify_all();
}

void MemoryReturn::look() {
  const uint64_t calls = calls_.exchange(0, std::memory_order_relaxed);
  if (calls >= limits_.burstCalls) {
    burst_ = true;
  } else if (burst_ && calls <= limits_.quietCalls) {
    burst_ = false;
    ::malloc_trim(0);
    ++trims_;
  }
}

void MemoryReturn::watch(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  // The predicate is always false, so each wait ends either by timeout or by a stop request, and
  // the next line tells the two apart.
  while (!wake_.wait_for(lock, stop, limits_.interval, [] { return false; })) {
    if (stop.stop_requested()) return;
    look();
  }
}

}  // namespace osm::engine
