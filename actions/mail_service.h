// The library's mail machinery: the send queue and its sender thread, the retry
// queue and its retry thread, one-off senders, and the current message of the
// simple calls. Destroying it stops and joins every thread it started; mails
// still queued are dropped.
//
// Locks (never two held at once, none during a delivery): the send queue's
// ("KivoMailQueueMutex"), the retry queue's ("KivoMailSleepQueueMutex"), the
// one-off senders' list ("KivoActThreadMutex"), the current message's, and the
// count of mails refused for want of room.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "mail_message.h"
#include "mail_request.h"
#include "mail_settings.h"
#include "request_queue.h"
#include "tracked_threads.h"

namespace osm::act {

class MailService {
 public:
  explicit MailService(MailSettings settings = {});
  ~MailService();
  MailService(const MailService&) = delete;
  MailService& operator=(const MailService&) = delete;

  // Queues a copy of the request (attempt count 0); false when it is refused
  // (not acceptable, or the queue holds its most mails).
  bool enqueue(MailRequest request);
  // One attempt on a thread of its own to the best exchanger of the domain; no retry.
  bool sendOnce(std::string recipients, std::optional<std::string> body, std::string domain);

  void initMessage();
  void setReceiver(std::string_view recipients);
  void addLine(std::string_view line);
  // Hands the current message to a thread that sends it once and releases it.
  bool sendCurrent(std::string domain);
  void releaseMessage();

  size_t queuedForSending() const { return sendQueue_.size(); }
  size_t waitingForRetry() const { return retryQueue_.size(); }
  // Mails refused because the queue was full, since the library was loaded.
  uint64_t refusedForRoom() const { return refusedForRoom_; }
  // Queued attempts that did not deliver (each retry counts again).
  uint64_t failedAttempts() const { return failedAttempts_.load(std::memory_order_relaxed); }

 private:
  void senderLoop(std::stop_token stop);
  void retryLoop(std::stop_token stop);
  // True when the request is done with: delivered, or not deliverable at all.
  bool attempt(const MailRequest& request, std::stop_token stop);
  bool attemptUnguarded(const MailRequest& request, std::stop_token stop);

  MailSettings settings_;
  RequestQueue sendQueue_;
  RequestQueue retryQueue_;
  // Refusals for want of room: counted, and reported on standard error when
  // they start and when the queue takes mails again (not once per mail).
  std::mutex roomMutex_;
  std::atomic<uint64_t> refusedForRoom_{0};
  uint64_t refusedWhenReported_ = 0;
  bool refusing_ = false;
  std::mutex currentMutex_;
  std::unique_ptr<MailMessage> current_;
  std::atomic<uint64_t> failedAttempts_{0};
  TrackedThreads oneOffSenders_;
  // Last, so that they stop before the queues they use go away.
  std::jthread sender_;
  std::jthread retrier_;
};

// Builds the message a queued request describes.
MailMessage messageFor(const MailRequest& request);

}  // namespace osm::act
