/*
 * Carries one message over SMTP: either straight to a named server with optional credentials, or
 * to the first reachable address among a domain's exchangers. Both paths stamp the headers just
 * before sending and end the session with QUIT.
 */
#include "mail_attempt.h"

#include <ctime>

#include "delivery_addresses.h"
#include "smtp_client.h"

namespace osm::act {
namespace {

bool sendAndQuit(SmtpClient& client, MailMessage& message) {
  // Evaluated left to right: headers that cannot be made skip sending, and a failed send skips
  // QUIT.
  return message.prepareHeaders(std::time(nullptr)) && client.SendMessage(message) && client.Quit();
}

}  // namespace

bool deliverToServer(MailMessage& message, const std::string& server, const std::optional<std::string>& userName,
                     const std::optional<std::string>& password, std::stop_token stop) {
  SmtpClient client(server, kSmtpPort, stop);
  if (!client.Connect()) return false;
  if (userName) client.SetUserName(*userName);
  if (password) client.SetPassword(*password);
  // Credentials are set only when given; Authenticate is called in both cases.
  return client.Authenticate() && sendAndQuit(client, message);
}

bool deliverToDomain(MailMessage& message, const std::string& domain, std::stop_token stop) {
  for (const DeliveryAddress& entry : deliveryAddressesFor(domain)) {
    // The stop request is checked before each new address.
    if (stop.stop_requested()) return false;
    SmtpClient client(entry.address, kSmtpPort, stop);
    // Only the first address that accepts a connection is used. A failure after connecting ends
    // the attempt without trying later addresses.
    if (client.Connect()) return sendAndQuit(client, message);
  }
  return false;
}

}  // namespace osm::act
