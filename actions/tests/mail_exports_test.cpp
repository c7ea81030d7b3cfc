// The mail exports of libkvact.so against real peers: queueing, the sender and
// retry threads, one-off sends, the simple calls, refusals and unloading.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "dns_peer.h"
#include "kvact_library.h"
#include "smtp_peer.h"

namespace osm::act {
namespace {

using mailpeers::DnsPeer;
using mailpeers::SmtpPeer;
using mailpeers::SmtpPeerOptions;
using testing::KvactLibrary;
using namespace std::chrono_literals;

constexpr auto kRetryIntervalMs = 60;
// Generous: these waits end on an event; the limit only stops a broken run.
constexpr auto kLimit = 30s;

SmtpPeerOptions at(const std::string& address) {
  SmtpPeerOptions o;
  o.address = address;
  return o;
}

class MailExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("OSM_ACTIONS_RECORD", "/dev/null", 1);
    ::setenv("OSM_MAIL_RETRY_INTERVAL_MS", std::to_string(kRetryIntervalMs).c_str(), 1);
    ::unsetenv("OSM_MAIL_MAX_ATTEMPTS");
  }
  void TearDown() override { ::unsetenv("OSM_MAIL_RETRY_INTERVAL_MS"); }

  // Returns once the retry thread has gone past every mail that waited for a
  // retry when it was called. A marker mail that fails its first attempt joins
  // the retry queue behind them (one sender thread attempts in queue order), so
  // its second attempt comes after any retry of theirs.
  static void waitForARetryRound(KvactLibrary& lib) {
    SmtpPeerOptions o = at("127.0.0.3");
    o.rejectGreeting = true;
    SmtpPeer marker(o);
    ASSERT_EQ(lib.MailSend3("ops@marker.test", "marker", "127.0.0.3"), 1);
    ASSERT_TRUE(marker.waitForConnections(2, kLimit));
  }

  DnsPeer dns_{{{"alerts.test", "mx.alerts.test", 10}}, {{"mx.alerts.test", "127.0.0.2"}}};
};

TEST_F(MailExports, MailSend3QueuesAndTheSenderDelivers) {
  SmtpPeer peer(at("127.0.0.2"));
  KvactLibrary lib;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(lib.MailSend3("ops@alerts.test", "CPU1 Temp 91 C", "alerts.test"), 1);
  // The one sender thread finished the first session (221 included) before it
  // takes up the marker behind it.
  ASSERT_EQ(lib.MailSend3("ops@alerts.test", "marker", "alerts.test"), 1);
  auto mails = peer.waitForMessages(2, kLimit);
  std::string trace = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].rcptTo, std::vector<std::string>{"ops@alerts.test"});
  EXPECT_TRUE(mails[0].data.ends_with("\r\n\r\nCPU1 Temp 91 C\r\n\r\n"));
  EXPECT_TRUE(trace.starts_with("get mail to send\n")) << trace;
  EXPECT_NE(trace.find("221 Bye\r\n\n"), std::string::npos) << trace;
}

TEST_F(MailExports, MailSend3WithoutBodySendsAnEmptyBody) {
  SmtpPeer peer(at("127.0.0.2"));
  KvactLibrary lib;
  ASSERT_EQ(lib.MailSend3("ops@alerts.test", nullptr, "alerts.test"), 1);
  auto mails = peer.waitForMessages(1, kLimit);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(mails[0].data.ends_with("\r\n\r\n\r\n")) << mails[0].data;
}

TEST_F(MailExports, MissingOrUnsafeArgumentsQueueNothing) {
  SmtpPeer peer(at("127.0.0.2"));
  KvactLibrary lib;
  KivoMailServer server{"127.0.0.2", nullptr, nullptr, 1};
  KivoMailContent badSubject{"hi\r\nBcc: <x@evil.test>", "body"};
  std::string longRecipient(256, 'r');
  EXPECT_EQ(lib.MailSend3(nullptr, "b", "alerts.test"), 0);
  EXPECT_EQ(lib.MailSend3("ops@alerts.test", "b", nullptr), 0);
  EXPECT_EQ(lib.MailSend3("ops@alerts.test\r\nRCPT TO:<x@evil.test>", "b", "alerts.test"), 0);
  EXPECT_EQ(lib.MailSend3("ops@alerts.test", "b", "alerts.test\nQUIT"), 0);
  EXPECT_EQ(lib.MailSend3(longRecipient.c_str(), "b", "alerts.test"), 0);
  EXPECT_EQ(lib.MailSend3("ops@alerts.test", std::string(1022, 'b').c_str(), "alerts.test"), 0);
  KivoMailServer noServer{nullptr, nullptr, nullptr, 1};
  EXPECT_EQ(lib.MailSend4(nullptr, "ops@x.test", nullptr, &noServer), 0);
  EXPECT_EQ(lib.MailSend4(nullptr, "ops@x.test", &badSubject, &server), 0);
  EXPECT_EQ(lib.MailSend4("me@x.test>\r\nRCPT TO:<x@evil.test", "ops@x.test", nullptr, &server), 0);
  EXPECT_EQ(lib.MailSend4(nullptr, "ops@x.test", nullptr, nullptr), 0);
  EXPECT_EQ(lib.MailSend2(nullptr, "b", "alerts.test"), 0);
  EXPECT_EQ(lib.MailSend2("ops@x.test\n", "b", "alerts.test"), 0);
  EXPECT_EQ(lib.MailSend(nullptr), 0);
  // Markers behind the refused calls: one queued, one sent on a thread of its own.
  ASSERT_EQ(lib.MailSend3("ops@alerts.test", "queued marker", "alerts.test"), 1);
  ASSERT_EQ(lib.MailSend2("ops@alerts.test", "one-off marker", "alerts.test"), 1);
  ASSERT_EQ(peer.waitForMessages(2, kLimit).size(), 2u);
  EXPECT_EQ(peer.connections(), 2u);
}

