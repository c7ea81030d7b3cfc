/*
 * Runs a kernel watchdog device. Get only checks that the device is writable and can be disarmed,
 * without opening it. Set opens the device on demand, changes the time-out when the requested
 * period differs, and pats. Put writes the magic close character and closes the descriptor, and
 * the destructor calls Put.
 */
#include "linux_watchdog.h"

#include <fcntl.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace osm::hw {
namespace {

constexpr const char* kDefaultDevice = "/dev/watchdog";
constexpr int kMinutesFlag = 0x01;

// /dev/watchdog is the first watchdog, watchdog0 in sysfs; /dev/watchdogN is watchdogN.
std::string sysfsName(const std::string& device) {
  const auto slash = device.rfind('/');
  std::string name = slash == std::string::npos ? device : device.substr(slash + 1);
  // For example, "/dev/watchdog1" maps to "watchdog1".
  return name == "watchdog" ? "watchdog0" : name;
}

bool canBeDisarmed(const std::string& device) {
  std::ifstream nowayout("/sys/class/watchdog/" + sysfsName(device) + "/nowayout");
  int value = 1;
  // A missing file, unparsable content or any non-zero value all give false.
  return nowayout >> value && value == 0;
}

bool writeByte(int fd, char byte) { return ::write(fd, &byte, 1) == 1; }

}  // namespace

std::string linuxWatchdogDevice() {
  const char* chosen = std::getenv("OSM_WATCHDOG_DEVICE");
  // An unset or empty variable falls back to /dev/watchdog.
  const std::string device = chosen != nullptr && *chosen != '\0' ? chosen : kDefaultDevice;
  return ::access(device.c_str(), W_OK) == 0 ? device : std::string();
}

LinuxWatchdog::~LinuxWatchdog() { Put(); }

int LinuxWatchdog::Get() {
  if (fd_.valid()) return 1;
  return ::access(device_.c_str(), W_OK) == 0 && canBeDisarmed(device_) ? 1 : 0;
}

int LinuxWatchdog::Set(int count, int flags) {
  // Only the low byte of count is used, and the minutes flag multiplies it by 60. For example,
  // count 3 with flag 1 gives 180 s, and count 0x105 gives 5 s. A result of 0 disarms through Put.
  const int seconds = (count & 0xFF) * ((flags & kMinutesFlag) != 0 ? 60 : 1);
  if (seconds == 0) return Put();
  if (!fd_.valid()) {
    if (Get() != 1) return 0;
    fd_ = UniqueFd(::open(device_.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd_.valid()) return 0;
    // Resetting the cached value forces a WDIOC_SETTIMEOUT on the newly opened descriptor.
    timeoutSeconds_ = 0;
  }
  if (seconds != timeoutSeconds_) {
    // A driver whose limit is shorter keeps its own time-out; the pats still come every period.
    int asked = seconds;
    ::ioctl(fd_.get(), WDIOC_SETTIMEOUT, &asked);
    timeoutSeconds_ = seconds;
  }
  if (::ioctl(fd_.get(), WDIOC_KEEPALIVE, nullptr) == 0) return 1;
  // When the keep-alive ioctl fails, the device is patted by writing a byte instead.
  return writeByte(fd_.get(), '\0') ? 1 : 0;
}

int LinuxWatchdog::Put() {
  if (!fd_.valid()) return 1;
  const bool closed = writeByte(fd_.get(), 'V');  // the magic close: stop on close
  fd_.reset();
  // Cleared so a later Set sends the time-out again.
  timeoutSeconds_ = 0;
  return closed ? 1 : 0;
}

}  // namespace osm::hw
