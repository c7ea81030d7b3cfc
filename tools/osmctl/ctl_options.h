// osmctl's command line: global options, then a command and its arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace osm::ctl {

struct CtlOptions {
  std::optional<std::string> server;  // host[:port]; none: this machine
  std::optional<std::string> user;
  std::optional<std::string> domain;
  std::optional<std::string> passwordFile;
  std::string passwordVariable = "OSM_PASSWORD";
  bool json = false;
  bool assumeYes = false;
  bool help = false;
  std::string command;
  std::vector<std::string> arguments;
};

// nullopt with `error` for a malformed command line. A password is never
// taken from the command line.
std::optional<CtlOptions> parseCtlOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kCtlUsage;

}  // namespace osm::ctl
