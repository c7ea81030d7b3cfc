/*
 * Carries out each service-manager step by running systemctl and modprobe as child commands, and
 * by creating or removing files through directory descriptors that stay open for the manager's
 * life. open decides which directory must open: modules-load.d for a driver, the unit directory
 * otherwise. The later create, lookup, stop and delete calls all resolve names relative to those
 * descriptors, so a name only ever refers to a single entry inside them. Creation is
 * all-or-nothing: a file that cannot be fully written, or a unit that systemctl refuses to enable,
 * is unlinked again.
 */
#include "service_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <span>
#include <thread>
#include <vector>

#include "command_runner.h"
#include "io_util.h"
#include "unit_file.h"
#include "unit_name.h"

namespace osm::svcsetup {
namespace {

// A stopped unit is normally reported at the first query (systemctl stop waits
// for the stop job); the bound keeps a unit that never settles from hanging us.
constexpr int kMaxStopQueries = 600;
// With the 600-query bound this caps the wait after a stop at about 600 × 100 ms = 60 seconds.
constexpr auto kStopQueryPause = std::chrono::milliseconds(100);

// An unset or empty variable yields the fallback, so SVCSETUP_UNIT_DIR= with no value keeps the
// default directory.
std::string environmentOr(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

UniqueFd openDirectory(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Examines the entry itself rather than its target, so a dangling symlink still counts as present.
bool entryExists(int directory, const std::string& name) {
  struct stat info {};
  return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Creates `name` in `directory` with `text`; never replaces or follows an existing entry.
bool createNewFile(int directory, const std::string& name, const std::string& text) {
  // O_EXCL makes the open fail on any existing entry, and O_NOFOLLOW keeps a symlink in its place
  // from being followed.
  UniqueFd file(::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file) return false;
  // The write, the fsync and the reset must all succeed; otherwise the partly written file is
  // unlinked so no truncated unit or list stays behind.
  const bool written = writeAll(file.get(), {reinterpret_cast<const uint8_t*>(text.data()), text.size()}) &&
                       ::fsync(file.get()) == 0 && file.reset();
  if (!written) ::unlinkat(directory, name.c_str(), 0);
  return written;
}

// Returns an empty string when the file cannot be opened, is a symlink or is empty. Reading stops
// at end of file, on a read error, or once at least 64 KiB are held; the last 4096-byte chunk may
// overshoot that.
std::string readSmallFile(int directory, const std::string& name) {
  UniqueFd file(::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::string text;
  if (!file) return text;
  char buffer[4096];
  ssize_t count = 0;
  while (text.size() < 65536 && (count = ::read(file.get(), buffer, sizeof(buffer))) > 0) text.append(buffer, count);
  return text;
}

}  // namespace

// Each field keeps its default unless the matching SVCSETUP_ variable is set and non-empty.
ServiceManagerSettings ServiceManagerSettings::fromEnvironment() {
  ServiceManagerSettings settings;
  settings.unitDirectory = environmentOr("SVCSETUP_UNIT_DIR", settings.unitDirectory);
  settings.modulesDirectory = environmentOr("SVCSETUP_MODULES_DIR", settings.modulesDirectory);
  settings.systemctl = environmentOr("SVCSETUP_SYSTEMCTL", settings.systemctl);
  settings.modprobe = environmentOr("SVCSETUP_MODPROBE", settings.modprobe);
  return settings;
}

// Both directories are opened in either case, but only the one the command needs must succeed, so
// a program install or any uninstall may go on with modules_ closed.
std::optional<ServiceManager> ServiceManager::open(const ServiceManagerSettings& settings, bool forDriver) {
  UniqueFd units = openDirectory(settings.unitDirectory);
  UniqueFd modules = openDirectory(settings.modulesDirectory);
  if (forDriver ? !modules : !units) return std::nullopt;
  return ServiceManager(settings, std::move(units), std::move(modules));
}

int ServiceManager::systemctl(const std::string& verb, const std::string& unitName) {
  std::vector<std::string> argv{settings_.systemctl};
  // These three verbs get --quiet so only the exit status matters; for is-active, 0 means the unit
  // is active.
  if (verb == "is-active" || verb == "enable" || verb == "disable") argv.emplace_back("--quiet");
  argv.push_back(verb);
  // An empty unit name, as passed for daemon-reload, adds no argument.
  if (!unitName.empty()) argv.push_back(unitName);
  return runCommand(argv);
}

bool ServiceManager::createProgramService(const std::string& unitName, const std::string& unitText) {
  if (!createNewFile(units_.get(), unitName, unitText)) return false;
  // The reload lets systemd see the new file before enable; its own result is ignored.
  systemctl("daemon-reload", "");
  if (systemctl("enable", unitName) == 0) return true;
  ::unlinkat(units_.get(), unitName.c_str(), 0);
  systemctl("daemon-reload", "");
  return false;
}

void ServiceManager::startProgramService(const std::string& unitName) { systemctl("start", unitName); }

bool ServiceManager::createDriverService(const std::string& listName, const std::string& listText) {
  return createNewFile(modules_.get(), listName, listText);
}

void ServiceManager::startDriverService(const std::string& moduleName) {
  runCommand({settings_.modprobe, moduleName});
}

std::optional<RegisteredService> ServiceManager::openService(const std::string& serviceName, int& error) {
  // Both names come from the same escaped service name. A lookup therefore fails here only for an
  // empty name (EINVAL) or a name too long once suffixed (ENAMETOOLONG).
  const std::optional<std::string> unitName = serviceUnitName(serviceName);
  const std::optional<std::string> listName = moduleListName(serviceName);
  if (!unitName || !listName) {
    error = serviceName.empty() ? EINVAL : ENAMETOOLONG;
    return std::nullopt;
  }
  // The program unit is looked for first, so when a unit and a modules-load.d entry share the
  // name, the unit is the one found.
  if (entryExists(units_.get(), *unitName)) return RegisteredService{ServiceKindFound::program, *unitName, {}};
  // The modules directory is consulted only if it opened; the module name is the first non-comment
  // line read back from the list file.
  if (modules_ && entryExists(modules_.get(), *listName)) {
    return RegisteredService{ServiceKindFound::driver, *listName, moduleNameInList(readSmallFile(modules_.get(), *listName))};
  }
  error = ENOENT;
  return std::nullopt;
}

bool ServiceManager::stopService(const RegisteredService& service) {
  if (service.kind == ServiceKindFound::driver) {
    // A driver counts as stopped only if a module name was read from its list and modprobe -r
    // exits 0.
    return !service.moduleName.empty() && runCommand({settings_.modprobe, "-r", service.moduleName}) == 0;
  }
  if (systemctl("is-active", service.fileName) != 0) return false;  // already stopped: nothing to stop
  if (systemctl("stop", service.fileName) != 0) return false;
  // Polls is-active until it reports inactive or the 600 queries run out; once stop was accepted,
  // true is returned either way.
  for (int query = 0; query < kMaxStopQueries && systemctl("is-active", service.fileName) == 0; ++query) {
    std::this_thread::sleep_for(kStopQueryPause);
  }
  return true;
}

bool ServiceManager::deleteService(const RegisteredService& service) {
  // A driver is removed by unlinking its list file alone.
  if (service.kind == ServiceKindFound::driver) return ::unlinkat(modules_.get(), service.fileName.c_str(), 0) == 0;
  // Disable runs before the unlink so systemctl can still find the unit; a refused disable leaves
  // the file in place.
  if (systemctl("disable", service.fileName) != 0) return false;
  if (::unlinkat(units_.get(), service.fileName.c_str(), 0) != 0) return false;
  // The reload drops the removed unit from systemd; its result is ignored.
  systemctl("daemon-reload", "");
  return true;
}

}  // namespace osm::svcsetup
