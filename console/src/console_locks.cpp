/*
 * A one-shot wake-up built from a mutex, a flag and a condition variable: set raises the flag, and
 * a successful waitFor lowers it again, so each set releases at most one wait.
 */
#include "console_locks.h"

namespace osm::console {

void AutoResetEvent::set() {
  {
    const std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  // The notify happens after the lock is released, so a woken waiter does not block straight away
  // on the mutex.
  changed_.notify_all();
}

void AutoResetEvent::reset() {
  const std::lock_guard lock(mutex_);
  signalled_ = false;
}

bool AutoResetEvent::waitFor(std::chrono::milliseconds limit, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, stop, limit, [this] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

}  // namespace osm::console
