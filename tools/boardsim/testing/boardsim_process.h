// Runs osm-boardsim for a test: spawns it on a board description in a private
// temporary directory, waits until it accepts, and stops and reaps it when the
// object goes away. Throws std::runtime_error when the simulator cannot start.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "control_wire.h"

namespace osm::boardsim::testing {

class BoardSimProcess {
 public:
  // The board description is copied into the private directory.
  static BoardSimProcess fromFile(const std::filesystem::path& boardFile);
  static BoardSimProcess fromText(const std::string& boardText);

  BoardSimProcess(BoardSimProcess&& other) noexcept;
  BoardSimProcess& operator=(BoardSimProcess&&) = delete;
  BoardSimProcess(const BoardSimProcess&) = delete;
  ~BoardSimProcess();

  // The device setting for SmbDevice::Open / $OSM_SMB_DEVICE: "sim:PATH".
  std::string deviceSetting() const { return "sim:" + socketPath_.string(); }
  const std::filesystem::path& socketPath() const { return socketPath_; }
  // The simulator's stderr.
  std::filesystem::path logPath() const { return dir_ / "boardsim.log"; }
  pid_t pid() const { return pid_; }

  // A control command; the reply's text is the output (or the reason of a failure).
  ControlReply ctl(const std::vector<std::string>& words) const;
  // The output of a command that must succeed (throws otherwise).
  std::string ctlText(const std::vector<std::string>& words) const;

  // How many requests of the simulator's request log contain `fragment` (for
  // example "SmbusReadByte slave=0x30 "): how a test counts a driver's polls.
  size_t requestCount(std::string_view fragment) const;
  // Waits until that count reaches `count`; false when `limit` passed first.
  bool waitForRequests(std::string_view fragment, size_t count, std::chrono::milliseconds limit) const;

  // Stops the simulator with SIGTERM and reaps it; its exit status, or -1.
  int stop();
  // Starts it again after stop(), on the same socket and board (a simulator
  // restarted under a running client), with its request log started anew.
  void startAgain() { start(); }

 private:
  explicit BoardSimProcess(std::filesystem::path dir);
  void start();

  std::filesystem::path dir_;
  std::filesystem::path socketPath_;
  pid_t pid_ = -1;
};

}  // namespace osm::boardsim::testing
