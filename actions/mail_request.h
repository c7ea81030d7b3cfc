// One queued mail with private copies of its texts, and the checks made before it
// is queued: no line breaks where they would add SMTP commands or header lines,
// nothing longer than the wire allows (refused, never cut).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace osm::act {

enum class DeliveryMode : uint8_t { Domain = 0, Server = 1 };

struct MailRequest {
  std::optional<std::string> sender;
  std::string recipients;  // addresses separated by ';'
  std::optional<std::string> subject;
  std::optional<std::string> body;
  std::optional<std::string> userName, password;
  std::string server;
  uint8_t mode = 0;
  uint32_t attempts = 0;
};

bool isAcceptable(const MailRequest& request);
bool isAcceptableRecipientList(const std::string& recipients);
bool isAcceptableServerName(const std::string& server);

}  // namespace osm::act
