/*
 * Launches the simulator binary with posix_spawn on a board description copied into a fresh
 * private temporary directory, with its stderr sent to a log file there. start() declares
 * readiness once a control command gets through, and fails with the log contents if the child
 * exits first. Queries and request counting go through the control socket, counting being a line
 * scan of the "log" command's output. stop() sends SIGTERM, falls back to SIGKILL, and reaps; the
 * destructor stops the process and deletes the directory.
 */
#include "boardsim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "testing/wait_until.h"

extern char** environ;

namespace osm::boardsim::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartTimeout = 60s;
constexpr auto kStopTimeout = 30s;
constexpr auto kPoll = 2ms;  // the simulator starts in a few milliseconds, and tests start many

fs::path makePrivateDir() {
  // mkdtemp replaces the trailing XXXXXX in place and creates the directory with owner-only
  // access.
  std::string pattern = (fs::temp_directory_path() / "osm-boardsim-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  return pattern;
}

// Waits for the child to end, up to `timeout`; its wait status, or none.
std::optional<int> reap(pid_t pid, std::chrono::milliseconds timeout) {
  int status = 0;
  pid_t done = 0;
  // waitpid with WNOHANG returns 0 while the child runs, its pid once it has ended, and -1 on an
  // error such as no such child, which also ends the wait.
  const bool ended = ::osm::testing::waitUntil(
      [&] {
        done = ::waitpid(pid, &status, WNOHANG);
        return done != 0;
      },
      timeout, kPoll);
  if (!ended) return std::nullopt;
  // A waitpid error is reported as status -1.
  return done == pid ? status : -1;
}

}  // namespace

BoardSimProcess::BoardSimProcess(fs::path dir) : dir_(std::move(dir)), socketPath_(dir_ / "board.sock") {}

BoardSimProcess BoardSimProcess::fromFile(const fs::path& boardFile) {
  BoardSimProcess process(makePrivateDir());
  fs::copy_file(boardFile, process.dir_ / "board.sim");
  process.start();
  return process;
}

BoardSimProcess BoardSimProcess::fromText(const std::string& boardText) {
  BoardSimProcess process(makePrivateDir());
  // The temporary stream is flushed and closed at the end of this statement, before start() reads
  // the file.
  std::ofstream(process.dir_ / "board.sim") << boardText;
  process.start();
  return process;
}

// The moved-from object is left with an empty directory and pid -1, so its destructor neither
// signals a process nor deletes files.
BoardSimProcess::BoardSimProcess(BoardSimProcess&& other) noexcept
    : dir_(std::exchange(other.dir_, {})),
      socketPath_(std::exchange(other.socketPath_, {})),
      pid_(std::exchange(other.pid_, -1)) {}

void BoardSimProcess::start() {
  const std::string binary = OSM_BOARDSIM_BINARY;
  const std::string board = (dir_ / "board.sim").string();
  const std::string socket = socketPath_.string();
  const std::string log = logPath().string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC gives every start, including startAgain, a fresh log file.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>("--board"),
                          const_cast<char*>(board.c_str()), const_cast<char*>("--socket"),
                          const_cast<char*>(socket.c_str()), nullptr};
  // A test runner started in the background may ignore or block the stop
  // signals; the simulator must see them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t stopSignals, none;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigemptyset(&none);
  // The defaults and the empty mask take effect only with the matching flags set.
  posix_spawnattr_setsigdefault(&attributes, &stopSignals);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // posix_spawn reports failure through its return value, not errno.
  const int rc = ::posix_spawn(&pid_, binary.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + binary);
  }
  // Ready when the control socket (bound last) answers a command.
  bool exited = false;
  const bool listening = ::osm::testing::waitUntil(
      [&] {
        // The control socket is bound after the device socket, so an answered command means both
        // accept connections.
        if (ctl({"board-number"}).delivered) return true;
        // A zero timeout checks once without blocking; a child that has ended is reaped here.
        exited = reap(pid_, 0ms).has_value();
        return exited;
      },
      kStartTimeout, kPoll);
  if (exited) {
    pid_ = -1;
    std::ifstream in(logPath());
    std::string why((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    throw std::runtime_error("osm-boardsim exited at start: " + why);
  }
  if (!listening) {
    // Stops the child before throwing so no process is left behind.
    stop();
    throw std::runtime_error("osm-boardsim did not start listening");
  }
}

size_t BoardSimProcess::requestCount(std::string_view fragment) const {
  const std::string log = ctlText({"log"});
  size_t count = 0;
  // Each line is counted at most once however often the fragment occurs in it. For example, the
  // fragment "a" in "a\nb a\n" counts 2.
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    if (std::string_view(log).substr(start, end - start).find(fragment) != std::string_view::npos) ++count;
    start = end + 1;
  }
  return count;
}

bool BoardSimProcess::waitForRequests(std::string_view fragment, size_t count, std::chrono::milliseconds limit) const {
  // Each check fetches and scans the whole request log again.
  return ::osm::testing::waitUntil([&] { return requestCount(fragment) >= count; }, limit);
}

ControlReply BoardSimProcess::ctl(const std::vector<std::string>& words) const {
  return sendControl(socketPath_.string(), words);
}

std::string BoardSimProcess::ctlText(const std::vector<std::string>& words) const {
  const ControlReply reply = ctl(words);
  if (!reply.ok) throw std::runtime_error("ctl " + (words.empty() ? "" : words[0]) + ": " + reply.text);
  return reply.text;
}

int BoardSimProcess::stop() {
  // A pid of -1 marks a process that was never started, already stopped, or moved away.
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  // Up to 30 s for a clean exit, then SIGKILL and up to another 30 s.
  auto status = reap(pid_, kStopTimeout);
  if (!status) {
    ::kill(pid_, SIGKILL);
    status = reap(pid_, kStopTimeout);
  }
  // Cleared even if the child could not be reaped, so a second stop() does nothing.
  pid_ = -1;
  return status.value_or(-1);
}

BoardSimProcess::~BoardSimProcess() {
  stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

}  // namespace osm::boardsim::testing
