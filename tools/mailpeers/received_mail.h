// A message as the SMTP peer received it: its envelope and its bytes exactly as
// they arrived (dot transparency undone). Spool file layout: "MAIL FROM:<a>" line,
// one "RCPT TO:<a>" line per accepted recipient, an optional "AUTH user" line, an
// empty line, then the message bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace osm::mailpeers {

struct ReceivedMail {
  std::string mailFrom;
  std::vector<std::string> rcptTo;
  std::optional<std::string> authUser;
  std::string data;
};

std::optional<ReceivedMail> decodeSpoolFile(const std::string& content);

}  // namespace osm::mailpeers
