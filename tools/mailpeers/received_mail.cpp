/*
 * Parses a spool file line by line. The header is a MAIL FROM line, then RCPT TO and AUTH lines in
 * any order, ended by the first empty line. Everything after that empty line is the message, kept
 * byte for byte. Any other header line, a missing MAIL FROM first line, or a header without a
 * terminating empty line gives nullopt.
 */
#include "received_mail.h"

#include <string_view>

namespace osm::mailpeers {
namespace {

std::optional<std::string> bracketed(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix) || !line.ends_with('>')) return std::nullopt;
  line.remove_prefix(prefix.size());
  line.remove_suffix(1);
  return std::string(line);
}

}  // namespace

std::optional<ReceivedMail> decodeSpoolFile(const std::string& content) {
  ReceivedMail mail;
  size_t pos = 0;
  bool first = true;
  for (;;) {
    size_t end = content.find('\n', pos);
    // Content that ends before the empty line (a half-written file, for example) is rejected
    // rather than parsed partly.
    if (end == std::string::npos) return std::nullopt;
    std::string_view line(content.data() + pos, end - pos);
    pos = end + 1;
    if (line.empty()) break;
    if (first) {
      auto from = bracketed(line, "MAIL FROM:<");
      if (!from) return std::nullopt;
      mail.mailFrom = *from;
      first = false;
    } else if (auto to = bracketed(line, "RCPT TO:<")) {
      mail.rcptTo.push_back(*to);
    } else if (line.starts_with("AUTH ")) {
      // If several AUTH lines appear, the last one wins.
      mail.authUser = std::string(line.substr(5));
    } else {
      return std::nullopt;
    }
  }
  // pos already points past the empty line, so data starts with the first message byte.
  mail.data = content.substr(pos);
  return mail;
}

}  // namespace osm::mailpeers
