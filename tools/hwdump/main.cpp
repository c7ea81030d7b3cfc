// osm-hwdump [--config PATH]
//
// Initialises the hardware access library through its C interface and prints
// every sensor: number, name, unit, limits, hotspot, PWM register, alert flags
// and the current reading.
#include <cstdio>
#include <cstring>
#include <string>

#include "kvsmdll.h"

namespace {

constexpr int kRecordBufferSize = 64;
constexpr int kTextBufferSize = 256;
constexpr int kSensorNumberOffset = 7;

void printSensor(int number) {
  char name[kTextBufferSize] = "";
  char unit[kTextBufferSize] = "";
  int length = 0;
  GetSensorNamebyNum(number, name, &length);
  GetSensorUnitbyNum(number, unit, &length);
  double upper = 0;
  double lower = 0;
  GetSensorLimitbyNum(number, &upper, &lower);
  int left = 0, top = 0, width = 0, height = 0;
  GetSensorPosByNum(number, &left, &top, &width, &height);
  unsigned char pwm = 0;
  GetSensorPwmByNum(number, &pwm);
  int beep = 0, mail = 0, reboot = 0, powerDown = 0;
  GetSensorFlagByNum(number, &beep, &mail, &reboot, &powerDown);

  std::printf("%3d  %-16s %-4s upper %9.3f lower %9.3f  pos %d,%d %dx%d  pwm 0x%02X  flags %d%d%d%d  ", number, name,
              unit, upper, lower, left, top, width, height, pwm, beep, mail, reboot, powerDown);
  double value = 0;
  unsigned char reading[4] = {};
  const bool hasValue = GetSensorValueByNum(number, &value) == 1;
  const bool hasReading = GetSensorReading(number, reading) == 1;
  if (hasValue) {
    std::printf("value %.3f", value);
  } else {
    std::printf("value n/a");
  }
  if (hasReading) {
    std::printf("  raw 0x%02X status 0x%02X\n", reading[0], reading[2]);
  } else {
    std::printf("  raw n/a\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string config = "mbconfig.txt";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
      config = argv[++i];
    } else {
      std::fprintf(stderr, "usage: osm-hwdump [--config PATH]\n");
      return 2;
    }
  }
  const int initResult = InitDLL(config.c_str());
  unsigned int board = 0;
  const int boardResult = GetBoardModel(&board);
  std::printf("InitDLL(%s) = %d\n", config.c_str(), initResult);
  if (boardResult == 1) {
    std::printf("board number %u\n", board);
  } else {
    std::printf("board number n/a\n");
  }
  const int count = GetSdrEntryCount();
  std::printf("%d sensors\n", count);
  for (int index = 1; index <= count; ++index) {
    unsigned char record[kRecordBufferSize] = {};
    if (GetSdrEntry(index, record) > kSensorNumberOffset) printSensor(record[kSensorNumberOffset]);
  }
  ReleaseDLL();
  return initResult == 1 ? 0 : 1;
}
