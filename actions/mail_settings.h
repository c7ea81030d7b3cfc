// Timing of the mail queue. The defaults are the product's; tests shorten them
// through OSM_MAIL_RETRY_INTERVAL_MS, OSM_MAIL_MAX_ATTEMPTS and OSM_MAIL_QUEUE_LIMIT.
#pragma once

#include <chrono>
#include <cstdint>

namespace osm::act {

struct MailSettings {
  std::chrono::milliseconds retryInterval{10000};  // one retry-thread cycle
  uint32_t maxAttempts = 11;                       // first attempt and up to ten retries
  std::chrono::milliseconds idlePoll{1000};        // the sender's look at an empty queue
  // Mails held at once (waiting to be sent or retried). A server that never
  // answers must not make the queue, and the engine, grow without end.
  uint32_t queueLimit = 1000;

  static MailSettings fromEnvironment();
};

}  // namespace osm::act
