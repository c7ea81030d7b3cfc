// What each SMTP step expects back, and the status text left when it gets something else.
#pragma once

#include <string_view>

namespace osm::act {

enum class SmtpStep { Greeting, Ehlo, MailFrom, RcptTo, Data, EndOfData, Quit, AuthLogin, UserName, Password };

struct ReplyExpectation {
  int code;
  std::string_view failureStatus;
};

ReplyExpectation expectationFor(SmtpStep step);
// The first three characters read as a decimal number; -1 when they are not three digits.
int replyCode(std::string_view reply);

}  // namespace osm::act
