// One delivery attempt of a message, either to a given SMTP server (with optional
// AUTH LOGIN) or to the mail exchangers of a domain (without authentication).
#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "mail_message.h"

namespace osm::act {

bool deliverToServer(MailMessage& message, const std::string& server, const std::optional<std::string>& userName,
                     const std::optional<std::string>& password, std::stop_token stop = {});
bool deliverToDomain(MailMessage& message, const std::string& domain, std::stop_token stop = {});

}  // namespace osm::act
