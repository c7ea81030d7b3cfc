/*
 * A single-threaded poll loop serves a Board over two Unix stream sockets and stops on SIGTERM or
 * SIGINT. Each round rebuilds the pollfd array: the stop signalfd, the device listener, the
 * control listener, then one slot per open connection, in list order. Device connections carry
 * binary frames that are decoded, answered by Board::serve and queued back, several per read if
 * several arrived. Control connections carry one text command, get one reply and are then closed.
 * Between events a one-second deadline drives Board::tick, and serve() sets up the signals and
 * sockets before running the loop and removes the socket files afterwards.
 */
#include "server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <vector>

#include "control_commands.h"
#include "control_wire.h"
#include "log.h"
#include "sim_wire.h"
#include "text_tokens.h"
#include "unique_fd.h"

namespace osm::boardsim {
namespace {

namespace wire = hw::wire;
using Clock = std::chrono::steady_clock;

// A control connection that buffers more than this many bytes without a newline is dropped without
// a reply.
constexpr size_t kMaxControlLine = 4096;

// While `out` holds unsent bytes the loop polls the connection for POLLOUT only, so no further
// input is read until the reply has drained.
struct Connection {
  UniqueFd fd;
  bool control = false;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  bool closeAfterWrite = false;
};

// Operator actions that change what the driver sees are worth a line in the log;
// queries are not.
bool changesTheBoard(const std::vector<std::string>& words) {
  // A command word alone never counts, except for the verbs in the first list; "bmc" and the last
  // two verbs need a second word, and for "bmc" the listed query subcommands are excluded.
  if (words.empty()) return false;
  const std::string& verb = words[0];
  if (verb == "poke" || verb == "set" || verb == "stop" || verb == "chip") return true;
  if (verb == "bmc") return words.size() > 1 && words[1] != "sdr" && words[1] != "sel" && words[1] != "fru" &&
                            words[1] != "flash" && words[1] != "watchdog" && words[1] != "counts";
  return (verb == "board-number" || verb == "log") && words.size() > 1;
}

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// A socket file left behind by a simulator that died is removed; one that
// still answers belongs to a running simulator and is left alone.
bool claimPath(const std::string& path, const sockaddr_un& address, std::string& error) {
  // A successful connect means a live listener owns the path. A refused connect, or no file at
  // all, leads to unlink, whose failure on a missing file is harmless.
  UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (probe && ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    error = path + " is in use by a running simulator";
    return false;
  }
  ::unlink(path.c_str());
  return true;
}

UniqueFd listenAt(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed, so refusing paths that fill sun_path completely keeps room for the
  // terminating NUL.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = "socket path empty or too long: " + path;
    return {};
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  if (!claimPath(path, address, error)) return {};
  // Non-blocking, so Server::accept can drain the backlog until accept4 fails with EAGAIN.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 64) != 0) {
    error = errnoText("cannot listen on " + path);
    return {};
  }
  return fd;
}

class Server {
 public:
  Server(Board& board, UniqueFd device, UniqueFd control, UniqueFd signals)
      : board_(board), device_(std::move(device)), control_(std::move(control)), signals_(std::move(signals)) {}

  void run();

 private:
  void accept(int listener, bool control);
  // False when the connection is to be dropped.
  bool receive(Connection& c);
  bool flush(Connection& c);
  void serveFrames(Connection& c);
  void serveControl(Connection& c);

  Board& board_;
  UniqueFd device_, control_, signals_;
  // A std::list, because run() erases entries while walking it alongside the pollfd slots and the
  // remaining iterators must stay valid.
  std::list<Connection> connections_;
};

void Server::accept(int listener, bool control) {
  for (;;) {
    // Accepts until the listener has nothing pending; new connections go to the end of the list
    // and get pollfd slots on the next round.
    UniqueFd fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) return;
    logLine(Level::Debug, control ? "control connection" : "device connection opened");
    connections_.push_back(Connection{std::move(fd), control, {}, {}, false});
  }
}

