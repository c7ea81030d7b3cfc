// OEC: a calibration run that samples every sensor's reading at each monitor
// tick for a set duration, writes the samples to the OEC file and can then
// set each sensor's thresholds a percentage above and below its average.
#pragma once

#include <QString>

#include <array>
#include <optional>

#include "reading_log.h"
#include "sensor_table.h"

namespace osm::console {

// The thresholds a run sets for one sensor from its average.
struct OecLimits {
  double workingUpper = 0;
  std::optional<double> workingLower;  // none: the working lower stays
  // What goes to the engine (upper, lower), or nothing.
  std::optional<std::pair<double, double>> sent;
};

// Rounded to 3 decimals, ties to even.
double roundToThousandths(double value);
OecLimits oecLimits(double average, int percentage, bool fan, bool automaticFan);

class OecRun {
 public:
  // The cycles a run samples before it ends: the duration over the period;
  // 0 when there is nothing to run (no duration or no period).
  static double targetCycles(int hours, int minutes, int period);

  // Opens the file from its start; false when it cannot be written.
  bool start(const QString& fileName, double target, bool monitoringWasOn);
  // One monitor tick's samples; false when the file could not take them.
  bool sample(const QDateTime& when, const SensorTable& table);
  void stop();
  bool due() const { return readTimesNum_ > target_; }

  bool running() const { return running_; }
  double target() const { return target_; }
  double readTimesNum() const { return readTimesNum_; }
  bool monitoringWasOn() const { return monitoringWasOn_; }
  int samples(int slot) const { return counts_.at(static_cast<std::size_t>(slot)); }
  double average(int slot) const;
  void forgetSamples();

 private:
  ReadingLog file_;
  bool running_ = false;
  bool monitoringWasOn_ = false;
  double target_ = 0;
  double readTimesNum_ = 0;
  std::array<double, kSensorSlots> sums_{};
  std::array<int, kSensorSlots> counts_{};
};

}  // namespace osm::console
