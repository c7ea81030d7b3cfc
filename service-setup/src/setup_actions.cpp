/*
 * Turns a parsed command line into the tool's outcome. Install locates the file, opens the service
 * manager, writes the service's file and starts the service; uninstall looks the service up by
 * name, stops it and deletes it. Every failure path prints exactly one message to `out` and
 * returns 1. After a successful create, the start result does not change the exit code.
 */
#include "setup_actions.h"

#include "file_location.h"
#include "unit_file.h"
#include "unit_name.h"

namespace osm::svcsetup {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

// Full path of the file to register; prints the failure message when there is none.
std::optional<std::string> fullPathFor(const InstallCommand& command, const SetupContext& context, std::ostream& out) {
  // A program is located by the shell's rules, a driver by path or by name in context.moduleTree.
  LocatedFile located = command.kind == ServiceKind::program ? locateProgram(command.file)
                                                             : locateKernelModule(command.file, context.moduleTree);
  // A driver file whose name yields no module name is reported as not found, the same as a missing
  // file.
  if (located.result == LocateResult::found && command.kind == ServiceKind::driver &&
      moduleNameOf(located.fullPath).empty()) {
    located.result = LocateResult::notFound;  // not loadable as a module
  }
  switch (located.result) {
    case LocateResult::found:
      return located.fullPath;
    case LocateResult::notFound:
      out << "Can not find the specific file!\n";
      return std::nullopt;
    case LocateResult::noFullPath:
      out << "Get file path failed!\n";
      return std::nullopt;
  }
  // Reached only for a value outside the three enumerators.
  return std::nullopt;
}

}  // namespace

int install(const InstallCommand& command, const SetupContext& context, std::ostream& out) {
  const std::optional<std::string> fullPath = fullPathFor(command, context, out);
  if (!fullPath) return kFailure;
  const bool driver = command.kind == ServiceKind::driver;
  // The manager is opened only after the file is located, so a missing file is reported before a
  // missing directory.
  std::optional<ServiceManager> manager = ServiceManager::open(context.settings, driver);
  if (!manager) {
    out << "OpenSCManager: Error!\n";
    return kFailure;
  }
  bool created = false;
  if (driver) {
    const std::string moduleName = moduleNameOf(*fullPath);
    const std::optional<std::string> listName = moduleListName(command.serviceName);
    // An empty or over-long service name gives no list name and ends in CreateService FAILED. An
    // existing entry of that name also fails, since the file is never replaced.
    created = listName && manager->createDriverService(*listName, moduleListText(moduleName, command.serviceName));
    if (created) {
      // Flushed before modprobe runs, so the message is written out before the child command
      // starts.
      out << "CreateService SUCCESS.\n" << std::flush;
      manager->startDriverService(moduleName);  // its result is not examined
      return kSuccess;
    }
  } else {
    const std::optional<std::string> unitName = serviceUnitName(command.serviceName);
    // The unit text depends on the located path: the engine's template when its base name is the
    // engine's, otherwise a simple unit.
    created = unitName && manager->createProgramService(
                              *unitName, programUnitText(*fullPath, command.serviceName, context.engineUnit));
    if (created) {
      out << "CreateService SUCCESS.\n" << std::flush;
      manager->startProgramService(*unitName);  // its result is not examined
      return kSuccess;
    }
  }
  out << "CreateService FAILED.\n";
  return kFailure;
}

int uninstall(const UninstallCommand& command, const SetupContext& context, std::ostream& out) {
  // Uninstall needs only the unit directory; driver entries are still found whenever the modules
  // directory also opens.
  std::optional<ServiceManager> manager = ServiceManager::open(context.settings, false);
  if (!manager) {
    out << "OpenSCManager: Error!\n";
    return kFailure;
  }
  int error = 0;
  const std::optional<RegisteredService> service = manager->openService(command.serviceName, error);
  if (!service) {
    // error carries the errno value from openService, printed as a number, for example 2 for a
    // name with no registered file.
    out << "OpenService FAILED: " << error << "\n";
    return kFailure;
  }
  // The stop result is ignored, so a service that was already stopped, or a driver whose unload
  // fails, is still deleted.
  manager->stopService(*service);
  if (!manager->deleteService(*service)) {
    out << "DeleteService FAILED\n";
    return kFailure;
  }
  out << "DeleteService SUCCESS\n";
  return kSuccess;
}

int runSvcsetup(std::span<const std::string_view> arguments, const SetupContext& context, std::ostream& out) {
  const Command command = parseCommandLine(arguments);
  // A command line that fits no form yields usage text, which is printed with exit code 1 and
  // nothing else run.
  if (const auto* usage = std::get_if<UsageText>(&command)) {
    out << usageText(*usage);
    return kFailure;
  }
  if (const auto* installing = std::get_if<InstallCommand>(&command)) return install(*installing, context, out);
  return uninstall(std::get<UninstallCommand>(command), context, out);
}

}  // namespace osm::svcsetup
