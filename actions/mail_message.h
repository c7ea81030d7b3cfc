// One mail as composed for a delivery: envelope sender and recipients, the four
// header lines and a plain text body. No MIME.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osm::act {

inline constexpr std::string_view kDefaultSenderAddress = "orlan-monitor@localhost";
inline constexpr std::string_view kDefaultSenderName = "Orlan System Monitor";

struct Recipient {
  std::string address;
  std::string displayName;
};

class MailMessage {
 public:
  // Default sender and the default subject naming this host.
  static MailMessage withDefaults();

  // A missing address leaves the sender as it is; a given one replaces address and name.
  void setSender(std::optional<std::string_view> address, std::optional<std::string_view> displayName);
  void setSubject(std::optional<std::string_view> subject);
  // False (and nothing added) for a line longer than kMaxBodyLine.
  bool addBodyLine(std::string_view line);
  // Cuts the list at every ';'; a trailing separator adds nothing.
  void setRecipients(std::string_view list);

  // Makes the Date, From and To lines; false without recipients or when the From
  // line would not fit a header line.
  bool prepareHeaders(std::time_t now);

  const std::vector<Recipient>& recipients() const { return recipients_; }
  const std::string& senderAddress() const { return senderAddress_; }
  const std::string& senderName() const { return senderName_; }
  const std::string& subjectLine() const { return subjectLine_; }
  const std::string& body() const { return body_; }
  const std::string& dateLine() const { return dateLine_; }
  const std::string& fromLine() const { return fromLine_; }
  const std::string& toLine() const { return toLine_; }

 private:
  std::vector<Recipient> recipients_;
  std::string senderName_{kDefaultSenderName};
  std::string senderAddress_{kDefaultSenderAddress};
  std::string subjectLine_;
  std::string body_;
  std::string dateLine_, fromLine_, toLine_;
};

// "Date: 05 Mar 2026 07:08:09 GMT\r\n" for the UTC time `now`.
std::string formatDateLine(std::time_t now);
std::string defaultSubject();

}  // namespace osm::act