// Drains the socket into `in`. EOF or a hard error returns false, but the bytes read before that
// stay buffered for the caller to serve.
bool Server::receive(Connection& c) {
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(c.fd.get(), buffer, sizeof buffer, 0);
    if (n > 0) {
      c.in.insert(c.in.end(), buffer, buffer + n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// Partial sends drop the sent prefix and retry. A would-block with bytes left returns true. Once
// everything is sent, the result is false when the connection was marked to close.
bool Server::flush(Connection& c) {
  while (!c.out.empty()) {
    const ssize_t n = ::send(c.fd.get(), c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(c.out.begin(), c.out.begin() + n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return !c.closeAfterWrite;
}

// `used` counts the consumed bytes, so the buffer is compacted once at the end instead of after
// each frame. For example, a frame announcing 3 input bytes with only 2 of them arrived stops the
// loop and waits for the next receive.
void Server::serveFrames(Connection& c) {
  size_t used = 0;
  while (c.in.size() - used >= wire::kRequestHeaderSize) {
    const std::span<const uint8_t> pending(c.in.data() + used, c.in.size() - used);
    const auto header = wire::decodeRequestHeader(pending);
    if (!header) {
      // A peer that breaks the framing cannot be resynchronised: hang up.
      logLine(Level::Warning, "malformed request frame; closing the connection");
      c.in.clear();
      c.closeAfterWrite = true;
      return;
    }
    if (pending.size() < wire::kRequestHeaderSize + header->inputLength) break;
    const auto input = pending.subspan(wire::kRequestHeaderSize, header->inputLength);
    // The board sees the caller's output capacity; the reply frame carries only `reply.length`
    // bytes of the output buffer.
    const ServedReply reply = board_.serve(header->code, input, header->outputCapacity);
    const auto frame = wire::encodeReply(reply.ok, std::span(reply.output).first(reply.length));
    c.out.insert(c.out.end(), frame.begin(), frame.end());
    used += wire::kRequestHeaderSize + header->inputLength;
  }
  c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(used));
}

void Server::serveControl(Connection& c) {
  // Only the first line is served; anything buffered after it is discarded, because the connection
  // closes after the reply.
  const auto newline = std::find(c.in.begin(), c.in.end(), uint8_t{'\n'});
  if (newline == c.in.end()) {
    // The connection is closed with nothing to send, so run() drops it at once.
    if (c.in.size() > kMaxControlLine) {
      c.in.clear();
      c.closeAfterWrite = true;
    }
    return;
  }
  const std::string line(c.in.begin(), newline);
  c.in.clear();
  const auto words = tokenize(line);
  // tokenize yields no words for an unterminated quote, which becomes a failed result here.
  CommandResult result = words ? runCommand(board_, *words) : CommandResult{false, "unclosed quote"};
  if (!result.ok) {
    logLine(Level::Warning, "ctl " + line + ": " + result.text);
  } else if (changesTheBoard(*words)) {
    logLine(Level::Info, "ctl " + line);
  }
  const std::string reply = result.ok ? "ok\n" + result.text : "error: " + result.text + "\n";
  c.out.assign(reply.begin(), reply.end());
  c.closeAfterWrite = true;
}

void Server::run() {
  auto nextTick = Clock::now() + std::chrono::seconds(1);
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({signals_.get(), POLLIN, 0});
    fds.push_back({device_.get(), POLLIN, 0});
    fds.push_back({control_.get(), POLLIN, 0});
    for (const auto& c : connections_)
      fds.push_back({c.fd.get(), static_cast<short>(c.out.empty() ? POLLIN : POLLOUT), 0});
    // A deadline already past gives a negative wait, which is clamped to a zero timeout.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)));
    if (ready < 0 && errno != EINTR) {
      logLine(Level::Error, errnoText("poll"));
      return;
    }
    // Advancing `nextTick` by one second, not from the current time, keeps the cadence. After a
    // 3.5 s stall the next few rounds poll with a zero timeout and tick once each until the
    // deadline is ahead again.
    if (Clock::now() >= nextTick) {
      board_.tick();
      nextTick += std::chrono::seconds(1);
    }
    if (ready <= 0) continue;
    // Any event on the signalfd ends the loop, even if reading the siginfo fails.
    if (fds[0].revents) {
      signalfd_siginfo info{};
      if (::read(signals_.get(), &info, sizeof info) == sizeof info)
        logLine(Level::Info, std::string("stopping on ") + ::strsignal(static_cast<int>(info.ssi_signo)));
      return;
    }
    // Connections first: their pollfd slots follow the three fixed ones in order.
    auto it = connections_.begin();
    // Slot i pairs with `it` because connections are added only after this walk, by accept.
    for (size_t i = 3; i < fds.size(); ++i) {
      Connection& c = *it;
      bool keep = true;
      // POLLHUP and POLLERR also go through receive, which then reports EOF or the error.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        keep = receive(c);
        // Frames buffered before the peer closed are still served; a control peer that shuts down
        // its write side after the command still gets a reply, since control connections are kept.
        if (keep || !c.in.empty()) c.control ? serveControl(c) : serveFrames(c);
        keep = keep || c.control;
      }
      if (keep && !c.out.empty()) keep = flush(c);
      // Covers connections marked to close with nothing left to send, such as a malformed frame or
      // an oversized control line.
      if (keep && c.closeAfterWrite && c.out.empty()) keep = false;
      it = keep ? std::next(it) : connections_.erase(it);
    }
    if (fds[1].revents & POLLIN) accept(device_.get(), false);
    if (fds[2].revents & POLLIN) accept(control_.get(), true);
  }
}

UniqueFd stopSignals() {
  // SIGTERM is the stop request even when the starter ignored it (an ignored
  // signal would never reach the signalfd).
  ::signal(SIGTERM, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Blocking makes both signals stay pending for the signalfd instead of terminating the process.
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return {};
  return UniqueFd(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
}

}  // namespace

// Order matters. Signals are set up before any socket exists, and the control listener is bound
// after the device listener, so a control socket that answers implies both are up. If the control
// bind fails, the device socket file is removed again.
int serve(Board& board, const std::string& socketPath) {
  std::string error;
  UniqueFd signals = stopSignals();
  if (!signals) {
    logLine(Level::Error, errnoText("signalfd"));
    return 1;
  }
  const std::string controlPath = controlSocketPath(socketPath);
  UniqueFd device = listenAt(socketPath, error);
  if (!device) {
    logLine(Level::Error, error);
    return 1;
  }
  UniqueFd control = listenAt(controlPath, error);
  if (!control) {
    logLine(Level::Error, error);
    ::unlink(socketPath.c_str());
    return 1;
  }
  logLine(Level::Info, "serving on " + socketPath + " (control " + controlPath + ")");
  // run returns on a stop signal or a poll failure; either way both socket files are unlinked
  // afterwards.
  Server(board, std::move(device), std::move(control), std::move(signals)).run();
  ::unlink(socketPath.c_str());
  ::unlink(controlPath.c_str());
  logLine(Level::Info, "stopped");
  return 0;
}

}  // namespace osm::boardsim
