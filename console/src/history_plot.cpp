/*
 * Draws one sensor's readings as a line plot. setData stores the readings, the two thresholds and
 * the current time, then asks for a repaint. paintEvent takes the vertical scale from valueRange
 * and the horizontal scale from the age of the oldest reading. It then draws the frame, the grid,
 * the axis labels, the dashed threshold lines, the reading line and a dot on the newest reading.
 * Nothing is worked out until the next paint, and the nowMs passed to setData fixes the right edge
 * of the time axis.
 */
#include "history_plot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace osm::console {
namespace {

// Pixel margins around the plot area; the left one holds the value labels and the bottom one the
// time labels.
constexpr int kLeftMargin = 34, kRightMargin = 12, kTopMargin = 6, kBottomMargin = 14;
// The shortest span the time axis shows, so that a few readings taken close together are not
// stretched across the whole width.
constexpr qint64 kShortestSpanMs = 2 * 60 * 1000;

// Values of 100 or more show as whole numbers and smaller ones with three significant digits, e.g.
// 1234.6 gives "1235" and 3.14159 gives "3.14".
QString axisText(double value) {
  return std::fabs(value) >= 100 ? QString::number(value, 'f', 0) : QString::number(value, 'g', 3);
}

}  // namespace

HistoryPlot::HistoryPlot(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PlotHistory"));
  setToolTip(QStringLiteral("Readings of the last hour"));
}

void HistoryPlot::setData(const std::deque<HistoryPoint>& points, std::optional<double> upper,
                          std::optional<double> lower, qint64 nowMs) {
  points_ = points;
  upper_ = upper;
  lower_ = lower;
  nowMs_ = nowMs;
  update();
}

// Covers every reading and both thresholds, then pads each end by 8% of the spread, e.g. values
// 20..30 give 19.2..30.8; when all values are equal the pad is the larger of 1 and 10% of the
// value, e.g. all 50 gives 45..55 and all 0 gives -1..1, so high always exceeds low and yOf never
// divides by zero; with nothing to show the range is 0..1.
std::pair<double, double> HistoryPlot::valueRange() const {
  double low = 0, high = 0;
  bool any = false;
  // The first value sets both ends; later values only widen them.
  const auto take = [&](double v) {
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  };
  for (const HistoryPoint& point : points_) take(point.value);
  if (upper_) take(*upper_);
  if (lower_) take(*lower_);
  if (!any) return {0, 1};
  const double margin = high > low ? (high - low) * 0.08 : std::max(1.0, std::fabs(high) * 0.1);
  return {low - margin, high + margin};
}

void HistoryPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(250, 251, 253));
  const QRectF area(kLeftMargin, kTopMargin, width() - kLeftMargin - kRightMargin,
                    height() - kTopMargin - kBottomMargin);
  painter.setPen(QColor(170, 178, 192));
  painter.drawRect(area);
  QFont small = font();
  small.setPointSizeF(6.5);
  painter.setFont(small);

  const auto [low, high] = valueRange();
  // low lands on the bottom edge of the area and high on the top edge.
  const auto yOf = [&, low = low, high = high](double v) { return area.bottom() - (v - low) / (high - low) * area.height(); };
  // The axis runs back to the oldest reading kept (at most an hour), so that a
  // short history still spreads across the plot.
  const qint64 oldest = points_.empty() ? nowMs_ : points_.front().atMs;
  // With the oldest reading 30 minutes back the axis spans 30 minutes; with no readings oldest
  // equals now, so the span falls back to the two-minute floor.
  const qint64 span = std::clamp(nowMs_ - oldest, kShortestSpanMs, ReadingHistory::kSpanMs);
  const qint64 start = nowMs_ - span;
  // start sits on the left edge and nowMs_ on the right edge.
  const auto xOf = [&](qint64 at) { return area.left() + static_cast<double>(at - start) / span * area.width(); };

  // Grid: every 15 minutes across, three values up.
  painter.setPen(QPen(QColor(225, 229, 236), 1));
  // Vertical lines at the quarter points of the width, each a quarter of the current span apart.
  for (int quarter = 1; quarter < 4; ++quarter) {
    const double x = area.left() + area.width() * quarter / 4;
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }
  painter.setPen(QColor(90, 98, 112));
  // Labels for low, the midpoint and high, which sit at the bottom, middle and top of the area.
  for (int step = 0; step <= 2; ++step) {
    const double v = low + (high - low) * step / 2;
    const double y = yOf(v);
    painter.drawText(QRectF(0, y - 6, kLeftMargin - 3, 12), Qt::AlignRight | Qt::AlignVCenter, axisText(v));
  }
  // Label i names how long before now its quarter line lies; a 20-minute span gives -20m, -15m,
  // -10m, -5.0m and now, since values under 10 keep one decimal.
  for (int i = 0; i <= 4; ++i) {
    const double x = area.left() + area.width() * i / 4;
    const double minutesAgo = static_cast<double>(span) * (4 - i) / 4 / 60000.0;
    const QString text = i == 4 ? QStringLiteral("now")
                                : u'-' + QString::number(minutesAgo, 'f', minutesAgo < 10 ? 1 : 0) + u'm';
    // The "now" box reaches into the right margin and is right-aligned, so the word ends at the
    // widget edge instead of being centred past it.
    const QRectF box = i == 4 ? QRectF(x - 28, area.bottom() + 1, 28 + kRightMargin, kBottomMargin - 1)
                              : QRectF(x - 18, area.bottom() + 1, 36, kBottomMargin - 1);
    painter.drawText(box, i == 4 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter, text);
  }

  const auto threshold = [&](std::optional<double> value, const QColor& colour) {
    if (!value) return;
    painter.setPen(QPen(colour, 1.2, Qt::DashLine));
    painter.drawLine(QPointF(area.left(), yOf(*value)), QPointF(area.right(), yOf(*value)));
  };
  threshold(upper_, QColor(214, 48, 49));
  threshold(lower_, QColor(230, 126, 34));

  // The readings are clipped to the frame, so readings older than start draw nothing outside the
  // plot area.
  painter.setClipRect(area);
  if (points_.empty()) {
    painter.setPen(QColor(130, 136, 148));
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("no readings yet"));
    return;
  }
  QPainterPath line;
  bool first = true;
  // Readings are joined in stored order; the axis treats the front as the oldest and the back as
  // the newest.
  for (const HistoryPoint& point : points_) {
    const QPointF at(xOf(point.atMs), yOf(point.value));
    if (first) line.moveTo(at);
    else line.lineTo(at);
    first = false;
  }
  painter.setPen(QPen(QColor(32, 90, 200), 1.6));
  painter.drawPath(line);
  const HistoryPoint& last = points_.back();
  painter.setBrush(QColor(32, 90, 200));
  painter.drawEllipse(QPointF(xOf(last.atMs), yOf(last.value)), 2.2, 2.2);
}

}  // namespace osm::console
