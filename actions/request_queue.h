// A first-in first-out queue of mail requests guarded by its own lock. The lock is
// held only while a request is appended or taken, never during a delivery.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>

#include "mail_request.h"

namespace osm::act {

class RequestQueue {
 public:
  void push(std::unique_ptr<MailRequest> request) {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(request));
    }
    arrived_.notify_one();
  }

  std::unique_ptr<MailRequest> tryPop() {
    std::lock_guard lock(mutex_);
    return popLocked();
  }

  // Waits up to `timeout` for a request; nullptr on time-out or stop.
  std::unique_ptr<MailRequest> popWaiting(std::stop_token stop, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, stop, timeout, [&] { return !requests_.empty(); });
    return popLocked();
  }

  size_t size() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }

 private:
  std::unique_ptr<MailRequest> popLocked() {
    if (requests_.empty()) return nullptr;
    auto request = std::move(requests_.front());
    requests_.pop_front();
    return request;
  }

  mutable std::mutex mutex_;
  std::condition_variable_any arrived_;
  std::deque<std::unique_ptr<MailRequest>> requests_;
};

}  // namespace osm::act
