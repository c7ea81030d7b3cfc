/*
 * Maps each SMTP step to the reply code it needs and to the status text left on failure, and reads
 * the code of a reply.
 */
#include "smtp_reply.h"

namespace osm::act {

ReplyExpectation expectationFor(SmtpStep step) {
  switch (step) {
    case SmtpStep::Greeting: return {220, "Server no response"};
    case SmtpStep::Data: return {354, "send data error"};
    case SmtpStep::Quit: return {221, "quit fail"};
    case SmtpStep::AuthLogin:
    case SmtpStep::UserName: return {334, "authentication type error"};
    case SmtpStep::Password: return {235, "authentication unsuccessful"};
    case SmtpStep::Ehlo:
    case SmtpStep::MailFrom:
    case SmtpStep::RcptTo:
    case SmtpStep::EndOfData: break;
  }
  // EHLO, MAIL, RCPT and the end of the data all expect 250.
  return {250, "generic fail"};
}

int replyCode(std::string_view reply) {
  if (reply.size() < 3) return -1;
  int code = 0;
  // Only the first three characters count, so "250-x" and "250 OK" both give 250.
  for (char c : reply.substr(0, 3)) {
    if (c < '0' || c > '9') return -1;
    code = code * 10 + (c - '0');
  }
  return code;
}

}  // namespace osm::act
