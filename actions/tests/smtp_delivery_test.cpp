// One delivery attempt against real peers: an aiosmtpd server and a dnsmasq DNS
// server in this test program's own network namespace.
#include <gtest/gtest.h>

#include <regex>

#include "delivery_addresses.h"
#include "dns_peer.h"
#include "mail_attempt.h"
#include "smtp_client.h"
#include "smtp_peer.h"

namespace osm::act {
namespace {

using mailpeers::DnsPeer;
using mailpeers::SmtpPeer;
using mailpeers::SmtpPeerOptions;
using namespace std::chrono_literals;

// Peer options that set only the loopback address the peer listens on; every other option keeps
// its default.
SmtpPeerOptions at(const std::string& address) {
  SmtpPeerOptions o;
  o.address = address;
  return o;
}

// Builds a message from the defaults, with the recipients from one semicolon-separated string and
// a single body line that falls back to a fixed text.
MailMessage messageTo(const std::string& recipients, const std::string& body = "Fan 2 stopped") {
  MailMessage m = MailMessage::withDefaults();
  m.setRecipients(recipients);
  m.addBodyLine(body);
  return m;
}

TEST(SmtpDelivery, DomainGoesToTheExchangerWithTheLowestPreference) {
  // dnsmasq lists these in the order given: preference 20 first.
  DnsPeer dns({{"pref.test", "mx20.pref.test", 20}, {"pref.test", "mx10.pref.test", 10}},
              {{"mx20.pref.test", "127.0.0.3"}, {"mx10.pref.test", "127.0.0.2"}});
  SmtpPeer preferred(at("127.0.0.2")), other(at("127.0.0.3"));

  auto list = deliveryAddressesFor("pref.test");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].address, "127.0.0.2");
  EXPECT_EQ(list[0].preference, 10);
  EXPECT_EQ(bestMailExchanger("pref.test"), "mx10.pref.test");

  MailMessage m = messageTo("ops@pref.test");
  ASSERT_TRUE(deliverToDomain(m, "pref.test"));
  EXPECT_EQ(preferred.messages().size(), 1u);
  // The other exchanger saw no connection at all, so delivery stopped at the first exchanger that
  // took the mail.
  EXPECT_EQ(other.connections(), 0u);
}

TEST(SmtpDelivery, NextExchangerIsTriedWhenTheFirstDoesNotConnect) {
  DnsPeer dns({{"two.test", "down.two.test", 5}, {"two.test", "up.two.test", 10}},
              {{"down.two.test", "127.0.0.9"}, {"up.two.test", "127.0.0.3"}});
  SmtpPeer up(at("127.0.0.3"));
  MailMessage m = messageTo("ops@two.test");
  EXPECT_TRUE(deliverToDomain(m, "two.test"));
  EXPECT_EQ(up.messages().size(), 1u);
}

TEST(SmtpDelivery, NameWithoutMxRecordsFallsBackToItsAddress) {
  // The name has only an address record, so it serves as its own exchanger and the mail goes
  // straight to 127.0.0.4.
  DnsPeer dns({}, {{"plain.test", "127.0.0.4"}});
  SmtpPeer host(at("127.0.0.4"));
  EXPECT_EQ(bestMailExchanger("plain.test"), "plain.test");
  MailMessage m = messageTo("ops@plain.test");
  ASSERT_TRUE(deliverToDomain(m, "plain.test"));
  EXPECT_EQ(host.messages().size(), 1u);
}

TEST(SmtpDelivery, UnknownNameGivesNoAddressesAndAFailedAttempt) {
  // The DNS peer knows no names, so the lookup gives an empty list and the attempt fails with
  // nowhere to connect.
  DnsPeer dns({}, {});
  EXPECT_TRUE(deliveryAddressesFor("nowhere.test").empty());
  MailMessage m = messageTo("ops@nowhere.test");
  EXPECT_FALSE(deliverToDomain(m, "nowhere.test"));
}

TEST(SmtpDelivery, DottedServerIsReachedWithoutAnyLookup) {
  // No DNS server runs: a lookup would fail.
  SmtpPeer peer(at("127.0.0.2"));
  MailMessage m = messageTo("ops@x.test");
  // A dotted address is used as the server without resolving it, and the two nullopts mean no
  // login.
  ASSERT_TRUE(deliverToServer(m, "127.0.0.2", std::nullopt, std::nullopt));
  EXPECT_EQ(peer.messages().size(), 1u);
}

