// An osmdataengine serving remote calls for a test: the board simulator with
// BRD15, the real hardware access and action libraries, a private data and
// run directory, a free loopback port, and accounts from pam_wrapper,
// pam_matrix and nss_wrapper (never the machine's own):
//
//   admin / secret      member of the administrators group "osmadmins"
//   plain / plainpw     a valid user who is not an administrator
//
// The engine keeps its data directory (and so its certificate) across
// restart(); each harness has its own user configuration directory, which
// the client library uses for its trust store and alert-log copy.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "boardsim_process.h"

namespace osm::client::testing {

namespace fs = std::filesystem;

class EngineHarness {
 public:
  EngineHarness();
  // BRD15 with this text added to its description (a `bmc` and its records, say);
  // the engine reaches that BMC through the same simulator socket.
  explicit EngineHarness(std::string extraBoardText);
  ~EngineHarness();
  EngineHarness(const EngineHarness&) = delete;
  EngineHarness& operator=(const EngineHarness&) = delete;

  // Makes the PAM stack sleep this long after a wrong password, as Debian's
  // default stack does (about 2 s); before start().
  void delayFailedPasswords(std::chrono::microseconds delay);
  // Starts the engine and waits until it serves calls and has read its records.
  void start();
  // SIGKILL (no goodbye to connected clients) or SIGTERM; then reaped.
  void kill();
  int stop();
  void pause();   // SIGSTOP: calls made now stay in flight
  // Bytes that reached the engine's established connections but that it has not
  // read yet (the receive queues of its port): calls made while it is paused.
  std::size_t unreadBytes() const;
  void restart();
  // Kills the engine and starts it again, waiting only for its network port and
  // records: for a run directory the engine is expected to refuse.
  void restartWithoutLocalSocket();

  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  uint16_t port() const { return port_; }
  const fs::path& dataDir() const { return data_; }
  const fs::path& runDir() const { return run_; }
  const fs::path& configHome() const { return configHome_; }
  std::string log() const;
  std::string actions() const;
  boardsim::testing::BoardSimProcess& simulator() { return *sim_; }
  // Variables for another engine or a helper process with the same accounts.
  std::vector<std::string> accountEnvironment() const;
  // Starts a second engine on the same port and data; its exit status and log.
  std::pair<int, std::string> runSecondEngine(std::chrono::milliseconds limit);

 private:
  pid_t spawn(const fs::path& logFile, const fs::path& runDir) const;
  void waitServing();

  fs::path dir_, data_, run_, configHome_;
  uint16_t port_ = 0;
  std::optional<boardsim::testing::BoardSimProcess> sim_;
  bool bmc_ = false;
  pid_t pid_ = -1;
};

// The first free loopback TCP port the kernel hands out.
uint16_t freeLoopbackPort();

std::string readWhole(const fs::path& path);

}  // namespace osm::client::testing
