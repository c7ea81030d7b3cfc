/*
 * Client side of the control socket. It encodes the words as one line, connects to the ".ctl" path
 * beside the device socket, sends the line and reads until the simulator closes the connection.
 * The first received line is the status, and the rest is the output. Each send and receive is
 * limited by a 5-second timeout, so a stalled simulator yields a failure reply instead of a hang.
 */
#include "control_wire.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "io_util.h"
#include "unique_fd.h"

namespace osm::boardsim {
namespace {
// A recv that times out returns -1 with an errno other than EINTR, so the loop below reports that
// the simulator did not answer.
constexpr timeval kTimeout{5, 0};
}

std::string controlSocketPath(const std::string& deviceSocketPath) { return deviceSocketPath + ".ctl"; }

// Quoting has no escape, so a word containing a quote or a line break cannot be sent. Empty words
// and words with a space, tab or '#' are wrapped in quotes: {"set", "fan 1", "none"} becomes: set
// "fan 1" none, followed by a newline.
std::optional<std::string> encodeControlLine(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& word : words) {
    if (word.find_first_of("\"\n\r") != std::string::npos) return std::nullopt;
    if (!line.empty()) line += ' ';
    const bool quote = word.empty() || word.find_first_of(" \t#") != std::string::npos;
    line += quote ? "\"" + word + "\"" : word;
  }
  return line + "\n";
}

ControlReply sendControl(const std::string& deviceSocketPath, const std::vector<std::string>& words) {
  ControlReply reply;
  const auto line = encodeControlLine(words);
  if (!line) {
    reply.text = "a word holds a quote or a line break";
    return reply;
  }
  const std::string path = controlSocketPath(deviceSocketPath);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path also needs room for the terminating NUL, which the zeroed address already provides
  // after the memcpy.
  if (path.size() >= sizeof address.sun_path) {
    reply.text = "socket path too long";
    return reply;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &kTimeout, sizeof kTimeout);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &kTimeout, sizeof kTimeout);
  // A failed socket() is caught here by !fd. The setsockopt calls on an invalid descriptor only
  // fail.
  if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !writeAll(fd.get(), std::span(reinterpret_cast<const uint8_t*>(line->data()), line->size()))) {
    reply.text = "no simulator answers at " + path;
    return reply;
  }
  std::string received;
  char buffer[4096];
  // The loop reads until the simulator closes the connection, because that close marks the end of
  // the answer. Interrupted reads are retried.
  for (;;) {
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n > 0) {
      received.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      reply.text = "the simulator did not answer";
      return reply;
    }
  }
  const auto newline = received.find('\n');
  if (newline == std::string::npos) {
    reply.text = "the simulator closed without an answer";
    return reply;
  }
  // For "ok", the text is the rest of the reply. Otherwise the status line without its "error: "
  // prefix comes first: "error: no chip" with nothing after it gives "no chip". delivered is true
  // in both cases.
  const std::string status = received.substr(0, newline);
  reply.delivered = true;
  reply.ok = status == "ok";
  reply.text = reply.ok ? received.substr(newline + 1)
                        : (status.starts_with("error: ") ? status.substr(7) : status) + received.substr(newline + 1);
  return reply;
}

}  // namespace osm::boardsim
