// Install and uninstall as the tool's user sees them: one message for each
// outcome on standard output, exit code 0 on success and 1 on any failure.
#pragma once

#include <ostream>
#include <string_view>

#include "command_line.h"
#include "service_manager.h"

namespace osm::svcsetup {

struct SetupContext {
  ServiceManagerSettings settings;
  std::string moduleTree;        // where a driver given by bare name is looked for
  std::string_view engineUnit;   // the engine's unit, used when the program is the engine
};

int install(const InstallCommand& command, const SetupContext& context, std::ostream& out);
int uninstall(const UninstallCommand& command, const SetupContext& context, std::ostream& out);

// Parses the arguments and runs the command they name.
int runSvcsetup(std::span<const std::string_view> arguments, const SetupContext& context, std::ostream& out);

}  // namespace osm::svcsetup
