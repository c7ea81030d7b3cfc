/*
 * Owns the local listening socket and its accept thread. open binds and listens; start launches
 * acceptLoop; stop wakes the loop through an eventfd, joins it, closes the listener and removes
 * the socket file. For each accepted connection the peer uid from SO_PEERCRED goes to the admit
 * callback, and only on true is the descriptor handed off. Otherwise it goes no further.
 */
#include "local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace osm::engine {
namespace {

constexpr int kBacklog = 128;

std::string lastError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

LocalSocket::~LocalSocket() { stop(); }

bool LocalSocket::open(const std::string& path, std::optional<gid_t> group, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero, which the copy below includes.
  if (path.size() >= sizeof(address.sun_path)) {
    error = "socket path too long: " + path;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) {
    error = lastError("socket");
    return false;
  }
  // Only a socket file may be replaced: a left-over one from an earlier run.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      error = path + " exists and is not a socket";
      return false;
    }
    ::unlink(path.c_str());
  }
  // Created with no access for others from the start, then given its group.
  const mode_t oldMask = ::umask(0117);
  // A umask of 0117 leaves the new file at most 0660, readable and writable by owner and group
  // only. The old mask is restored whatever bind returned.
  const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  ::umask(oldMask);
  if (bound != 0) {
    error = lastError("bind " + path);
    return false;
  }
  // The group is changed only when running as root. Otherwise the file keeps the creator's group.
  if (group && ::geteuid() == 0 && ::chown(path.c_str(), 0, *group) != 0) {
    error = lastError("chown " + path);
    ::unlink(path.c_str());
    return false;
  }
  // chmod sets 0660 regardless of the mask. A failure of either chmod or listen is reported with
  // the "listen" prefix.
  if (::chmod(path.c_str(), 0660) != 0 || ::listen(fd.get(), kBacklog) != 0) {
    error = lastError("listen " + path);
    ::unlink(path.c_str());
    return false;
  }
  // The eventfd is the loop's second poll source; stop writes to it to end the loop.
  stopEvent_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stopEvent_) {
    error = lastError("eventfd");
    ::unlink(path.c_str());
    return false;
  }
  // listener_ is set only once every step has succeeded, and start and stop both test it.
  path_ = path;
  listener_ = std::move(fd);
  return true;
}

bool LocalSocket::start(Admit admit, Handoff handoff) {
  if (!listener_) return false;
  admit_ = std::move(admit);
  handoff_ = std::move(handoff);
  try {
    // std::thread throws system_error when no thread can be created, and start then returns false.
    thread_ = std::thread(&LocalSocket::acceptLoop, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void LocalSocket::stop() {
  // One count makes the eventfd readable, so the blocked poll returns. The join ensures the loop
  // is done before the listener is closed.
  if (thread_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopEvent_.get(), &one, sizeof(one));
    thread_.join();
  }
  if (listener_) {
    listener_.reset();
    ::unlink(path_.c_str());
  }
}

void LocalSocket::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stopEvent_.get(), POLLIN, 0}};
    // EINTR restarts the wait. Any other poll error ends the thread, leaving the listener open
    // until stop.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop request wins even when a connection is pending at the same time.
    if (fds[1].revents != 0) return;
    UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    // A failed accept just waits again; on the non-blocking listener this includes EAGAIN.
    if (!connection) continue;
    ucred peer{};
    socklen_t length = sizeof(peer);
    // The length check ensures the kernel filled a whole ucred.
    if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer)) {
      continue;
    }
    if (!admit_(peer.uid)) continue;  // closed unanswered
    // handoff_ runs on this thread, so the next accept waits until it returns.
    handoff_(std::move(connection), peer.uid);
  }
}

}  // namespace osm::engine
