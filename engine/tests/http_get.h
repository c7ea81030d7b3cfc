// A minimal HTTP/1.0 client for tests: one GET (or another method) to a
// loopback port, read until the server closes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace osm::engine::testing {

// status stays 0 unless it is parsed. headers holds the status line and the header lines without
// the blank-line separator, and body holds everything after it.
struct HttpAnswer {
  int status = 0;
  std::string headers;
  std::string body;
};

// A connected loopback socket, or -1.
inline int connectLoopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a failed connect the socket is closed before -1 is returned, so no descriptor is left open.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the peer sends until it closes (or an error).
inline std::string readToEnd(int fd) {
  std::string all;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A count of zero is end of stream and a negative count is an error. Both end the loop with
    // whatever was read so far.
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  return all;
}

inline std::optional<HttpAnswer> httpRequest(uint16_t port, const std::string& target, const std::string& method = "GET") {
  const int fd = connectLoopback(port);
  if (fd < 0) return std::nullopt;
  // With HTTP/1.0 and no keep-alive, the server closes after its answer, which is the point
  // readToEnd waits for.
  const std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return std::nullopt;
  }
  const std::string all = readToEnd(fd);
  ::close(fd);
  const auto headerEnd = all.find("\r\n\r\n");
  // A reply that does not start with HTTP/ or lacks the blank line yields nullopt. An empty reply
  // from a connection closed without an answer is one such case.
  if (all.compare(0, 5, "HTTP/") != 0 || headerEnd == std::string::npos) return std::nullopt;
  HttpAnswer answer;
  // Takes the three characters after the first space: "HTTP/1.0 404 Not Found" gives 404.
  answer.status = std::stoi(all.substr(all.find(' ') + 1, 3));
  answer.headers = all.substr(0, headerEnd);
  answer.body = all.substr(headerEnd + 4);
  return answer;
}

inline std::optional<HttpAnswer> httpGet(uint16_t port, const std::string& target) { return httpRequest(port, target); }

}  // namespace osm::engine::testing
