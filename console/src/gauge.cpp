/*
 * Holds the three fixed gauge scales and converts a reading's display text into divisions up a
 * scale. Gauge keeps a top-down value, and paintEvent turns it back into divisions up before it
 * places the fill and the pointer. Labels are placed by their value in the unit, while ticks and
 * the pointer are placed by division; the two agree because each scale's divisions span low to
 * high evenly.
 */
#include "gauge.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "reading_text.h"

namespace osm::console {
namespace {

constexpr int kTitleHeight = 26;
constexpr int kBottomMargin = 44;
constexpr int kTrackX = 56;
constexpr int kTrackWidth = 22;

// std::nearbyint uses the current rounding mode; under the default mode ties go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int nearestEven(double value) { return static_cast<int>(std::nearbyint(value)); }

GaugeScale makeFanScale() {
  // 40 divisions over 0 to 8000 RPM, 200 RPM each.
  GaugeScale s{40, 0, 8000, {}, QStringLiteral("(200 R/Div)"), QStringLiteral("RPM")};
  s.marks.push_back({0, QStringLiteral("-  0")});
  s.marks.push_back({2000, QStringLiteral("--  2000")});
  for (int rpm = 3000; rpm <= 8000; rpm += 1000) s.marks.push_back({double(rpm), QStringLiteral("-  %1").arg(rpm)});
  return s;
}

GaugeScale makeVoltageScale() {
  // 90 divisions over -15 to 15 V, so three divisions per volt.
  GaugeScale s{90, -15, 15, {}, QStringLiteral("( 0.33 V/Div)"), QStringLiteral("V")};
  for (int volts = -15; volts <= 15; volts += 5) {
    s.marks.push_back({double(volts), volts == 0 ? QStringLiteral("-  0") : QStringLiteral("-  %1.0").arg(volts)});
  }
  return s;
}

GaugeScale makeTemperatureScale() {
  // 50 divisions over -10 to 115 degrees, 2.5 degrees each.
  GaugeScale s{50, -10, 115, {}, QStringLiteral("( 2.5C/Div)"), QStringLiteral("C")};
  for (int degrees : {-10, 0, 25, 50, 75, 100, 115}) s.marks.push_back({double(degrees), QStringLiteral("-  %1").arg(degrees)});
  return s;
}

}  // namespace

const GaugeScale& gaugeScale(int tab) {
  static const GaugeScale kScales[3] = {makeFanScale(), makeVoltageScale(), makeTemperatureScale()};
  // The scales are built once, on the first call; a tab outside 0 to 2 gets the nearest end's
  // scale.
  return kScales[std::clamp(tab, 0, 2)];
}

int gaugePosition(int tab, const QString& text) {
  const std::optional<double> number = numberIn(text);
  switch (tab) {
    case 0: {
      // A fan text without a plain number falls back to the number in front of its parenthesis;
      // with no number at all, the position is 0.
      std::optional<double> reading = number ? number : numberBeforeParenthesis(text);
      if (!reading) return 0;
      // The RPM is rounded, then the division count is rounded: 3500 gives 17.5 and then 18, and
      // 3300 gives 16.5 and then 16.
      return nearestEven(nearestEven(*reading) / 200.0);
    }
    // Volts are rounded to whole volts before scaling, so only every third division is reached:
    // 12.3 V gives 3 times 12 plus 45, which is 81. 0 V, or no number, rests at mid-scale (45).
    case 1: return number ? 3 * nearestEven(*number) + 45 : 45;
    // 27 degrees gives 10.8, rounded to 11, plus 4 gives 15; -10 gives 0 and 115 gives 50. No
    // number rests at 4, the 0-degree mark.
    case 2: return number ? nearestEven(nearestEven(*number) / 2.5) + 4 : 4;
    default: return 0;
  }
}

// Under the top-down rule, the starting value, the maximum, puts the pointer at the bottom of the
// scale.
Gauge::Gauge(const GaugeScale& scale, QWidget* parent) : QWidget(parent), scale_(scale) { value_ = scale.maximum; }

void Gauge::setValue(int value) {
  value = std::clamp(value, 0, scale_.maximum);
  // An unchanged value skips the repaint.
  if (value == value_) return;
  value_ = value;
  update();
}

void Gauge::setTitle(const QString& title) {
  title_ = title;
  update();
}

double Gauge::yOfDivision(int divisionsUp) const {
  const double top = kTitleHeight + 12, bottom = height() - kBottomMargin;
  // Divisions are spread linearly between the top, 12 px under the title, and the bottom margin.
  // At a height of 400 that is 38 and 356, so division 20 of the fan's 40 lies at 197.
  return bottom - (bottom - top) * divisionsUp / scale_.maximum;
}

void Gauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(236, 240, 248));

  QFont titleFont = font();
  titleFont.setBold(true);
  titleFont.setPointSize(10);
  painter.setFont(titleFont);
  painter.setPen(QColor(20, 36, 80));
  painter.drawText(QRect(0, 2, width(), kTitleHeight - 4), Qt::AlignCenter, title_);

  // The track and its fill up to the reading.
  const double top = yOfDivision(scale_.maximum), bottom = yOfDivision(0);
  const QRectF track(kTrackX, top - 4, kTrackWidth, bottom - top + 8);
  painter.setPen(QPen(QColor(70, 84, 120), 1));
  painter.setBrush(QColor(250, 251, 253));
  painter.drawRoundedRect(track, 5, 5);
  // This converts the top-down value back into divisions up; a value of 0 puts the level at the
  // top.
  const int position = scale_.maximum - value_;
  const double level = yOfDivision(position);
  QLinearGradient fill(track.left(), 0, track.right(), 0);
  fill.setColorAt(0, QColor(40, 96, 220));
  fill.setColorAt(0.5, QColor(110, 160, 255));
  fill.setColorAt(1, QColor(40, 96, 220));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  // The fill runs from the level down to 4 px below division 0, into the track's rounded end.
  painter.drawRoundedRect(QRectF(track.left() + 3, level, kTrackWidth - 6, bottom + 4 - level), 3, 3);

  // Division ticks, longer every fifth.
  painter.setPen(QPen(QColor(70, 84, 120), 1));
  for (int d = 0; d <= scale_.maximum; ++d) {
    const double y = yOfDivision(d);
    const double length = d % 5 == 0 ? 9 : 5;
    painter.drawLine(QPointF(track.left() - 2 - length, y), QPointF(track.left() - 2, y));
  }

  // The static labels at their values.
  QFont labelFont = font();
  labelFont.setPointSize(8);
  painter.setFont(labelFont);
  painter.setPen(QColor(24, 32, 56));
  for (const GaugeScale::Mark& mark : scale_.marks) {
    // For example, the 5 V mark lies at (5 + 15) / 30, two thirds of the way up.
    const double fraction = (mark.at - scale_.low) / (scale_.high - scale_.low);
    const double y = bottom - (bottom - top) * fraction;
    painter.drawText(QRectF(track.right() + 4, y - 8, width() - track.right() - 4, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     mark.text);
  }

  // The pointer.
  QPainterPath pointer;
  pointer.moveTo(track.left() - 14, level - 6);
  pointer.lineTo(track.left() - 3, level);
  pointer.lineTo(track.left() - 14, level + 6);
  pointer.closeSubpath();
  painter.setPen(QPen(QColor(120, 20, 20), 1));
  painter.setBrush(QColor(230, 50, 40));
  painter.drawPath(pointer);

  painter.setPen(QColor(24, 32, 56));
  painter.drawText(QRect(0, height() - kBottomMargin + 8, width(), 16), Qt::AlignCenter, scale_.perDivision);
  QFont unitFont = labelFont;
  unitFont.setBold(true);
  unitFont.setPointSize(10);
  painter.setFont(unitFont);
  painter.drawText(QRect(0, height() - 20, width(), 18), Qt::AlignCenter, scale_.unit);
}

}  // namespace osm::console