TEST(SmtpDelivery, MessageBytesAreExactlyHeadersBodyAndTerminator) {
  SmtpPeer peer(at("127.0.0.2"));
  MailMessage m = MailMessage::withDefaults();
  m.setRecipients("a@x.test;b@x.test");
  m.setSubject("CPU1 Temp above critical");
  m.addBodyLine("CPU1 Temp 91 C");
  m.addBodyLine(".a line that starts with a dot");
  ASSERT_TRUE(deliverToServer(m, "127.0.0.2", std::nullopt, std::nullopt));
  auto mails = peer.messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].mailFrom, "orlan-monitor@localhost");
  EXPECT_EQ(mails[0].rcptTo, (std::vector<std::string>{"a@x.test", "b@x.test"}));
  std::smatch date;
  // The Date line depends on the clock, so it is matched by pattern and cut off; the rest of the
  // data is then compared byte for byte.
  ASSERT_TRUE(std::regex_search(mails[0].data, date, std::regex(R"(^Date: \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT\r\n)")));
  // Both recipients share one To header, joined by semicolons, and a blank line comes after the
  // headers. Each body line ends in CRLF, followed by a closing empty line. The dot-led line
  // arrives with a single dot.
  EXPECT_EQ(mails[0].data.substr(date.length()),
            "From: Orlan System Monitor<orlan-monitor@localhost>\r\n"
            "To: <a@x.test>;<b@x.test>\r\n"
            "Subject: CPU1 Temp above critical\r\n"
            "\r\n"
            "CPU1 Temp 91 C\r\n"
            ".a line that starts with a dot\r\n"
            "\r\n");
}

TEST(SmtpDelivery, BodyCannotEndTheMessageEarly) {
  SmtpPeer peer(at("127.0.0.2"));
  MailMessage m = messageTo("a@x.test", "before\r\n.\r\nMAIL FROM:<evil@x.test>\r\nafter");
  ASSERT_TRUE(deliverToServer(m, "127.0.0.2", std::nullopt, std::nullopt));
  auto mails = peer.messages();
  ASSERT_EQ(mails.size(), 1u);
  // The body's lone dot line would end DATA if it went out as is. Finding it intact in the data,
  // with the text after it, shows that line was sent doubled and the rest stayed message content.
  EXPECT_NE(mails[0].data.find("before\r\n.\r\nMAIL FROM:<evil@x.test>\r\nafter\r\n"), std::string::npos);
}

TEST(SmtpDelivery, AuthLoginWithTheRightAndTheWrongPassword) {
  SmtpPeerOptions o = at("127.0.0.2");
  o.authUserPass = "alice:s3cret";
  SmtpPeer peer(o);
  MailMessage good = messageTo("a@x.test");
  // With the matching password, the peer records alice as the logged-in user.
  ASSERT_TRUE(deliverToServer(good, "127.0.0.2", "alice", "s3cret"));
  auto mails = peer.messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].authUser, "alice");

  SmtpClient client("127.0.0.2", kSmtpPort);
  ASSERT_TRUE(client.Connect());
  client.SetUserName("alice");
  client.SetPassword("wrong");
  // A wrong password fails Authenticate with this status text and leaves the client disconnected.
  EXPECT_FALSE(client.Authenticate());
  EXPECT_EQ(client.status(), "authentication unsuccessful");
  EXPECT_FALSE(client.connected());

  MailMessage unauthenticated = messageTo("a@x.test");
  // Without credentials this server refuses the mail, so the peer still holds only the one message
  // from the good login.
  EXPECT_FALSE(deliverToServer(unauthenticated, "127.0.0.2", std::nullopt, std::nullopt));
  EXPECT_EQ(peer.messages().size(), 1u);
}

TEST(SmtpDelivery, RefusedRecipientsOnlyTheLastOneDecides) {
  SmtpPeerOptions o = at("127.0.0.2");
  o.refuseRcpt = {"no@x.test"};
  SmtpPeer peer(o);

  MailMessage middle = messageTo("a@x.test;no@x.test;c@x.test");
  // A refused recipient in the middle does not fail the send, and the peer keeps only the accepted
  // ones.
  ASSERT_TRUE(deliverToServer(middle, "127.0.0.2", std::nullopt, std::nullopt));
  auto mails = peer.messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].rcptTo, (std::vector<std::string>{"a@x.test", "c@x.test"}));

  // Adjacent separators make an empty recipient in the middle: refused, not fatal.
  MailMessage empty = messageTo("a@x.test;;c@x.test");
  EXPECT_TRUE(deliverToServer(empty, "127.0.0.2", std::nullopt, std::nullopt));

  SmtpClient client("127.0.0.2", kSmtpPort);
  ASSERT_TRUE(client.Connect());
  MailMessage last = messageTo("a@x.test;c@x.test;no@x.test");
  ASSERT_TRUE(last.prepareHeaders(0));
  // Here the refused recipient is the last one, so SendMessage fails with this status and the
  // peer's count stays at two.
  EXPECT_FALSE(client.SendMessage(last));
  EXPECT_EQ(client.status(), "generic fail");
  EXPECT_EQ(peer.messages().size(), 2u);
}

