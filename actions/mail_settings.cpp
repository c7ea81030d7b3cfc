/*
 * Reads the mail queue's tuning from the environment. Each of the three variables replaces its
 * default only when it holds a whole positive decimal number; any other value leaves the default
 * as it is.
 */
#include "mail_settings.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace osm::act {
namespace {

// An unset variable gives nullopt, and so does an empty value, a signed or partly numeric one such
// as "250ms", zero, or a number too large for 32 bits.
std::optional<uint32_t> positiveNumber(const char* variable) {
  const char* text = std::getenv(variable);
  if (!text) return std::nullopt;
  std::string_view s(text);
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value == 0) return std::nullopt;
  return value;
}

}  // namespace

MailSettings MailSettings::fromEnvironment() {
  MailSettings settings;
  if (auto ms = positiveNumber("OSM_MAIL_RETRY_INTERVAL_MS")) settings.retryInterval = std::chrono::milliseconds(*ms);
  if (auto n = positiveNumber("OSM_MAIL_MAX_ATTEMPTS")) settings.maxAttempts = *n;
  if (auto n = positiveNumber("OSM_MAIL_QUEUE_LIMIT")) settings.queueLimit = *n;
  return settings;
}

}  // namespace osm::act
