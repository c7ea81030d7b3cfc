/*
 * Runs the ipmi_sim BMC simulator as a child process for tests, inside a fresh temporary directory
 * holding its config, state, SDR cache and log. The constructor picks free loopback ports for the
 * LAN and console channels, writes the config, forks and execs the simulator, then polls the
 * console until it accepts. The destructor sends SIGTERM, reaps the child and removes the
 * directory. console() sends one command line over a new console connection, and freeIpmi() runs a
 * FreeIPMI tool against the LAN port with the login from credentials().
 */
#include "ipmi_sim_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "io_util.h"
#include "unique_fd.h"
#include "testing/command_output.h"

namespace osm::ipmi::testing {
namespace {

// A port the kernel hands out as free on loopback for `type` sockets.
uint16_t freePort(int type) {
  // The address's port stays 0, so bind lets the kernel choose one, and getsockname reads the
  // chosen port back.
  UniqueFd fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no free port");
  return ntohs(address.sin_port);
}

UniqueFd connectConsole(uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // An empty UniqueFd means nothing is listening yet; the constructor's polling loop relies on
  // this.
  if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // Testing the stream after the write catches both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

IpmiSimProcess::IpmiSimProcess() {
  // mkdtemp replaces the XXXXXX in place, so pattern ends up naming the created directory.
  char pattern[] = "/tmp/osm-ipmisim-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  lanPort_ = freePort(SOCK_DGRAM);
  consolePort_ = freePort(SOCK_STREAM);
  writeFile(dir_ / "lan.conf",
            "name \"osmtest\"\n"
            "set_working_mc 0x20\n"
            "  startlan 1\n"
            "    addr 127.0.0.1 " + std::to_string(lanPort_) + "\n"
            "    priv_limit admin\n"
            "    allowed_auths_callback none md2 md5 straight\n"
            "    allowed_auths_user none md2 md5 straight\n"
            "    allowed_auths_operator none md2 md5 straight\n"
            "    allowed_auths_admin none md2 md5 straight\n"
            "    guid a123456789abcdefa123456789abcdef\n"
            "  endlan\n"
            "  console 127.0.0.1 " + std::to_string(consolePort_) + "\n"
            "  user 2 true \"osm\" \"osmpass\" admin 10 none md2 md5 straight\n");
  std::filesystem::create_directory(dir_ / "state");
  std::filesystem::create_directory(dir_ / "sdr-cache");
  // All paths are built before fork, so the child only passes c_str() of strings that already
  // exist.
  const std::string conf = (dir_ / "lan.conf").string(), state = (dir_ / "state").string();
  const std::string log = (dir_ / "ipmi_sim.log").string();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // It writes its prompt to console connections after they closed: a broken
    // pipe must not end it (an ignored signal stays ignored across exec).
    ::signal(SIGPIPE, SIG_IGN);
    // If the log cannot be opened, the child keeps writing to the parent's stdout and stderr.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    ::execlp("ipmi_sim", "ipmi_sim", "-c", conf.c_str(), "-f", OSM_BMC01_EMU, "-s", state.c_str(), "-n",
             static_cast<char*>(nullptr));
    // Only reached when exec failed. _exit skips atexit handlers and stdio flushing inherited from
    // the parent.
    std::perror("ipmi_sim");
    ::_exit(127);
  }
  // The console comes up with the LAN channel: once it accepts, the BMC answers.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!connectConsole(consolePort_)) {
    int status = 0;
    // With WNOHANG, waitpid returns pid_ only once the child has exited. pid_ = -1 then records
    // that no live child remains.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("ipmi_sim exited; see " + log);
    }
    if (std::chrono::steady_clock::now() > end) throw std::runtime_error("ipmi_sim did not come up");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

IpmiSimProcess::~IpmiSimProcess() {
  // pid_ is positive only for a started child that was not seen to exit.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Returns false only when connecting or writing fails. A timeout or a closed connection still
// counts as success.
bool IpmiSimProcess::console(const std::string& command) const {
  UniqueFd fd = connectConsole(consolePort_);
  if (!fd) return false;
  const std::string line = command + "\n";
  if (!writeAll(fd.get(), std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()))) return false;
  // The console echoes a prompt after running the command; wait for it.
  std::string seen;
  char buffer[256];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    // MSG_DONTWAIT makes recv return at once when nothing has arrived, so the loop polls every 5
    // ms until the 5 s deadline.
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    // Waiting for a second '>' rather than the first; n == 0 means the simulator closed the
    // connection.
    if (std::count(seen.begin(), seen.end(), '>') >= 2) return true;
    if (n == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The tool's stderr goes to /dev/null. The session uses LAN 2.0 at ADMIN privilege with this
// instance's own SDR cache directory, so separate simulators never share cached SDRs.
std::string IpmiSimProcess::freeIpmi(const std::string& tool, const std::string& options) const {
  const LanCredentials login = credentials();
  const std::string command = tool + " -h 127.0.0.1:" + std::to_string(lanPort_) + " -u " + login.user + " -p " +
                              login.password + " -l ADMIN -I 3 -W opensesspriv --driver-type=LAN_2_0 --quiet-cache"
                              " --sdr-cache-directory=" + (dir_ / "sdr-cache").string() + " " + options + " 2>/dev/null";
  return osm::testing::commandOutput(command);
}

}  // namespace osm::ipmi::testing
