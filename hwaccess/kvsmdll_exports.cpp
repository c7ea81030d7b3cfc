// The C interface of libkvsmdll.so: checks pointers, serialises callers, catches
// everything and forwards to the process-wide MonitoredBoard. No logic of its own.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>

#include "monitored_board.h"
#include "kvsmdll.h"
#include "text_util.h"

namespace {

using osm::hw::MonitoredBoard;

// The library state is process-wide. Callers are meant to keep calls from
// overlapping; the lock makes an overlap (say, a release during a reading) wait
// instead of touching a board that is being destroyed.
std::mutex& libraryLock() {
  // A function-local static is created on first use, so the mutex exists before any export can
  // lock it, whatever the order in which the library's globals are initialised.
  static std::mutex lock;
  return lock;
}

MonitoredBoard& library() {
  // The board is built with default Options on the first exported call, under the lock. If its
  // constructor throws, guarded returns the failure value, and the next call tries the
  // construction again.
  static MonitoredBoard instance;
  return instance;
}

// Runs `body` under the lock; any exception becomes `failure`.
template <typename Result, typename Body>
Result guarded(Result failure, Body&& body) noexcept {
  // The lock is taken inside the try, so a failure to lock also turns into `failure`.
  try {
    std::lock_guard lock(libraryLock());
    return body(library());
  } catch (...) {
    // No C++ exception crosses the C boundary. With noexcept, an escaping exception would
    // otherwise terminate the process.
    return failure;
  }
}

// The text is copied with its terminating NUL, so the buffer needs text.size() + 1 bytes. The
// length excludes the NUL: "CPU" writes 4 bytes and sets *length to 3.
int copyText(const std::string& text, char* buffer, int* length) {
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = static_cast<int>(text.size());
  return 1;
}

}  // namespace

