// The last hour of readings of every sensor, kept in memory for the detail
// panel's plot. Fed by the window thread with each published cycle.
#pragma once

#include <QString>

#include <array>
#include <deque>

#include "sensor_table.h"

namespace osm::console {

struct HistoryPoint {
  qint64 atMs = 0;  // milliseconds since the epoch
  double value = 0;
};

class ReadingHistory {
 public:
  static constexpr qint64 kSpanMs = 3600 * 1000;

  // Keeps the value and drops what is older than an hour before `atMs`.
  void add(int slot, qint64 atMs, double value);
  // The number a display text carries, if any ("4500(Medium)" carries 4500).
  void addText(int slot, qint64 atMs, const QString& displayText);
  const std::deque<HistoryPoint>& points(int slot) const { return points_.at(static_cast<std::size_t>(slot)); }
  void clear();

 private:
  std::array<std::deque<HistoryPoint>, kSensorSlots> points_;
};

}  // namespace osm::console
