// A stand-in hardware access library for the daemon tests, built as
// "libkvsmdll.so" in variants: without one required export, or with a record
// reload so slow that only an abort can end it promptly.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "kvsmdll.h"

namespace {

#ifdef FAKE_SLOW_RECORDS
constexpr int kRecordCount = 1000;
constexpr auto kRecordDelay = std::chrono::milliseconds(50);
#else
constexpr int kRecordCount = 1;
constexpr auto kRecordDelay = std::chrono::milliseconds(0);
#endif

// A full temperature record for sensor 1 named "T".
constexpr unsigned char kRecord[] = {1, 0, 0x51, 1, 44, 0x20, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                     1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 5, 0, 0, 0,
                                     0, 0, 0, 0xC1, 'T'};

}  // namespace

extern "C" {

unsigned char InitDLL(const char*) { return 1; }
void ReleaseDLL(void) {}
int GetBoardModel(unsigned int* number) {
  *number = 99;
  return 1;
}
int GetSdrEntryCount(void) { return kRecordCount; }
int GetSdrEntry(int index, unsigned char* buffer) {
#ifdef FAKE_SLOW_RECORDS
  // Tells a test waiting on the engine's log (our stderr) that a reload is under way.
  if (index == 2) std::fprintf(stderr, "fake kvsmdll: reading record 2 of %d\n", kRecordCount);
#endif
  std::this_thread::sleep_for(kRecordDelay);
  if (index < 1 || index > kRecordCount) return 0;
  std::memcpy(buffer, kRecord, sizeof kRecord);
  return sizeof kRecord;
}
#ifndef FAKE_OMIT_GET_SENSOR_READING
int GetSensorReading(int, unsigned char* reading) {
  const unsigned char value[4] = {40, 0xC0, 0, 0};
  std::memcpy(reading, value, 4);
  return 1;
}
#endif
int addSdrEntry(const unsigned char*, int) { return 1; }
int finalizeSdrEdit(void) { return 1; }
int GetWatchdog(void) { return 0; }
int SetWatchdog(int, int) { return 0; }
int PutWatchdog(void) { return 0; }
int GetSensorPosByNum(int, int*, int*, int*, int*) { return 0; }
int GetSensorValueByNum(int, double*) { return 0; }
int GetSensorNamebyNum(int, char*, int*) { return 0; }
int GetSensorUnitbyNum(int, char*, int*) { return 0; }
int GetSensorLimitbyNum(int, double*, double*) { return 0; }
int GetSensorPwmByNum(int, unsigned char*) { return 0; }
int GetSensorFlagByNum(int, int*, int*, int*, int*) { return 0; }
int SetSensorFlagByNum(int, int, int, int, int) { return 0; }
int SetFanPWMByNum(int, int, int) { return 0; }
int GetFanDutyByNum(int, unsigned char*) { return 0; }
int CustomCmdWithInt(int, int*) { return 0; }
}