extern "C" {

unsigned char InitDLL(const char* path) {
  // A null path is passed through; MonitoredBoard::init decides what it means. The result is 1 or
  // 0.
  return guarded<unsigned char>(0, [&](MonitoredBoard& lib) { return lib.init(path) ? 1 : 0; });
}

void ReleaseDLL(void) {
  // The int result only fits guarded's signature and is discarded.
  guarded<int>(0, [](MonitoredBoard& lib) {
    lib.release();
    return 1;
  });
}

int GetBoardModel(unsigned int* number) {
  // Null out-pointers are refused before the lock is taken, in this and the other exports.
  if (!number) return 0;
  return guarded(0, [&](MonitoredBoard& lib) {
    uint32_t value = 0;
    // *number is written even when the query fails, with whatever boardModel left in value (0 if
    // it was untouched).
    const bool ok = lib.boardModel(value);
    *number = value;
    return ok ? 1 : 0;
  });
}

int SetCurrentHwm(const char* id) {
  return guarded(0, [&](MonitoredBoard& lib) {
    // A null ID still changes state: no chip is current afterwards, yet the call reports 0.
    if (!id) {
      lib.clearCurrentChip();
      return 0;
    }
    return lib.setCurrentChip(id) ? 1 : 0;
  });
}

int GetSensorValue(int channel, int reg, int m, int b, int resultExp, int offsetExp, double* value) {
  if (!value) return 0;
  return guarded(0, [&](MonitoredBoard& lib) {
    return lib.currentChipValue(channel, reg, m, b, resultExp, offsetExp, *value) ? 1 : 0;
  });
}

// This acts on the chip made current by SetCurrentHwm or by the last by-number sensor call.
int SetFanPWM(int pwmReg, int divisorCode, int duty) {
  return guarded(0, [&](MonitoredBoard& lib) { return lib.currentChipSetFan(pwmReg, divisorCode, duty) ? 1 : 0; });
}

int SetFanPWM2(int pwmReg, int countReg, int divisorCode, int duty) {
  return guarded(0, [&](MonitoredBoard& lib) {
    return lib.currentChipSetFan2(pwmReg, countReg, divisorCode, duty) ? 1 : 0;
  });
}

int GetFanDuty(int pwmReg, unsigned char* duty) {
  if (!duty) return 0;
  return guarded(0, [&](MonitoredBoard& lib) { return lib.currentChipFanDuty(pwmReg, *duty) ? 1 : 0; });
}

int GetSdrEntryCount(void) {
  // 0 means no table loaded, an empty table or an exception, and these cases cannot be told apart.
  return guarded(0, [](MonitoredBoard& lib) { return lib.sdrEntryCount(); });
}

int GetSdrEntry(int index, unsigned char* buffer) {
  if (!buffer) return 0;
  // The caller's buffer is taken to hold 64 bytes. Longer records are cut to 64, and the result is
  // the number of bytes copied.
  return guarded(0, [&](MonitoredBoard& lib) { return lib.sdrEntry(index, std::span<uint8_t>(buffer, 64)); });
}

int GetSensorReading(int number, unsigned char* reading) {
  if (!reading) return 0;
  return guarded(0, [&](MonitoredBoard& lib) {
    return lib.sensorReading(number, std::span<uint8_t, 4>(reading, 4)) ? 1 : 0;
  });
}

// This runs without the lock because it touches no library state. Null text and parse exceptions
// both give 0.0.
double KivoStrtod(const char* text) {
  if (!text) return 0.0;
  try {
    return osm::hw::parseDouble(text);
  } catch (...) {
    return 0.0;
  }
}

int addSdrEntry(const unsigned char* record, int length) {
  // A zero or negative length is refused before the span is built, so the size_t cast never sees a
  // negative value.
  if (!record || length <= 0) return 0;
  return guarded(0, [&](MonitoredBoard& lib) {
    return lib.addSdrEntry(std::span<const uint8_t>(record, static_cast<size_t>(length))) ? 1 : 0;
  });
}

int finalizeSdrEdit(void) {
  return guarded(0, [](MonitoredBoard& lib) { return lib.finalizeSdrEdit() ? 1 : 0; });
}

int GetWatchdog(void) {
  return guarded(0, [](MonitoredBoard& lib) { return lib.watchdogGet(); });
}

int SetWatchdog(int count, int flags) {
  return guarded(0, [&](MonitoredBoard& lib) { return lib.watchdogSet(count, flags); });
}

int PutWatchdog(void) {
  return guarded(0, [](MonitoredBoard& lib) { return lib.watchdogPut(); });
}

int GetSensorValueByNum(int number, double* value) {
  if (!value) return 0;
  return guarded(0, [&](MonitoredBoard& lib) { return lib.sensorValue(number, *value) ? 1 : 0; });
}

int GetSensorNamebyNum(int number, char* buffer, int* length) {
  if (!buffer || !length) return 0;
  return guarded(0, [&](MonitoredBoard& lib) {
    // An unknown sensor number gives 0 and leaves the buffer and length untouched.
    const auto* sensor = lib.sensor(number);
    return sensor ? copyText(sensor->name, buffer, length) : 0;
  });
}

int GetSensorUnitbyNum(int number, char* buffer, int* length) {
  if (!buffer || !length) return 0;
  return guarded(0, [&](MonitoredBoard& lib) {
    const auto* sensor = lib.sensor(number);
    return sensor ? copyText(sensor->unit, buffer, length) : 0;
  });
}

int GetSensorLimitbyNum(int number, double* upper, double* lower) {
  if (!upper || !lower) return 0;
  return guarded(0, [&](MonitoredBoard& lib) { return lib.sensorLimits(number, *upper, *lower) ? 1 : 0; });
}

int GetSensorPosByNum(int number, int* left, int* top, int* width, int* height) {
  if (!left || !top || !width || !height) return 0;
  return guarded(0, [&](MonitoredBoard& lib) {
    // The four position values are copied in the order left, top, width, height.
    const auto* sensor = lib.sensor(number);
    if (!sensor) return 0;
    *left = sensor->position[0];
    *top = sensor->position[1];
    *width = sensor->position[2];
    *height = sensor->position[3];
    return 1;
  });
}

int GetSensorPwmByNum(int number, unsigned char* pwmReg) {
  if (!pwmReg) return 0;
  return guarded(0, [&](MonitoredBoard& lib) {
    const auto* sensor = lib.sensor(number);
    if (!sensor) return 0;
    *pwmReg = sensor->pwmRegister;
    return 1;
  });
}

int GetSensorFlagByNum(int number, int* beep, int* mail, int* reboot, int* powerDown) {
  if (!beep || !mail || !reboot || !powerDown) return 0;
  return guarded(0, [&](MonitoredBoard& lib) {
    const auto* sensor = lib.sensor(number);
    // Bits 0 to 3 of alertFlags map to beep, mail, reboot and power-down. alertFlags 0x0B gives
    // beep 1, mail 1, reboot 0, powerDown 1.
    if (!sensor) return 0;
    *beep = sensor->alertFlags & 1;
    *mail = (sensor->alertFlags >> 1) & 1;
    *reboot = (sensor->alertFlags >> 2) & 1;
    *powerDown = (sensor->alertFlags >> 3) & 1;
    return 1;
  });
}

int SetSensorFlagByNum(int number, int beep, int mail, int reboot, int powerDown) {
  return guarded(0, [&](MonitoredBoard& lib) {
    return lib.setSensorFlags(number, beep, mail, reboot, powerDown) ? 1 : 0;
  });
}

int SetFanPWMByNum(int number, int divisorCode, int duty) {
  return guarded(0, [&](MonitoredBoard& lib) { return lib.setFanPwmByNumber(number, divisorCode, duty) ? 1 : 0; });
}

int GetFanDutyByNum(int number, unsigned char* duty) {
  if (!duty) return 0;
  return guarded(0, [&](MonitoredBoard& lib) { return lib.fanDutyByNumber(number, *duty) ? 1 : 0; });
}

int CustomCmdWithInt(int command, int* value) {
  // The result is 1 in every case: null value, exceptions or a failing command. The command's
  // outcome reaches the caller only through *value.
  if (!value) return 1;
  guarded(0, [&](MonitoredBoard& lib) {
    lib.customCommand(command, *value);
    return 1;
  });
  return 1;
}

}  // extern "C"
