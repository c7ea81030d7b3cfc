/*
 * Holds one plain-text alert mail. Setters store the sender, subject, recipients and body lines.
 * prepareHeaders then stamps the Date line and builds From and To from the stored values, so it
 * must run after the setters and before sending. Long body lines and long From or Subject lines
 * are refused, while To names only as many recipients as fit.
 */
#include "mail_message.h"

#include <array>
#include <cstdio>

#include "local_host.h"
#include "mail_limits.h"

namespace osm::act {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr size_t kHostNameBytes = 256;

// No space before the bracket, e.g. "Orlan System Monitor<orlan-monitor@localhost>"; an empty name
// gives "<address>".
std::string namedAddress(const std::string& name, const std::string& address) {
  return name + "<" + address + ">";
}

}  // namespace

std::string formatDateLine(std::time_t now) {
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char line[64];
  std::snprintf(line, sizeof line, "Date: %02d %s %04d %02d:%02d:%02d GMT\r\n", utc.tm_mday,
                kMonths[static_cast<size_t>(utc.tm_mon) % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return line;
}

std::string defaultSubject() {
  std::string host = localHostName(kHostNameBytes);
  if (auto address = firstIpv4Address(host)) return "Alert from OSM on " + host + "(" + *address + ")";
  return "Alert from OSM on " + host;
}

MailMessage MailMessage::withDefaults() {
  MailMessage message;
  message.setSubject(defaultSubject());
  return message;
}

void MailMessage::setSender(std::optional<std::string_view> address, std::optional<std::string_view> displayName) {
  if (!address) return;
  senderAddress_ = std::string(*address);
  // A sender given without a display name clears the previous name.
  senderName_ = displayName ? std::string(*displayName) : std::string();
}

void MailMessage::setSubject(std::optional<std::string_view> subject) {
  if (!subject) return;
  subjectLine_ = "Subject: " + std::string(*subject) + "\r\n";
}

bool MailMessage::addBodyLine(std::string_view line) {
  // A line of exactly kMaxBodyLine (1021) bytes is still accepted.
  if (line.size() > kMaxBodyLine) return false;
  body_.append(line);
  body_ += "\r\n";
  return true;
}

void MailMessage::setRecipients(std::string_view list) {
  recipients_.clear();
  while (!list.empty()) {
    size_t cut = list.find(';');
    // Each piece between separators becomes a recipient, so "a;;b" gives three, the middle one
    // with an empty address.
    recipients_.push_back({std::string(list.substr(0, cut)), {}});
    if (cut == std::string_view::npos) break;
    list.remove_prefix(cut + 1);
  }
}

bool MailMessage::prepareHeaders(std::time_t now) {
  if (recipients_.empty()) return false;
  dateLine_ = formatDateLine(now);
  fromLine_ = "From: " + namedAddress(senderName_, senderAddress_) + "\r\n";
  // The subject is only checked here; an unset subject is an empty line and passes.
  if (fromLine_.size() > kMaxHeaderLine || subjectLine_.size() > kMaxHeaderLine) return false;
  // Recipients that no longer fit the line still get the mail; they are only not named.
  std::string to = "To: ";
  bool first = true;
  for (const Recipient& r : recipients_) {
    std::string entry = (first ? "" : ";") + namedAddress(r.displayName, r.address);
    // The 2 leaves room for CR LF. The first entry that does not fit ends the list. Example: "To:
    // " (4 bytes) with a 252-byte entry needs 258, which is over 255, so the line is just "To:
    // \r\n".
    if (to.size() >= kToLineSoftLimit || to.size() + entry.size() + 2 > kMaxHeaderLine) break;
    to += entry;
    first = false;
  }
  toLine_ = to + "\r\n";
  return true;
}

}  // namespace osm::act
