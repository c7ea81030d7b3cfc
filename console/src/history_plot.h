// The detail panel's plot: one sensor's readings of the last hour as a line,
// with its thresholds drawn across as dashed lines.
#pragma once

#include <QWidget>

#include <deque>
#include <optional>

#include "reading_history.h"

namespace osm::console {

class HistoryPlot : public QWidget {
  Q_OBJECT

 public:
  explicit HistoryPlot(QWidget* parent = nullptr);

  void setData(const std::deque<HistoryPoint>& points, std::optional<double> upper, std::optional<double> lower,
               qint64 nowMs);
  int pointCount() const { return static_cast<int>(points_.size()); }
  std::optional<double> upperLine() const { return upper_; }
  std::optional<double> lowerLine() const { return lower_; }
  // The value range the vertical axis spans.
  std::pair<double, double> valueRange() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::deque<HistoryPoint> points_;
  std::optional<double> upper_, lower_;
  qint64 nowMs_ = 0;
};

}  // namespace osm::console
