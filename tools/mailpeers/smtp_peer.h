// A real SMTP server (aiosmtpd, tools/mailpeers/smtp_peer.py) on ADDRESS:25 inside
// the test's namespace, with the behaviours a client must cope with.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "received_mail.h"

namespace osm::mailpeers {

struct SmtpPeerOptions {
  std::string address = "127.0.0.2";
  std::string authUserPass;              // "user:pass": AUTH LOGIN required before MAIL
  std::vector<std::string> refuseRcpt;   // answered with 550
  bool noQuitReply = false;              // closes on QUIT without 221
  double replyDelaySeconds = 0;          // waits before every reply
  bool splitEhlo = false;                // multi-line EHLO reply in two writes
  bool rejectGreeting = false;           // 554 greeting, then close
};

class SmtpPeer {
 public:
  explicit SmtpPeer(SmtpPeerOptions options);
  ~SmtpPeer();
  SmtpPeer(const SmtpPeer&) = delete;
  SmtpPeer& operator=(const SmtpPeer&) = delete;

  const std::string& address() const { return options_.address; }
  // Received messages, oldest first.
  std::vector<ReceivedMail> messages() const;
  // Waits until at least `count` messages arrived; returns what is there then.
  std::vector<ReceivedMail> waitForMessages(size_t count, std::chrono::milliseconds timeout) const;
  size_t connections() const;
  bool waitForConnections(size_t count, std::chrono::milliseconds timeout) const;
  // Waits until every connection accepted so far has ended: after that no
  // message of theirs can still arrive.
  bool waitForAllClosed(std::chrono::milliseconds timeout) const;

 private:
  SmtpPeerOptions options_;
  std::string spool_;
  ChildProcess process_;
};

}  // namespace osm::mailpeers
