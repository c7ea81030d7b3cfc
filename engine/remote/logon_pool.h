// The few threads that run password checks. A check may take seconds (PAM
// stacks sleep after a wrong password), so it never runs on an RPC thread nor
// under a lock another caller needs: calls wait here, in a queue of bounded
// length, and a call that finds the queue full is refused at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace osm::engine {

class LogonPool {
 public:
  struct Job {
    std::function<void()> run;
    // Called instead of run when the pool stops before the job started.
    std::function<void()> drop;
  };

  LogonPool(std::size_t workers, std::size_t queueLimit);
  ~LogonPool();
  LogonPool(const LogonPool&) = delete;
  LogonPool& operator=(const LogonPool&) = delete;

  // False (and nothing of the job runs) when the queue is full or the pool stopped.
  bool submit(Job job);
  // Takes no more jobs, drops the queued ones and waits for the running ones.
  void stop();

 private:
  void work(const std::stop_token& stop);

  const std::size_t queueLimit_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Job> queue_;
  bool stopped_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace osm::engine
