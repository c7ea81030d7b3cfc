// Runs Prometheus's own checker on an exposition: `promtool check metrics`
// reads it on stdin; exit status 0 is clean, 3 lint problems, 1 errors.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/command_output.h"

namespace osm::engine::testing {

struct PromtoolResult {
  int exitStatus = -1;
  std::string output;
};

inline PromtoolResult promtoolCheckMetrics(const std::string& exposition) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "osm-promtool-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  std::ofstream(pattern, std::ios::binary) << exposition;
  const osm::testing::CommandOutcome outcome = osm::testing::runCommand("promtool check metrics < '" + pattern + "' 2>&1");
  PromtoolResult result;
  result.output = outcome.output;
  result.exitStatus = outcome.exitCode;
  fs::remove(pattern);
  return result;
}

}  // namespace osm::engine::testing