TEST(SmtpDelivery, QuitWithoutReplyFailsTheAttemptAfterTheMessageWasTaken) {
  SmtpPeerOptions o = at("127.0.0.2");
  o.noQuitReply = true;
  SmtpPeer peer(o);
  SmtpClient client("127.0.0.2", kSmtpPort);
  MailMessage m = messageTo("a@x.test");
  ASSERT_TRUE(client.Connect());
  ASSERT_TRUE(m.prepareHeaders(0));
  ASSERT_TRUE(client.SendMessage(m));
  // The peer took the message but never answers QUIT, so Quit fails on the socket even though the
  // mail arrived.
  EXPECT_FALSE(client.Quit());
  EXPECT_EQ(client.status(), "Socket Error");
  EXPECT_EQ(peer.messages().size(), 1u);
}

TEST(SmtpDelivery, MultiLineEhloReplyInTwoPiecesIsReadWhole) {
  SmtpPeerOptions o = at("127.0.0.2");
  o.splitEhlo = true;
  o.authUserPass = "alice:s3cret";
  SmtpPeer peer(o);
  SmtpClient client("127.0.0.2", kSmtpPort);
  ASSERT_TRUE(client.Connect());
  // The EHLO reply comes in two writes, and Connect keeps reading until the final 250 line that
  // has no dash.
  EXPECT_TRUE(client.lastReply().ends_with("250 HELP\r\n"));
  client.SetUserName("alice");
  client.SetPassword("s3cret");
  EXPECT_TRUE(client.Authenticate());
  MailMessage m = messageTo("a@x.test");
  ASSERT_TRUE(m.prepareHeaders(0));
  EXPECT_TRUE(client.SendMessage(m));
  EXPECT_TRUE(client.Quit());
  EXPECT_EQ(peer.messages().size(), 1u);
}

// A reply is complete when it ends in CRLF and its last line has no dash after the code. A bare
// code line counts; a continuation line alone, a partial line and empty input do not.
TEST(SmtpReplyFraming, ReplyIsCompleteAtItsLastLine) {
  EXPECT_TRUE(isCompleteReply("250 OK\r\n"));
  EXPECT_TRUE(isCompleteReply("250-a\r\n250 HELP\r\n"));
  EXPECT_TRUE(isCompleteReply("221\r\n"));
  EXPECT_FALSE(isCompleteReply("250-a\r\n"));
  EXPECT_FALSE(isCompleteReply("250 O"));
  EXPECT_FALSE(isCompleteReply(""));
}

TEST(SmtpDelivery, GreetingOtherThan220AndNoServerAtAll) {
  SmtpPeerOptions o = at("127.0.0.2");
  o.rejectGreeting = true;
  SmtpPeer peer(o);
  SmtpClient rejected("127.0.0.2", kSmtpPort);
  // A greeting other than 220 fails Connect with a no-response status.
  EXPECT_FALSE(rejected.Connect());
  EXPECT_EQ(rejected.status(), "Server no response");

  SmtpClient nobody("127.0.0.9", kSmtpPort);
  EXPECT_FALSE(nobody.Connect());
  EXPECT_EQ(nobody.status(), "Connect to server failed");

  SmtpClient notConnected("127.0.0.9", kSmtpPort);
  MailMessage m = messageTo("a@x.test");
  // Sending without a prior Connect fails at once with its own status text.
  EXPECT_FALSE(notConnected.SendMessage(m));
  EXPECT_EQ(notConnected.status(), "Don't connected");
}

TEST(SmtpDelivery, SlowServerWithinTheTimeOutStillTakesTheMail) {
  SmtpPeerOptions o = at("127.0.0.2");
  // A 150 ms delay before each reply stays inside the client's time-out, so the delivery still
  // succeeds.
  o.replyDelaySeconds = 0.15;
  SmtpPeer peer(o);
  MailMessage m = messageTo("a@x.test");
  EXPECT_TRUE(deliverToServer(m, "127.0.0.2", std::nullopt, std::nullopt));
  EXPECT_EQ(peer.messages().size(), 1u);
}

}  // namespace
}  // namespace osm::act
