// svcsetup: registers a program or a kernel module as a service that starts
// with the system, or stops and removes one.
//   svcsetup -iw FILE SERVICE   program service (systemd unit)
//   svcsetup -id FILE SERVICE   kernel module (modules-load.d entry)
//   svcsetup -u SERVICE         stop and remove
#include <iostream>
#include <string_view>
#include <vector>

#include "engine_unit.h"
#include "file_location.h"
#include "setup_actions.h"

int main(int argc, char** argv) {
  using namespace osm::svcsetup;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const SetupContext context{ServiceManagerSettings::fromEnvironment(), runningKernelModuleTree(), kEngineUnitTemplate};
  const int exitCode = runSvcsetup(arguments, context, std::cout);
  std::cout.flush();
  return exitCode;
}
