/*
 * Computes run lengths and thresholds and keeps the sums of one calibration run. start resets the
 * sums and opens the file, sample adds each tick and writes it, due tells when the run has passed
 * its target, and oecLimits turns an average into limits.
 */
#include "oec_run.h"

#include <cmath>

#include "reading_text.h"

namespace osm::console {

double roundToThousandths(double value) { return std::nearbyint(value * 1000.0) / 1000.0; }

// Example with percentage 10: an average of 50 gives upper 55 and lower 45, both sent. A fan
// averaging 2000 gets lower 1800 and sends 15000 as its upper; with automatic fan, only the upper
// is set.
OecLimits oecLimits(double average, int percentage, bool fan, bool automaticFan) {
  OecLimits limits;
  const double share = percentage / 100.0;
  limits.workingUpper = roundToThousandths(average * (1 + share));
  if (!fan) {
    limits.workingLower = roundToThousandths(average * (1 - share));
    limits.sent = std::make_pair(limits.workingUpper, *limits.workingLower);
  } else if (!automaticFan) {
    // A fan's limit is counted in whole revolutions; its upper stays at the counter's top.
    limits.workingLower = std::nearbyint(roundToThousandths(average * (1 - share)));
    limits.sent = std::make_pair(15000.0, *limits.workingLower);
  }
  return limits;
}

// Example: 1 h 30 min with a period of 5 gives 5400 / 5 = 1080.
double OecRun::targetCycles(int hours, int minutes, int period) {
  if (period <= 0) return 0;
  return (minutes * 60.0 + hours * 3600.0) / period;
}

bool OecRun::start(const QString& fileName, double target, bool monitoringWasOn) {
  if (!file_.open(fileName, false)) return false;
  sums_.fill(0);
  counts_.fill(0);
  readTimesNum_ = 0;
  target_ = target;
  monitoringWasOn_ = monitoringWasOn;
  running_ = true;
  return true;
}

// Slots whose text holds no number are not counted. The tick count rises even when writing fails,
// so with target 1080, due turns true after 1081 samples.
bool OecRun::sample(const QDateTime& when, const SensorTable& table) {
  for (int slot = 0; slot < table.count; ++slot) {
    if (const auto value = numberIn(table[slot].displayText)) {
      sums_[static_cast<std::size_t>(slot)] += *value;
      ++counts_[static_cast<std::size_t>(slot)];
    }
  }
  const bool written = file_.write(when, table);
  readTimesNum_ += 1;
  return written;
}

void OecRun::stop() {
  file_.close();
  running_ = false;
  target_ = 0;
}

double OecRun::average(int slot) const {
  const auto i = static_cast<std::size_t>(slot);
  return counts_[i] == 0 ? 0 : sums_[i] / counts_[i];
}

void OecRun::forgetSamples() {
  counts_.fill(0);
  readTimesNum_ = 0;
}

}  // namespace osm::console
