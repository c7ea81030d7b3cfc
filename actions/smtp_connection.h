// One TCP connection to a mail server. Sends and receives wait at most 5 s each;
// every wait also ends when the owner asks the library to stop, so unloading it
// never waits on a silent server.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace osm::act {

inline constexpr std::chrono::milliseconds kSmtpIoTimeout{5000};
inline constexpr size_t kMaxReplyBytes = 2048;

// True when `reply` ends with a complete last line: "NNN text" or "NNN", not "NNN-".
bool isCompleteReply(std::string_view reply);

enum class ConnectResult { Connected, SocketFailed, ConnectFailed };

class SmtpConnection {
 public:
  explicit SmtpConnection(std::stop_token stop = {}) : stop_(std::move(stop)) {}

  // No connect time-out of its own; only a stop request or the kernel ends a pending connect.
  ConnectResult connect(const sockaddr_in& address);
  bool sendText(std::string_view text);
  // One receive of up to 1,024 bytes; nullopt when it fails, times out or brings nothing.
  std::optional<std::string> receiveOnce();
  // Receives until the reply's last line (code and a space) is complete, at most
  // kMaxReplyBytes; a multi-line reply may arrive in several pieces.
  std::optional<std::string> receiveReply();
  void close() { fd_.reset(); }
  bool isOpen() const { return fd_.valid(); }

 private:
  bool waitFor(short events, std::optional<std::chrono::steady_clock::time_point> deadline);

  std::stop_token stop_;
  UniqueFd fd_;
};

}  // namespace osm::act
