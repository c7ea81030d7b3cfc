// osmctl's commands over libosmextension.so, once the connection is made.
#pragma once

#include "ctl_options.h"

namespace osm::ctl {

enum ExitCode : int {
  kExitDone = 0,
  kExitUsage = 2,
  kExitLogonRefused = 3,
  kExitUnreachable = 4,
  kExitRefused = 5,
  kExitCancelled = 6,
};

// Commands that need no engine (wake, address) return without connecting.
bool needsEngine(const CtlOptions& options);
int runCommand(const CtlOptions& options);

}  // namespace osm::ctl
