/*
 * Runs one SMTP conversation over an SmtpConnection. Connect resolves the server, tries its
 * addresses in turn, reads the greeting and sends EHLO. Authenticate runs AUTH LOGIN only when a
 * user name was set, SendMessage sends the envelope and the dot-stuffed content, and Quit ends the
 * session. Every step sends a command and checks the reply's code against what the step expects,
 * tracing the reply to standard output. Any failure goes through fail, which records the status
 * text and closes the socket, so the client must connect again before any further use.
 */
#include "smtp_client.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "auth_line_encoding.h"
#include "local_host.h"

namespace osm::act {
namespace {

constexpr size_t kEhloNameBytes = 80;

void traceReply(const std::string& reply) {
  std::fwrite(reply.data(), 1, reply.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// An IPv4 literal is used as it stands, with no lookup. Otherwise the name's IPv4 stream addresses
// are listed, at most kMaxAddressesTried (11), and each is given the wanted port. A failed lookup
// yields an empty list, which connectSocket reports as a failed connect.
std::vector<sockaddr_in> serverAddresses(const std::string& server, uint16_t port) {
  std::vector<sockaddr_in> out;
  sockaddr_in dotted{};
  dotted.sin_family = AF_INET;
  dotted.sin_port = htons(port);
  if (::inet_pton(AF_INET, server.c_str(), &dotted.sin_addr) == 1) return {dotted};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(server.c_str(), nullptr, &hints, &found) != 0) return out;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  for (addrinfo* a = found; a && out.size() < kMaxAddressesTried; a = a->ai_next) {
    sockaddr_in address = *reinterpret_cast<sockaddr_in*>(a->ai_addr);
    address.sin_port = htons(port);
    out.push_back(address);
  }
  return out;
}

// Lines of the body that start with a dot are doubled so that no body line can end
// the message early; the server removes the extra dot again.
std::string transparentBody(const std::string& body) {
  std::string out;
  out.reserve(body.size() + 8);
  bool lineStart = true;
  // lineStart is true before the first byte, so a leading dot is doubled too: "a\n.b" becomes
  // "a\n..b".
  for (char c : body) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  return out;
}

}  // namespace

SmtpClient::SmtpClient(std::string server, uint16_t port, std::stop_token stop)
    : server_(std::move(server)), port_(port), connection_(std::move(stop)) {}

// Returns false so that callers can end with return fail(...); afterwards the client counts as not
// connected.
bool SmtpClient::fail(std::string_view status) {
  status_ = std::string(status);
  connection_.close();
  connected_ = false;
  return false;
}

bool SmtpClient::expect(SmtpStep step) {
  auto reply = connection_.receiveReply();
  if (!reply) return fail("Socket Error");
  lastReply_ = *reply;
  traceReply(lastReply_);
  ReplyExpectation expected = expectationFor(step);
  // A reply whose first three characters are not digits gives -1, so it fails every step.
  if (replyCode(lastReply_) != expected.code) return fail(expected.failureStatus);
  return true;
}

bool SmtpClient::command(std::string_view text, SmtpStep step) {
  if (!connection_.sendText(text)) return fail("Socket Error");
  return expect(step);
}

bool SmtpClient::connectSocket() {
  for (const sockaddr_in& address : serverAddresses(server_, port_)) {
    ConnectResult result = connection_.connect(address);
    // Only a socket that cannot be created stops the search; a refused or failed connect moves on
    // to the next address.
    if (result == ConnectResult::Connected) return true;
    if (result == ConnectResult::SocketFailed) {
      status_ = "Creadte the socket failed";
      return false;
    }
  }
  status_ = "Connect to server failed";
  return false;
}

bool SmtpClient::Connect() {
  // A second Connect on a client that is already connected does nothing.
  if (connected_) return true;
  if (!connectSocket()) return false;
  if (!expect(SmtpStep::Greeting)) return false;
  if (!command("EHLO " + localHostName(kEhloNameBytes) + "\r\n", SmtpStep::Ehlo)) return false;
  connected_ = true;
  return true;
}

void SmtpClient::SetUserName(std::string userName) {
  userName_ = std::move(userName);
  // Only the user name turns authentication on; a password set on its own is never sent.
  authWanted_ = true;
}

void SmtpClient::SetPassword(std::string password) { password_ = std::move(password); }

bool SmtpClient::Authenticate() {
  if (!connected_) return fail("Don't connected");
  if (!authWanted_) return true;
  // The && chain stops at the first refused step, and an unset password is sent as an empty one.
  return command("AUTH Login\r\n", SmtpStep::AuthLogin) &&
         command(encodeAuthLine(userName_.value_or("")), SmtpStep::UserName) &&
         command(encodeAuthLine(password_.value_or("")), SmtpStep::Password);
}

bool SmtpClient::SendMessage(const MailMessage& message) {
  if (!connected_) return fail("Don't connected");
  if (message.recipients().empty()) return fail("No Recipients");
  if (!command("MAIL FROM:<" + message.senderAddress() + ">\r\n", SmtpStep::MailFrom)) return false;
  // Only the reply to the last recipient decides; earlier refusals do not stop the sequence.
  const auto& recipients = message.recipients();
  for (size_t i = 0; i < recipients.size(); ++i) {
    if (!connection_.sendText("RCPT TO:<" + recipients[i].address + ">\r\n")) return fail("Socket Error");
    auto reply = connection_.receiveReply();
    if (!reply) return fail("Socket Error");
    lastReply_ = *reply;
    traceReply(lastReply_);
    if (i + 1 == recipients.size() && replyCode(lastReply_) != expectationFor(SmtpStep::RcptTo).code)
      return fail(expectationFor(SmtpStep::RcptTo).failureStatus);
  }
  if (!command("DATA\r\n", SmtpStep::Data)) return false;
  std::string content = message.dateLine() + message.fromLine() + message.toLine() + message.subjectLine() +
                        "\r\n" + transparentBody(message.body()) + "\r\n.\r\n";
  if (!connection_.sendText(content)) return fail("Socket Error");
  return expect(SmtpStep::EndOfData);
}

bool SmtpClient::Quit() {
  if (!connection_.isOpen()) return fail("Don't connected");
  bool ok = command("QUIT\r\n", SmtpStep::Quit);
  // The socket is closed even when QUIT is not answered with 221; the returned value still reports
  // that failure.
  connection_.close();
  connected_ = false;
  return ok;
}

}  // namespace osm::act
