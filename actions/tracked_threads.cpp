/*
 * Keeps a list of jthreads, each paired with a shared done flag that its thread sets as its last
 * step. start and running first drop finished entries under the mutex. The destructor takes the
 * whole list out before asking every thread to stop.
 */
#include "tracked_threads.h"

#include <system_error>

namespace osm::act {

TrackedThreads::~TrackedThreads() {
  std::list<Worker> all;
  {
    std::lock_guard lock(mutex_);
    // The list is swapped out under the lock and the threads are stopped outside it, so a worker
    // that needs the mutex cannot block the joins that happen as all is destroyed.
    all.swap(workers_);
  }
  for (Worker& w : all) w.thread.request_stop();
  // jthread joins as the list goes.
}

void TrackedThreads::reapFinishedLocked() {
  workers_.remove_if([](const Worker& w) { return w.done->load(); });
}

bool TrackedThreads::start(std::function<void(std::stop_token)> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  reapFinishedLocked();
  try {
    workers_.push_back({done, std::jthread([done, work = std::move(work)](std::stop_token stop) {
                          try {
                            work(stop);
                          } catch (...) {
                            // Nobody waits for these threads: a failure ends only this one.
                          }
                          done->store(true);
                        })});
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

size_t TrackedThreads::running() {
  std::lock_guard lock(mutex_);
  reapFinishedLocked();
  return workers_.size();
}

}  // namespace osm::act