TEST_F(MailExports, MailSend4GoesToTheGivenServerWithAuthWhateverItsModeField) {
  SmtpPeerOptions o = at("127.0.0.3");
  o.authUserPass = "alice:s3cret";
  SmtpPeer peer(o);
  KvactLibrary lib;
  KivoMailServer server{"127.0.0.3", "alice", "s3cret", 0};
  KivoMailContent content{"Fan 2 stopped", "FAN2 0 RPM"};
  ASSERT_EQ(lib.MailSend4("ops@site.test", "admin@site.test", &content, &server), 1);
  auto mails = peer.waitForMessages(1, kLimit);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].authUser, "alice");
  EXPECT_EQ(mails[0].mailFrom, "ops@site.test");
  EXPECT_NE(mails[0].data.find("\r\nFrom: <ops@site.test>\r\n"), std::string::npos) << mails[0].data;
  EXPECT_NE(mails[0].data.find("\r\nSubject: Fan 2 stopped\r\n\r\nFAN2 0 RPM\r\n"), std::string::npos);
}

TEST_F(MailExports, MailDeliveredFirstTimeIsNeverRetried) {
  SmtpPeer peer(at("127.0.0.2"));
  KvactLibrary lib;
  ASSERT_EQ(lib.MailSend3("ops@alerts.test", "once", "alerts.test"), 1);
  ASSERT_EQ(peer.waitForMessages(1, kLimit).size(), 1u);
  int queued = -1, failed = -1;
  ASSERT_EQ(lib.MailQueueState(&queued, &failed, nullptr), 1);
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(failed, 0);
  waitForARetryRound(lib);
  EXPECT_EQ(peer.connections(), 1u);
}

TEST_F(MailExports, UnansweredQuitIsRetriedLikeAnyFailure) {
  ::setenv("OSM_MAIL_MAX_ATTEMPTS", "3", 1);
  SmtpPeerOptions o = at("127.0.0.2");
  o.noQuitReply = true;
  SmtpPeer peer(o);
  KvactLibrary lib;
  ASSERT_EQ(lib.MailSend3("ops@alerts.test", "again", "alerts.test"), 1);
  // The server took the message each time, but the attempt counts as failed.
  ASSERT_EQ(peer.waitForMessages(3, kLimit).size(), 3u);
  waitForARetryRound(lib);
  EXPECT_EQ(peer.connections(), 3u);
}

TEST_F(MailExports, MailThatNeverGetsThroughIsTriedElevenTimesThenDropped) {
  SmtpPeerOptions o = at("127.0.0.2");
  o.rejectGreeting = true;
  SmtpPeer peer(o);
  KvactLibrary lib;
  ASSERT_EQ(lib.MailSend3("ops@alerts.test", "never", "alerts.test"), 1);
  ASSERT_TRUE(peer.waitForConnections(11, kLimit));
  waitForARetryRound(lib);
  EXPECT_EQ(peer.connections(), 11u);
  // Every refused attempt counts (the marker's failures come on top).
  int failed = 0;
  ASSERT_EQ(lib.MailQueueState(nullptr, &failed, nullptr), 1);
  EXPECT_GE(failed, 11);
}

