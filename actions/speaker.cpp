/*
 * Plays a tone of a given pitch and length on the PC speaker. It tries the evdev pcspkr device
 * first and the console's KIOCSOUND second, and falls back to a plain wait.
 */
#include "speaker.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cstring>
#include <string>

#include "interruptible_sleep.h"
#include "unique_fd.h"

namespace osm::act {
namespace {

constexpr long kPitClockHz = 1193180;

UniqueFd openSpeakerEvdev() {
  DIR* dir = ::opendir("/dev/input/by-path");
  if (!dir) return {};
  std::string path;
  while (dirent* entry = ::readdir(dir)) {
    // Takes the first directory entry whose name contains "pcspkr".
    if (std::strstr(entry->d_name, "pcspkr")) {
      path = std::string("/dev/input/by-path/") + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  if (path.empty()) return {};
  return UniqueFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
}

bool writeTone(int fd, int frequencyHz) {
  input_event event{};
  event.type = EV_SND;
  event.code = SND_TONE;
  event.value = frequencyHz;
  return ::write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

}  // namespace

void soundTone(int frequencyHz, std::chrono::milliseconds length, std::stop_token stop) {
  if (UniqueFd evdev = openSpeakerEvdev(); evdev && writeTone(evdev.get(), frequencyHz)) {
    sleepUnlessStopped(stop, length);
    // A tone of 0 Hz silences the speaker.
    writeTone(evdev.get(), 0);
    return;
  }
  UniqueFd console(::open("/dev/console", O_WRONLY | O_NOCTTY | O_CLOEXEC));
  // KIOCSOUND takes a divisor of the timer clock, not a frequency: 1000 Hz gives 1193180 / 1000 =
  // 1193.
  if (console && ::ioctl(console.get(), KIOCSOUND, kPitClockHz / frequencyHz) == 0) {
    sleepUnlessStopped(stop, length);
    ::ioctl(console.get(), KIOCSOUND, 0);
    return;
  }
  sleepUnlessStopped(stop, length);
}

}  // namespace osm::act
