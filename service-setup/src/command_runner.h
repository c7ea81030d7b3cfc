// Runs the service manager's commands (systemctl, modprobe) and waits for them.
// Their standard output goes to svcsetup's standard error, so svcsetup's own
// standard output holds only its messages.
#pragma once

#include <string>
#include <vector>

namespace osm::svcsetup {

// The command's exit status; -1 when it could not be run or did not exit.
int runCommand(const std::vector<std::string>& argv);

}  // namespace osm::svcsetup
