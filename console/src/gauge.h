// The reading gauge of one tab: a vertical scale of fixed divisions with a
// pointer, painted by us. Like the slider it stands for, its value runs
// top-down: value 0 is the top of the scale, the maximum the bottom, and a
// reading p divisions up the scale sets the value maximum - p.
#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

namespace osm::console {

struct GaugeScale {
  int maximum;          // divisions
  double low, high;     // the scale's ends in the unit
  struct Mark {
    double at;
    QString text;
  };
  QVector<Mark> marks;
  QString perDivision;  // "(200 R/Div)"
  QString unit;         // "RPM"
};

// The scales of tabs 0 (FAN), 1 (Voltage) and 2 (Temperature).
const GaugeScale& gaugeScale(int tab);

// Divisions from the bottom for a display text on a tab.
int gaugePosition(int tab, const QString& displayText);

class Gauge : public QWidget {
  Q_OBJECT

 public:
  Gauge(const GaugeScale& scale, QWidget* parent = nullptr);

  int value() const { return value_; }
  int maximum() const { return scale_.maximum; }
  // Clamped to 0..maximum: a reading off the scale rests at its nearest end.
  void setValue(int value);
  void setTitle(const QString& title);
  QString title() const { return title_; }
  QSize sizeHint() const override { return {250, 400}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double yOfDivision(int divisionsUp) const;

  const GaugeScale& scale_;
  int value_ = 0;
  QString title_;
};

}  // namespace osm::console
