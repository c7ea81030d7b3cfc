/*
 * Checks a mail's texts against the wire limits before it is accepted: each recipient address, the
 * server name, and each optional text against its own limit. Line breaks are refused wherever they
 * would start a new command or header line.
 */
#include "mail_request.h"

#include <string_view>

#include "mail_limits.h"

namespace osm::act {
namespace {

// "From: <address>\r\n" and "Subject: text\r\n" must fit a header line.
constexpr size_t kMaxSenderAddress = kMaxHeaderLine - std::string_view("From: <>\r\n").size();
// 255 minus the 11 bytes of "Subject: \r\n" leaves 244.
constexpr size_t kMaxSubject = kMaxHeaderLine - std::string_view("Subject: \r\n").size();

// An absent text always passes.
bool fitsOptional(const std::optional<std::string>& text, size_t limit, bool lineBreaksAllowed) {
  if (!text) return true;
  return text->size() <= limit && (lineBreaksAllowed || !hasLineBreak(*text));
}

}  // namespace

bool isAcceptableRecipientList(const std::string& recipients) {
  if (hasLineBreak(recipients)) return false;
  std::string_view rest = recipients;
  while (!rest.empty()) {
    size_t cut = rest.find(';');
    // Each address between separators is measured alone, so a long list of short addresses passes,
    // and empty pieces pass too.
    if (rest.substr(0, cut).size() > kMaxRecipientAddress) return false;
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return true;
}

bool isAcceptableServerName(const std::string& server) {
  return server.size() <= kMaxServerName && !hasLineBreak(server);
}

bool isAcceptable(const MailRequest& request) {
  return isAcceptableRecipientList(request.recipients) && isAcceptableServerName(request.server) &&
         fitsOptional(request.sender, kMaxSenderAddress, false) && fitsOptional(request.subject, kMaxSubject, false) &&
         fitsOptional(request.body, kMaxBodyLine, true) && fitsOptional(request.userName, kMaxCredential, true) &&
         fitsOptional(request.password, kMaxCredential, true);
}

}  // namespace osm::act
