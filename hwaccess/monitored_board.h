// The board the library monitors, as one object: its device, configuration,
// sensor table and chips, with every operation of the C interface on them:
// initialisation from the configuration or record file, sensor queries,
// records, fans, watchdog and board queries. The library keeps one for the process. The C exports (kvsmdll_exports.cpp)
// only check pointers and forward here.
//
// Not re-entrant: callers keep calls from overlapping.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "board_config.h"
#include "sensor_table.h"
#include "smb_device.h"

namespace osm::hw {

class MonitoredBoard {
 public:
  struct Options {
    // Opens the device; by default from $OSM_SMB_DEVICE.
    std::function<bool(SmbDevice&)> openDevice;
    // Pause before the second attempt to open the device.
    std::chrono::milliseconds openRetryDelay{2000};
    // Chip drivers and watchdog operations for a device; by default the built-in ones.
    std::function<ChipSource(SmbDevice&)> chipSource;
  };

  MonitoredBoard();
  explicit MonitoredBoard(Options options);
  ~MonitoredBoard();
  MonitoredBoard(const MonitoredBoard&) = delete;
  MonitoredBoard& operator=(const MonitoredBoard&) = delete;

  bool init(const char* path);
  void release();
  bool boardModel(uint32_t& number);
  bool setCurrentChip(std::string_view id);
  // What a null ID does: no chip is current afterwards.
  void clearCurrentChip();

  // Operations on the current chip (SetCurrentHwm, or the last sensor operation).
  bool currentChipValue(int channel, int reg, int m, int b, int resultExp, int offsetExp, double& value);
  bool currentChipSetFan(int pwmReg, int divisorCode, int duty);
  bool currentChipSetFan2(int pwmReg, int countReg, int divisorCode, int duty);
  bool currentChipFanDuty(int pwmReg, uint8_t& duty);

  int sdrEntryCount() const;
  // Bytes copied into `out` (at most its size), 0 for no such record.
  int sdrEntry(int index, std::span<uint8_t> out);
  bool addSdrEntry(std::span<const uint8_t> record);
  bool finalizeSdrEdit();

  bool sensorReading(int number, std::span<uint8_t, 4> out);
  bool sensorValue(int number, double& value);
  const SensorRecord* sensor(int number) const;
  bool sensorLimits(int number, double& upper, double& lower);
  bool setSensorFlags(int number, int beep, int mail, int reboot, int powerDown);
  bool setFanPwmByNumber(int number, int divisorCode, int duty);
  bool fanDutyByNumber(int number, uint8_t& duty);

  int watchdogGet();
  int watchdogSet(int count, int flags);
  int watchdogPut();

  void customCommand(int command, int& value);

  // For tests and tools.
  SmbDevice& device() { return device_; }
  const BoardConfig* board() const { return board_.get(); }
  const SensorTable* sensors() const { return sensors_.get(); }

 private:
  bool openDeviceWithRetry();
  void buildFromConfiguration(std::string_view text);
  bool save();
  // Selects the sensor's chip and initialises it when needed; the chip or nothing.
  HwMonitor* chipFor(const SensorRecord& sensor);
  HwMonitor* readyCurrentChip();

  Options options_;
  SmbDevice device_;
  ChipSource chips_;
  std::optional<std::string> configPath_;
  std::unique_ptr<BoardConfig> board_;
  std::unique_ptr<SensorTable> sensors_;
};

// The directory part of a configuration path joined with "mbconf"; "mbconf"
// alone (the current directory) for a path without a directory.
std::string recordFilePathFor(const char* configPath);

}  // namespace osm::hw
