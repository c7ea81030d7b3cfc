/*
 * Runs the mail queue and the one-off sends. Two threads started at construction share the send
 * and retry queues. The sender takes a request, attempts it and moves a failed one to the retry
 * queue. Once per retry interval the retrier moves one request back, until its attempts reach the
 * limit. MailSend2 and the MailInit…MailSend sequence skip the queues and make one attempt on a
 * thread of their own; the latter uses a message built under a mutex.
 */
#include "mail_service.h"

#include <cstdio>

#include "delivery_addresses.h"
#include "interruptible_sleep.h"
#include "mail_attempt.h"
#include "mail_limits.h"
#include "smtp_client.h"

namespace osm::act {
namespace {

// A single attempt, without credentials, at the domain's best exchanger, or at the domain itself
// when it has no MX records.
bool attemptOnce(MailMessage& message, const std::string& domain, std::stop_token stop) {
  return deliverToServer(message, bestMailExchanger(domain), std::nullopt, std::nullopt, stop);
}

}  // namespace

// Starts from the default sender and subject. The result of addBodyLine is not checked: accepted
// requests already fit kMaxBodyLine.
MailMessage messageFor(const MailRequest& request) {
  MailMessage message = MailMessage::withDefaults();
  message.setRecipients(request.recipients);
  if (request.body) message.addBodyLine(*request.body);
  // A queued mail that sets a sender gets an empty display name.
  if (request.sender) message.setSender(*request.sender, std::nullopt);
  if (request.subject) message.setSubject(*request.subject);
  return message;
}

// The thread bodies call back into this object and begin running while the constructor is still
// completing.
MailService::MailService(MailSettings settings)
    : settings_(settings),
      sender_([this](std::stop_token stop) { senderLoop(stop); }),
      retrier_([this](std::stop_token stop) { retryLoop(stop); }) {}

MailService::~MailService() {
  // Both threads are only asked to stop here; their loops see it through the stop token, which
  // also ends their waits early.
  sender_.request_stop();
  retrier_.request_stop();
}

bool MailService::enqueue(MailRequest request) {
  if (!isAcceptable(request)) return false;
  // Taken before the refusal lock: no two of the library's locks are held at once.
  const size_t held = sendQueue_.size() + retryQueue_.size();
  {
    std::lock_guard guard(roomMutex_);
    // Example: with a limit of 100 and 100 mails held, the mail is refused and counted. Only the
    // first refusal of a run prints a notice.
    if (held >= settings_.queueLimit) {
      ++refusedForRoom_;
      if (!refusing_) {
        refusing_ = true;
        std::fprintf(stderr, "kvact: the mail queue holds %zu mails: refusing new mails until it drains\n", held);
      }
      return false;
    }
    // The first accepted mail after a run of refusals reports how many were refused since the last
    // report, e.g. a total of 30 with 12 at the last report gives 18.
    if (refusing_) {
      refusing_ = false;
      const uint64_t total = refusedForRoom_;
      std::fprintf(stderr, "kvact: the mail queue takes mails again; %llu refused meanwhile, %llu in all\n",
                   static_cast<unsigned long long>(total - refusedWhenReported_), static_cast<unsigned long long>(total));
      refusedWhenReported_ = total;
    }
  }
  // The attempt count starts over, whatever the caller put there.
  request.attempts = 0;
  sendQueue_.push(std::make_unique<MailRequest>(std::move(request)));
  return true;
}

bool MailService::attempt(const MailRequest& request, std::stop_token stop) {
  try {
    return attemptUnguarded(request, stop);
  } catch (...) {
    // A message that cannot be built (storage exhausted) is dropped without an attempt.
    return true;
  }
}

bool MailService::attemptUnguarded(const MailRequest& request, std::stop_token stop) {
  MailMessage message = messageFor(request);
  switch (request.mode) {
    case static_cast<uint8_t>(DeliveryMode::Domain): return deliverToDomain(message, request.server, stop);
    case static_cast<uint8_t>(DeliveryMode::Server):
      return deliverToServer(message, request.server, request.userName, request.password, stop);
    // Unknown mode values count as delivered, so such mails are dropped and never retried.
    default: return true;  // nothing to do counts as delivered
  }
}

void MailService::senderLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    // Returns empty after idlePoll with nothing queued, so the loop can recheck the stop request.
    auto request = sendQueue_.popWaiting(stop, settings_.idlePoll);
    if (!request) continue;
    // A failure seen after a stop was requested is neither counted nor kept for a retry.
    if (attempt(*request, stop) || stop.stop_requested()) continue;
    failedAttempts_.fetch_add(1, std::memory_order_relaxed);
    try {
      retryQueue_.push(std::move(request));
    } catch (...) {
      // No room to keep it for a retry: the mail is given up.
    }
  }
}

void MailService::retryLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    if (auto request = retryQueue_.tryPop()) {
      // Example with maxAttempts 3: a request goes back with 1 attempt, then with 2. At 2, 2+1 is
      // not below 3, so it is dropped, after three tries in all.
      if (request->attempts + 1 < settings_.maxAttempts) {
        ++request->attempts;
        try {
          sendQueue_.push(std::move(request));
        } catch (...) {
          // No room to queue it again: the mail is given up.
        }
      }
    }
    // One request moves per interval, and the full interval passes even when the retry queue was
    // empty.
    sleepUnlessStopped(stop, settings_.retryInterval);
  }
}

bool MailService::sendOnce(std::string recipients, std::optional<std::string> body, std::string domain) {
  MailRequest request;
  request.recipients = std::move(recipients);
  request.body = std::move(body);
  request.server = std::move(domain);
  // Checked before any thread starts; a refused request returns false.
  if (!isAcceptable(request)) return false;
  // True only means the thread was started, not that the mail went out.
  return oneOffSenders_.start([request = std::move(request)](std::stop_token stop) {
    MailMessage message = MailMessage::withDefaults();
    message.setRecipients(request.recipients);
    if (request.body) message.addBodyLine(*request.body);
    attemptOnce(message, request.server, stop);
  });
}

void MailService::initMessage() {
  auto message = std::make_unique<MailMessage>(MailMessage::withDefaults());
  std::lock_guard lock(currentMutex_);
  current_ = std::move(message);
}

void MailService::setReceiver(std::string_view recipients) {
  std::string list(recipients);
  if (!isAcceptableRecipientList(list)) return;
  std::lock_guard lock(currentMutex_);
  if (current_) current_->setRecipients(list);
}

void MailService::addLine(std::string_view line) {
  std::lock_guard lock(currentMutex_);
  if (current_) current_->addBodyLine(line);
}

bool MailService::sendCurrent(std::string domain) {
  if (!isAcceptableServerName(domain)) return false;
  std::unique_ptr<MailMessage> message;
  {
    std::lock_guard lock(currentMutex_);
    // The message is taken out under the lock. Later MailSetReceiver and MailTextAddLine calls do
    // nothing until MailInit makes a new one. With no current message the thread still starts but
    // sends nothing.
    message = std::move(current_);
  }
  return oneOffSenders_.start([message = std::shared_ptr<MailMessage>(std::move(message)),
                               domain = std::move(domain)](std::stop_token stop) {
    if (message) attemptOnce(*message, domain, stop);
  });
}

// Drops the message being built without sending it.
void MailService::releaseMessage() {
  std::lock_guard lock(currentMutex_);
  current_.reset();
}

}  // namespace osm::act
