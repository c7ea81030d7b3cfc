// The pure pieces of the mail path: recipient lists, header lines, the AUTH line
// encoding, reply codes and the checks made before a mail is queued.
#include <gtest/gtest.h>

#include <regex>

#include "auth_line_encoding.h"
#include "mail_message.h"
#include "mail_request.h"
#include "smtp_reply.h"

namespace osm::act {
namespace {

// Copies out only the addresses, so that lists compare as plain strings.
std::vector<std::string> addresses(const MailMessage& m) {
  std::vector<std::string> out;
  for (const auto& r : m.recipients()) out.push_back(r.address);
  return out;
}

TEST(MailMessage, RecipientListIsCutAtEverySeparator) {
  struct Case {
    std::string list;
    std::vector<std::string> expected;
  };
  // Per these cases each separator cuts the list. Empty pieces in the middle or at the start are
  // kept, an empty list gives no recipients, and a trailing separator adds nothing.
  const Case cases[] = {
      {"", {}},
      {"a@x", {"a@x"}},
      {"a@x;b@x", {"a@x", "b@x"}},
      {"a@x;;b@x", {"a@x", "", "b@x"}},
      {";a@x", {"", "a@x"}},
      {"a@x;", {"a@x"}},
  };
  for (const Case& c : cases) {
    MailMessage m;
    // Setting an earlier list first shows that a new list replaces the old one rather than adding
    // to it.
    m.setRecipients("old@x");
    m.setRecipients(c.list);
    EXPECT_EQ(addresses(m), c.expected) << c.list;
  }
}

TEST(MailMessage, HeaderLinesFollowTheWireFormat) {
  MailMessage m;
  m.setRecipients("a@x;b@x");
  m.setSubject("Fan 1 stopped");
  // A fixed time in seconds makes the Date line exact.
  ASSERT_TRUE(m.prepareHeaders(1741158489));  // 2025-03-05 07:08:09 UTC
  EXPECT_EQ(m.dateLine(), "Date: 05 Mar 2025 07:08:09 GMT\r\n");
  EXPECT_EQ(m.fromLine(), "From: Orlan System Monitor<orlan-monitor@localhost>\r\n");
  // Each recipient is wrapped in angle brackets, and the entries are joined by ';'.
  EXPECT_EQ(m.toLine(), "To: <a@x>;<b@x>\r\n");
  EXPECT_EQ(m.subjectLine(), "Subject: Fan 1 stopped\r\n");
}

TEST(MailMessage, NoRecipientsFailsHeaderPreparation) {
  MailMessage m;
  EXPECT_FALSE(m.prepareHeaders(0));
}

TEST(MailMessage, SenderAddressWithoutNameLeavesTheNameEmpty) {
  MailMessage m;
  // A name given with no address is not taken, so the default name stays.
  m.setSender(std::nullopt, "ignored");
  EXPECT_EQ(m.senderName(), "Orlan System Monitor");
  m.setSender("ops@x", std::nullopt);
  m.setRecipients("a@x");
  ASSERT_TRUE(m.prepareHeaders(0));
  // With an address and no name, the From line holds only the bracketed address.
  EXPECT_EQ(m.fromLine(), "From: <ops@x>\r\n");
}

TEST(MailMessage, ToLineNamesOnlyTheRecipientsThatFitAHeaderLine) {
  std::string list;
  // Forty addresses of 18 or 19 characters each come to well over 700 bytes, which cannot fit one
  // 255-byte header line.
  for (int i = 0; i < 40; ++i) list += (i ? ";" : "") + std::string("user") + std::to_string(i) + "@example.test";
  MailMessage m;
  m.setRecipients(list);
  ASSERT_TRUE(m.prepareHeaders(0));
  EXPECT_LE(m.toLine().size(), 255u);
  EXPECT_TRUE(m.toLine().starts_with("To: <user0@example.test>;<user1@example.test>"));
  // Only whole entries are kept, so the line still ends with a closing bracket.
  EXPECT_TRUE(m.toLine().ends_with(">\r\n"));
  EXPECT_EQ(m.recipients().size(), 40u);  // all still receive it
}

TEST(MailMessage, BodyLinesEndInCrLfAndOverlongOnesAreRefused) {
  MailMessage m;
  EXPECT_TRUE(m.addBodyLine("one"));
  // 1021 characters plus CRLF make 1023, the longest line taken; the refused 1022-character line
  // leaves the body unchanged.
  EXPECT_TRUE(m.addBodyLine(std::string(1021, 'x')));
  EXPECT_FALSE(m.addBodyLine(std::string(1022, 'x')));
  EXPECT_EQ(m.body(), "one\r\n" + std::string(1021, 'x') + "\r\n");
}

TEST(MailMessage, DefaultSubjectNamesTheHostAndItsAddressWithoutASpace) {
  std::string subject = defaultSubject();
  // The host name is followed by an optional dotted address in parentheses, with no space between
  // them.
  EXPECT_TRUE(std::regex_match(subject, std::regex(R"(Alert from OSM on [^ ()]+(\(\d+\.\d+\.\d+\.\d+\))?)")))
      << subject;
}

TEST(AuthLineEncoding, BreaksAfterEverySixtyCharacters) {
  // Empty input gives only the closing CRLF.
  EXPECT_EQ(encodeAuthLine(""), "\r\n");
  EXPECT_EQ(encodeAuthLine("user"), "dXNlcg==\r\n");
  EXPECT_EQ(encodeAuthLine("ab"), "YWI=\r\n");
  std::string line45 = encodeAuthLine(std::string(45, 'a'));
  // 45 bytes encode to 60 characters, followed by a break and the closing CRLF: 60 + 2 + 2 = 64.
  EXPECT_EQ(line45.size(), 64u);
  EXPECT_TRUE(line45.ends_with("\r\n\r\n"));
  std::string line46 = encodeAuthLine(std::string(46, 'a'));
  EXPECT_EQ(line46.substr(60, 2), "\r\n");
  EXPECT_EQ(line46.substr(62), "YQ==\r\n");
  // 183 bytes encode to 244 characters with four breaks: 244 + 8 + 2 = 254, one under 255.
  EXPECT_LE(encodeAuthLine(std::string(183, 'a')).size(), 255u);
}

TEST(SmtpReply, CodesAndExpectations) {
  EXPECT_EQ(replyCode("250 OK\r\n"), 250);
  EXPECT_EQ(replyCode("25"), -1);
  EXPECT_EQ(replyCode("x50 nope"), -1);
  EXPECT_EQ(expectationFor(SmtpStep::Greeting).code, 220);
  EXPECT_EQ(expectationFor(SmtpStep::Data).failureStatus, "send data error");
  EXPECT_EQ(expectationFor(SmtpStep::Password).failureStatus, "authentication unsuccessful");
  EXPECT_EQ(expectationFor(SmtpStep::UserName).code, 334);
  EXPECT_EQ(expectationFor(SmtpStep::Quit).failureStatus, "quit fail");
}

TEST(MailRequest, LineBreaksAndOverlongTextsAreRefused) {
  auto base = [] {
    MailRequest r;
    r.recipients = "a@x;b@x";
    r.body = "line 1\r\nline 2";
    r.server = "mail.test";
    return r;
  };
  EXPECT_TRUE(isAcceptable(base()));
  struct Case {
    const char* what;
    void (*change)(MailRequest&);
  };
  // A CR or LF in any field would start a new command line or header, so each one is refused.
  const Case refused[] = {
      {"LF in recipients", [](MailRequest& r) { r.recipients = "a@x\nRCPT TO:<evil@x>"; }},
      {"CR in recipients", [](MailRequest& r) { r.recipients = "a@x\r"; }},
      {"CR LF in server", [](MailRequest& r) { r.server = "mail.test\r\nQUIT"; }},
      {"LF in sender", [](MailRequest& r) { r.sender = "a@x>\nBcc: <b@x"; }},
      {"CR LF in subject", [](MailRequest& r) { r.subject = "hi\r\nBcc: evil@x"; }},
      {"recipient over 255", [](MailRequest& r) { r.recipients = "a@x;" + std::string(256, 'r'); }},
      {"server over 127", [](MailRequest& r) { r.server = std::string(128, 's'); }},
      {"subject past its header line", [](MailRequest& r) { r.subject = std::string(245, 's'); }},
      {"sender past its header line", [](MailRequest& r) { r.sender = std::string(246, 's'); }},
      {"body over one line", [](MailRequest& r) { r.body = std::string(1022, 'b'); }},
      {"user name over 183", [](MailRequest& r) { r.userName = std::string(184, 'u'); }},
      {"password over 183", [](MailRequest& r) { r.password = std::string(184, 'p'); }},
  };
  for (const Case& c : refused) {
    MailRequest r = base();
    c.change(r);
    EXPECT_FALSE(isAcceptable(r)) << c.what;
  }
  MailRequest longest = base();
  longest.recipients = std::string(255, 'r');
  longest.server = std::string(127, 's');
  // Each length is the longest that fits: "Subject: " (9) + 244 + CRLF (2) = 255, and "From: <"
  // (7) + 245 + ">\r\n" (3) = 255.
  longest.subject = std::string(244, 's');
  longest.sender = std::string(245, 's');
  longest.body = std::string(1021, 'b');
  longest.userName = longest.password = std::string(183, 'u');
  EXPECT_TRUE(isAcceptable(longest));
}

}  // namespace
}  // namespace osm::act
