/*
 * Runs an osmdataengine child process for end-to-end tests inside a private temporary directory.
 * The constructors lay out the data, run and config directories, write the PAM and NSS wrapper
 * account files, start the board simulator and pick a loopback port. spawn forks the engine with
 * those accounts in its environment and its output appended to a log. start, restart and
 * restartWithoutLocalSocket then poll until the engine serves. kill, stop and pause signal the
 * recorded pid, and unreadBytes reads the kernel's TCP tables to find the client bytes a paused
 * engine has not read.
 */
#include "engine_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/wait_until.h"
#include "unique_fd.h"

namespace osm::client::testing {
namespace {

using namespace std::chrono_literals;

// Binary mode writes the text byte for byte. Opening the file truncates what was there before.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// True only while something accepts TCP connections on that loopback port. The descriptor closes
// on return, so each probe opens a connection and drops it at once.
bool canConnect(uint16_t port) {
  const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

// Polls without blocking until the child is reaped. If the limit passes first, the child is
// killed, reaped and -1 is returned. Otherwise a normal exit gives its exit code and a death by
// signal gives 128 plus the signal number, for example 143 after SIGTERM (15).
int waitExit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  if (!::osm::testing::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// A missing file yields an empty string, so log() and actions() can be polled before the engine
// has written anything.
std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binding to port 0 lets the kernel choose a port, and getsockname reads that choice back. The
// socket closes on return, so the port is only unused at that moment and is not held for the
// engine.
uint16_t freeLoopbackPort() {
  const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free port");
  }
  return ntohs(address.sin_port);
}

// mkdtemp fills in the XXXXXX inside the buffer, so the pattern must be a writable string.
EngineHarness::EngineHarness() {
  std::string pattern = (fs::temp_directory_path() / "osm-rpc-e2e-XXXXXX").string();
  dir_ = ::mkdtemp(pattern.data());
  data_ = dir_ / "data";
  run_ = dir_ / "run";
  configHome_ = dir_ / "config";
  for (const fs::path& d : {data_, run_, configHome_, dir_ / "pam"}) fs::create_directories(d);
  // Other users of the machine reach the local socket (whose own mode decides).
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::copy_file(fs::path(OSM_BRD15_DIR) / "mbconfig.txt", data_ / "mbconfig.txt");
  fs::copy_file(OSM_MBCONF_FILE, data_ / "mbconf");

  // The engine's "osm" service and the fallback "other" service both check auth and account with
  // the matrix module. Each matrix line names a user, a password and a service.
  const std::string module = OSM_PAM_MATRIX_MODULE;
  const std::string service = "auth required " + module + "\naccount required " + module + "\n";
  writeText(dir_ / "pam" / "osm", service);
  writeText(dir_ / "pam" / "other", "auth required " + module + "\naccount required " + module + "\n");
  writeText(dir_ / "matrix", "admin:secret:osm\nplain:plainpw:osm\n");
  // The uids 1001 and 1002 match the setpriv calls in the tests. Group osmadmins (gid 2000) lists
  // only admin, and spawn names it as the administrators group.
  writeText(dir_ / "passwd",
            "root:x:0:0:root:/root:/bin/sh\n"
            "admin:x:1001:1001:Administrator:/nonexistent:/bin/sh\n"
            "plain:x:1002:1002:Plain User:/nonexistent:/bin/sh\n");
  writeText(dir_ / "group",
            "root:x:0:\nadmin:x:1001:\nplain:x:1002:\nosmadmins:x:2000:admin\n");

  // The client library in this process keeps its files here.
  ::setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
  ::setenv("OSM_RUN_DIR", run_.c_str(), 1);
  sim_.emplace(boardsim::testing::BoardSimProcess::fromFile(fs::path(OSM_BRD15_DIR) / "board.sim"));
  // The port is chosen once, so a restarted engine listens on the same address and clients keep
  // their server text and trust entry.
  port_ = freeLoopbackPort();
}

// Builds everything through the default constructor first, then replaces its simulator with one
// made from the board file plus the extra text. bmc_ makes spawn also hand the simulator to the
// engine as OSM_IPMI.
EngineHarness::EngineHarness(std::string extraBoardText) : EngineHarness() {
  std::ifstream in(fs::path(OSM_BRD15_DIR) / "board.sim");
  std::stringstream board;
  board << in.rdbuf() << "\n" << extraBoardText;
  // The first simulator is destroyed before its replacement is built.
  sim_.reset();
  sim_.emplace(boardsim::testing::BoardSimProcess::fromText(board.str()));
  bmc_ = true;
}

// The engine is killed before the simulator it talks to goes away. Errors from removing the
// directory are ignored, so the destructor does not throw.
EngineHarness::~EngineHarness() {
  if (pid_ > 0) kill();
  sim_.reset();
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

// Rewrites the osm service with pam_faildelay as an optional first auth line. Its path is found
// two directories above the matrix module, under security.
void EngineHarness::delayFailedPasswords(std::chrono::microseconds delay) {
  const std::string module = OSM_PAM_MATRIX_MODULE;
  const fs::path faildelay = fs::path(module).parent_path().parent_path() / "security" / "pam_faildelay.so";
  writeText(dir_ / "pam" / "osm", "auth optional " + faildelay.string() + " delay=" + std::to_string(delay.count()) +
                                      "\nauth required " + module + "\naccount required " + module + "\n");
}

std::vector<std::string> EngineHarness::accountEnvironment() const {
  return {"LD_PRELOAD=libpam_wrapper.so libnss_wrapper.so",
          "PAM_WRAPPER=1",
          "PAM_WRAPPER_SERVICE_DIR=" + (dir_ / "pam").string(),
          "PAM_MATRIX_PASSWD=" + (dir_ / "matrix").string(),
          "NSS_WRAPPER_PASSWD=" + (dir_ / "passwd").string(),
          "NSS_WRAPPER_GROUP=" + (dir_ / "group").string(),
          // The wrappers' deep binding of libc cannot work under the sanitizers.
          "NSS_WRAPPER_DISABLE_DEEPBIND=1", "PAM_WRAPPER_DISABLE_DEEPBIND=1", "UID_WRAPPER_DISABLE_DEEPBIND=1"};
}

// The engine gets an explicit environment: the account variables, the settings below, and PATH,
// UBSAN_OPTIONS, TZ and OSM_FAN_CONTROL_WAITS only when they are set here. The char pointers point
// into args and env, which outlive the fork and exec.
pid_t EngineHarness::spawn(const fs::path& logFile, const fs::path& runDir) const {
  std::vector<std::string> args = {OSM_ENGINE_BINARY, "--data-dir", data_.string(),
                                   "--config", (dir_ / "absent.conf").string(),
                                   "--listen", server(), "--run-dir", runDir.string()};
  std::vector<std::string> env = accountEnvironment();
  env.push_back("OSM_SMB_DEVICE=" + sim_->deviceSetting());
  if (bmc_) env.push_back("OSM_IPMI=" + sim_->deviceSetting());
  env.push_back("OSM_ACTIONS_RECORD=" + (dir_ / "actions.log").string());
  env.push_back("OSM_ADMIN_GROUP=osmadmins");
  // The sanitizer's dlopen stands between the engine and its RUNPATH.
  env.push_back(std::string("LD_LIBRARY_PATH=") + OSM_LIBRARY_DIR);
  // The sanitizer runtime cannot come first when the wrappers are preloaded.
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  // ASAN_OPTIONS the caller already set are appended after the link-order option rather than
  // dropped.
  if (const char* given = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + given;
  env.push_back(asan);
  for (const char* keep : {"PATH", "UBSAN_OPTIONS", "TZ", "OSM_FAN_CONTROL_WAITS"}) {
    if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
  }
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // In the child, stdout and stderr both append to the log file. If execve fails, _exit(127) ends
  // the child without running the parent's exit handlers.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// Removing the old log first means waitServing's "started in engine mode" check sees only this
// run's output.
void EngineHarness::start() {
  fs::remove(dir_ / "engine.log");
  pid_ = spawn(dir_ / "engine.log", run_);
  waitServing();
}

// All three must hold at once: the TCP port accepts, the socket file exists, and the log has the
// start line. After 60 s it throws with the log attached.
void EngineHarness::waitServing() {
  const bool serving = ::osm::testing::waitUntil(
      [&] {
        return canConnect(port_) && fs::exists(run_ / "osmdataengine.sock") &&
               log().find("started in engine mode") != std::string::npos;
      },
      60s);
  if (!serving) throw std::runtime_error("the engine did not come up:\n" + log());
}

// The child is reaped at once so pid_ can reset to -1. The destructor and the restart methods test
// pid_ > 0 before calling kill.
void EngineHarness::kill() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int EngineHarness::stop() {
  ::kill(pid_, SIGTERM);
  const int status = waitExit(pid_, 60s);
  pid_ = -1;
  return status;
}

// pid_ stays set, so a later kill or restart still ends the stopped engine, since SIGKILL also
// ends a stopped process.
void EngineHarness::pause() { ::kill(pid_, SIGSTOP); }

// Each /proc/net/tcp or tcp6 line holds a slot, the local address:port, the remote address, a hex
// state (01 is established) and tx:rx queue sizes in hex. Only established sockets whose local
// port is the engine's count, which means the engine's accepted ends. For example, queues
// "00000000:00000040" add 64.
std::size_t EngineHarness::unreadBytes() const {
  constexpr const char* kEstablished = "01";
  std::size_t total = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // column titles
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;
      if (!(fields >> slot >> local >> remote >> state >> queues) || state != kEstablished) continue;
      const auto colon = local.rfind(':');
      const auto split = queues.find(':');
      if (colon == std::string::npos || split == std::string::npos) continue;
      if (std::stoul(local.substr(colon + 1), nullptr, 16) != port_) continue;
      total += std::stoul(queues.substr(split + 1), nullptr, 16);
    }
  }
  return total;
}

// Uses SIGKILL, so it works on a paused engine too. The data directory, and with it the
// certificate, is kept.
void EngineHarness::restart() {
  if (pid_ > 0) kill();
  start();
}

// Like start, except that it waits for the log's "no local socket" line instead of the socket
// file.
void EngineHarness::restartWithoutLocalSocket() {
  if (pid_ > 0) kill();
  fs::remove(dir_ / "engine.log");
  pid_ = spawn(dir_ / "engine.log", run_);
  const bool serving = ::osm::testing::waitUntil(
      [&] {
        const std::string text = log();
        return canConnect(port_) && text.find("started in engine mode") != std::string::npos &&
               text.find("no local socket") != std::string::npos;
      },
      60s);
  if (!serving) throw std::runtime_error("the engine did not come up:\n" + log());
}

// The second engine writes its own log and uses run2, but shares the port and the data directory.
// It waits for "serving" or "cannot listen", ignores a timeout, then sends SIGTERM and reaps it.
std::pair<int, std::string> EngineHarness::runSecondEngine(std::chrono::milliseconds limit) {
  const fs::path logFile = dir_ / "second.log";
  fs::create_directories(dir_ / "run2");
  const pid_t pid = spawn(logFile, dir_ / "run2");
  ::osm::testing::waitUntil(
      [&] {
        const std::string log = readWhole(logFile);
        return log.find("serving") != std::string::npos || log.find("cannot listen") != std::string::npos;
      },
      limit);
  ::kill(pid, SIGTERM);
  const int status = waitExit(pid, 60s);
  return {status, readWhole(logFile)};
}

// Both functions re-read their file on every call, so polling sees new lines.
std::string EngineHarness::log() const { return readWhole(dir_ / "engine.log"); }
std::string EngineHarness::actions() const { return readWhole(dir_ / "actions.log"); }

}  // namespace osm::client::testing
