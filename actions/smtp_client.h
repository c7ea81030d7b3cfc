// The SMTP client of one delivery attempt: connect (greeting, EHLO), AUTH LOGIN,
// MAIL/RCPT/DATA and QUIT. A reply is read up to its last line, however many
// receives it takes; every reply is traced to standard output. A failed step
// closes the connection without QUIT.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "mail_message.h"
#include "smtp_connection.h"
#include "smtp_reply.h"

namespace osm::act {

inline constexpr uint16_t kSmtpPort = 25;
inline constexpr size_t kMaxAddressesTried = 11;

class SmtpClient {
 public:
  SmtpClient(std::string server, uint16_t port, std::stop_token stop = {});

  bool Connect();
  void SetUserName(std::string userName);
  void SetPassword(std::string password);
  bool Authenticate();
  // Needs a connected client and a message whose headers were prepared.
  bool SendMessage(const MailMessage& message);
  bool Quit();

  const std::string& status() const { return status_; }
  bool connected() const { return connected_; }
  const std::string& lastReply() const { return lastReply_; }

 private:
  bool connectSocket();
  bool command(std::string_view text, SmtpStep step);
  bool expect(SmtpStep step);
  bool fail(std::string_view status);

  std::string server_;
  uint16_t port_;
  std::string status_ = "OK";
  bool connected_ = false;
  std::optional<std::string> userName_, password_;
  bool authWanted_ = false;
  SmtpConnection connection_;
  std::string lastReply_;
};

}  // namespace osm::act
