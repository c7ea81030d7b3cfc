/*
 * Runs queued jobs on a fixed set of jthreads. submit appends under the mutex and wakes one
 * worker. stop refuses new jobs, calls drop for those still queued, then asks the workers to stop
 * and joins them.
 */
#include "logon_pool.h"

namespace osm::engine {

LogonPool::LogonPool(std::size_t workers, std::size_t queueLimit) : queueLimit_(queueLimit) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.emplace_back([this](const std::stop_token& stop) { work(stop); });
  }
}

LogonPool::~LogonPool() { stop(); }

bool LogonPool::submit(Job job) {
  {
    std::lock_guard guard(mutex_);
    if (stopped_ || queue_.size() >= queueLimit_) return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void LogonPool::stop() {
  std::deque<Job> dropped;
  {
    std::lock_guard guard(mutex_);
    stopped_ = true;
    dropped.swap(queue_);
  }
  // Drops run outside the mutex, and before the workers are joined.
  for (Job& job : dropped) {
    if (job.drop) job.drop();
  }
  for (std::jthread& worker : workers_) worker.request_stop();
  wake_.notify_all();
  workers_.clear();  // joins
}

void LogonPool::work(const std::stop_token& stop) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The wait returns false only once stop is requested and the queue is empty. A worker keeps
      // taking queued jobs until then.
      if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // The job runs without the mutex, so other workers and submit are not held up.
    job.run();
  }
}

}  // namespace osm::engine
