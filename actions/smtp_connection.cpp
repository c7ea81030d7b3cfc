/*
 * Wraps a TCP socket for the SMTP client, with waits that respect both a time limit and the
 * owner's stop token. waitFor polls in slices of at most 100 ms and checks the stop token between
 * them. connect, sendText and receiveOnce all wait through it, and receiveReply joins receives
 * until isCompleteReply sees a finished last line.
 */
#include "smtp_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

namespace osm::act {
namespace {

constexpr size_t kReceiveBytes = 1024;
constexpr int kStopCheckSliceMs = 100;

bool setTimeouts(int fd) {
  timeval tv{};
  // 5000 ms gives tv_sec 5 and tv_usec 0.
  tv.tv_sec = kSmtpIoTimeout.count() / 1000;
  tv.tv_usec = (kSmtpIoTimeout.count() % 1000) * 1000;
  return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

}  // namespace

bool isCompleteReply(std::string_view reply) {
  if (!reply.ends_with('\n')) return false;
  reply.remove_suffix(1);
  size_t start = reply.rfind('\n');
  std::string_view last = start == std::string_view::npos ? reply : reply.substr(start + 1);
  // Example: "250-a\r\n250 OK\r\n" drops its final newline, and its last line "250 OK\r" has a
  // space at index 3, so it is complete. "250-a\r\n" is not complete, and an empty string never
  // is.
  return last.size() < 4 || last[3] != '-';
}

bool SmtpConnection::waitFor(short events, std::optional<std::chrono::steady_clock::time_point> deadline) {
  using namespace std::chrono;
  for (;;) {
    if (stop_.stop_requested()) return false;
    int slice = kStopCheckSliceMs;
    if (deadline) {
      auto left = duration_cast<milliseconds>(*deadline - steady_clock::now()).count();
      if (left <= 0) return false;
      if (left < slice) slice = static_cast<int>(left);
    }
    pollfd p{fd_.get(), events, 0};
    int n = ::poll(&p, 1, slice);
    // Any event counts as ready, error or hang-up included; the send or recv that follows reports
    // the failure.
    if (n > 0) return true;
    // A slice that times out, or an interrupted poll, goes round the loop again.
    if (n < 0 && errno != EINTR) return false;
  }
}

ConnectResult SmtpConnection::connect(const sockaddr_in& address) {
  fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd_) return ConnectResult::SocketFailed;
  if (!setTimeouts(fd_.get())) {
    fd_.reset();
    return ConnectResult::SocketFailed;
  }
  // Non-blocking only while connecting, so that a stop request can end the wait.
  int flags = ::fcntl(fd_.get(), F_GETFL);
  ::fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (rc != 0 && errno == EINPROGRESS) {
    int error = 0;
    socklen_t len = sizeof error;
    // With no deadline, a pending connect waits until it completes, fails or a stop is requested;
    // SO_ERROR then tells whether it succeeded.
    rc = waitFor(POLLOUT, std::nullopt) && ::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
                 error == 0
             ? 0
             : -1;
  }
  ::fcntl(fd_.get(), F_SETFL, flags);
  if (rc != 0) {
    fd_.reset();
    return ConnectResult::ConnectFailed;
  }
  return ConnectResult::Connected;
}

bool SmtpConnection::sendText(std::string_view text) {
  auto deadline = std::chrono::steady_clock::now() + kSmtpIoTimeout;
  while (!text.empty()) {
    if (!waitFor(POLLOUT, deadline)) return false;
    ssize_t n = ::send(fd_.get(), text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::optional<std::string> SmtpConnection::receiveOnce() {
  if (!waitFor(POLLIN, std::chrono::steady_clock::now() + kSmtpIoTimeout)) return std::nullopt;
  std::string reply(kReceiveBytes, '\0');
  ssize_t n;
  do {
    n = ::recv(fd_.get(), reply.data(), reply.size(), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  reply.resize(static_cast<size_t>(n));
  return reply;
}

std::optional<std::string> SmtpConnection::receiveReply() {
  std::string reply;
  while (!isCompleteReply(reply)) {
    auto piece = receiveOnce();
    // Pieces of up to 1024 bytes may add up to at most 2048, so a third full piece ends the reply
    // with nullopt.
    if (!piece || reply.size() + piece->size() > kMaxReplyBytes) return std::nullopt;
    reply += *piece;
  }
  return reply;
}

}  // namespace osm::act
