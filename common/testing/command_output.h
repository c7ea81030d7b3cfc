// Runs a shell command for a test and collects what it writes to its standard
// output (a command ending in " 2>&1" gives its errors too).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace osm::testing {

struct CommandOutcome {
  int exitCode = -1;  // -1 when it could not be started or ended by a signal
  std::string output;
};

inline CommandOutcome runCommand(const std::string& command) {
  CommandOutcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) outcome.output.append(buffer, n);
  const int status = ::pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

inline std::string commandOutput(const std::string& command) { return runCommand(command).output; }

}  // namespace osm::testing