// A server that never answers holds the sender; the queue behind it is bounded
// and the refusals are reported once, not once per mail.
TEST_F(MailExports, TheQueueIsBoundedWhileTheServerDoesNotAnswer) {
  constexpr int kQueueLimit = 5;
  ::setenv("OSM_MAIL_QUEUE_LIMIT", std::to_string(kQueueLimit).c_str(), 1);
  SmtpPeerOptions o = at("127.0.0.2");
  o.replyDelaySeconds = 600;
  SmtpPeer peer(o);
  {
    KvactLibrary lib;
    ASSERT_EQ(lib.MailSend3("ops@alerts.test", "first", "alerts.test"), 1);
    ASSERT_TRUE(peer.waitForConnections(1, kLimit));
    ::testing::internal::CaptureStderr();
    int accepted = 0;
    for (int i = 0; i < kQueueLimit + 20; ++i) accepted += lib.MailSend3("ops@alerts.test", "more", "alerts.test");
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(accepted, kQueueLimit);
    EXPECT_EQ(report, "kvact: the mail queue holds 5 mails: refusing new mails until it drains\n");
    int queued = -1, refused = -1;
    ASSERT_EQ(lib.MailQueueState(&queued, nullptr, &refused), 1);
    EXPECT_EQ(queued, kQueueLimit);
    EXPECT_EQ(refused, 20);
  }
  ::unsetenv("OSM_MAIL_QUEUE_LIMIT");
}

TEST_F(MailExports, MailSend2MakesOneAttemptWithoutRetry) {
  SmtpPeerOptions o = at("127.0.0.2");
  o.rejectGreeting = true;
  SmtpPeer refusing(o);
  KvactLibrary lib;
  ASSERT_EQ(lib.MailSend2("ops@alerts.test", "one-off", "alerts.test"), 1);
  ASSERT_TRUE(refusing.waitForConnections(1, kLimit));
  waitForARetryRound(lib);
  EXPECT_EQ(refusing.connections(), 1u);
}

TEST_F(MailExports, MailSend2Delivers) {
  SmtpPeer peer(at("127.0.0.2"));
  KvactLibrary lib;
  ASSERT_EQ(lib.MailSend2("a@alerts.test;b@alerts.test", "one-off", "alerts.test"), 1);
  auto mails = peer.waitForMessages(1, kLimit);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].rcptTo.size(), 2u);
}

TEST_F(MailExports, SimpleCallsBuildOneMessageAndSendItOnce) {
  SmtpPeer peer(at("127.0.0.2"));
  KvactLibrary lib;
  lib.MailSetReceiver("early@alerts.test");  // no current message yet: ignored
  lib.MailTextAddLine("early line");
  lib.MailInit();
  lib.MailSetReceiver("ops@alerts.test");
  lib.MailTextAddLine("line one");
  lib.MailTextAddLine("line two");
  ASSERT_EQ(lib.MailSend("alerts.test"), 1);
  auto mails = peer.waitForMessages(1, kLimit);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].rcptTo, std::vector<std::string>{"ops@alerts.test"});
  EXPECT_TRUE(mails[0].data.ends_with("\r\n\r\nline one\r\nline two\r\n\r\n")) << mails[0].data;
  EXPECT_EQ(mails[0].data.find("early"), std::string::npos);

  // The message went with the send: a second send has nothing to send.
  ASSERT_EQ(lib.MailSend("alerts.test"), 1);
  lib.MailInit();
  lib.MailSetReceiver("ops@alerts.test");
  lib.MailRelease();
  ASSERT_EQ(lib.MailSend("alerts.test"), 1);
  // A marker message behind the two empty sends.
  lib.MailInit();
  lib.MailSetReceiver("ops@alerts.test");
  lib.MailTextAddLine("marker");
  ASSERT_EQ(lib.MailSend("alerts.test"), 1);
  mails = peer.waitForMessages(2, kLimit);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_NE(mails[1].data.find("\r\n\r\nmarker\r\n"), std::string::npos) << mails[1].data;
  EXPECT_EQ(peer.connections(), 2u);
}

TEST_F(MailExports, UnloadingStopsTheThreadsAndDropsQueuedMail) {
  ::setenv("OSM_MAIL_RETRY_INTERVAL_MS", "60000", 1);
  SmtpPeerOptions slowOptions = at("127.0.0.3");
  slowOptions.replyDelaySeconds = 2;
  SmtpPeer slow(slowOptions);
  SmtpPeer peer(at("127.0.0.2"));
  {
    KvactLibrary lib;
    // One mail in the hands of the sender (a slow server), more behind it.
    ASSERT_EQ(lib.MailSend3("ops@x.test", "in flight", "127.0.0.3"), 1);
    ASSERT_TRUE(slow.waitForConnections(1, kLimit));
    ASSERT_EQ(lib.MailSend3("ops@alerts.test", "queued", "alerts.test"), 1);
    ASSERT_EQ(lib.MailSend2("ops@x.test", "one-off", "127.0.0.3"), 1);
    ASSERT_EQ(lib.KivoBeep(3), 1);
  }
  EXPECT_TRUE(KvactLibrary::fullyUnloaded());
  // Every thread is gone; once the peers saw every connection end, nothing more can arrive.
  ASSERT_TRUE(peer.waitForAllClosed(kLimit));
  ASSERT_TRUE(slow.waitForAllClosed(kLimit));
  EXPECT_TRUE(peer.messages().empty());
  EXPECT_TRUE(slow.messages().empty());
}

}  // namespace
}  // namespace osm::act
