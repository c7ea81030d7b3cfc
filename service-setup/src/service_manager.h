// The service manager as svcsetup sees it, realised on systemd: a program
// service is a unit file in the unit directory, enabled and started with
// systemctl; a driver service is a modules-load.d entry loaded with modprobe.
// Every directory and command can be moved by the environment, so tests run
// without touching the machine's systemd.
#pragma once

#include <optional>
#include <string>

#include "unique_fd.h"

namespace osm::svcsetup {

struct ServiceManagerSettings {
  std::string unitDirectory = "/etc/systemd/system";   // $SVCSETUP_UNIT_DIR
  std::string modulesDirectory = "/etc/modules-load.d";  // $SVCSETUP_MODULES_DIR
  std::string systemctl = "systemctl";                  // $SVCSETUP_SYSTEMCTL
  std::string modprobe = "modprobe";                    // $SVCSETUP_MODPROBE

  static ServiceManagerSettings fromEnvironment();
};

enum class ServiceKindFound { program, driver };

// A registered service, found by its name.
struct RegisteredService {
  ServiceKindFound kind;
  std::string fileName;    // unit or modules-load.d file name, free of '/'
  std::string moduleName;  // drivers only
};

class ServiceManager {
 public:
  // nullopt when a directory the command needs cannot be opened.
  static std::optional<ServiceManager> open(const ServiceManagerSettings& settings, bool forDriver);

  // Writes the unit (never over an existing file), reloads systemd and enables
  // it; a refused enable removes the unit again. False when anything failed.
  bool createProgramService(const std::string& unitName, const std::string& unitText);
  void startProgramService(const std::string& unitName);
  bool createDriverService(const std::string& listName, const std::string& listText);
  void startDriverService(const std::string& moduleName);

  // nullopt with `error` (an errno value) when no service has that name.
  std::optional<RegisteredService> openService(const std::string& serviceName, int& error);
  // True when the service was running and the stop was accepted; then waits
  // until it no longer runs.
  bool stopService(const RegisteredService& service);
  bool deleteService(const RegisteredService& service);

 private:
  ServiceManager(ServiceManagerSettings settings, UniqueFd units, UniqueFd modules)
      : settings_(std::move(settings)), units_(std::move(units)), modules_(std::move(modules)) {}

  int systemctl(const std::string& verb, const std::string& unitName);

  ServiceManagerSettings settings_;
  UniqueFd units_;
  UniqueFd modules_;  // may be closed for program services
};

}  // namespace osm::svcsetup
