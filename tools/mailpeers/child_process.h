// A peer process the harness started: terminated and reaped when the owner goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace osm::mailpeers {

class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts argv[0] (an absolute path) with the output going to `logFile` (or nowhere).
  ChildProcess(const std::vector<std::string>& argv, const std::string& logFile = "/dev/null");
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { stop(); }

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // SIGTERM, then SIGKILL after two seconds; always reaped. Returns the wait status.
  int stop();
  // Waits for the process to end by itself; returns the wait status.
  int wait();

 private:
  pid_t pid_ = -1;
};

// Runs a command to its end; true when it exited with status 0.
bool runCommand(const std::vector<std::string>& argv);

}  // namespace osm::mailpeers
