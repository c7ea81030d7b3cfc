// The strip at the top of the readings, settings and board-view screens: the
// caption "   WatchDog         OEC          Monitor", a switch label under
// each word reading "on" or "off", and a lamp that is green while monitoring
// runs. Each screen has its own copy; HeaderStrips keeps the copies alike.
#pragma once

#include <QLabel>
#include <QVector>
#include <QWidget>

namespace osm::console {

enum class HeaderSwitch { kWatchDog = 0, kOec = 1, kMonitor = 2 };

class Lamp : public QWidget {
  Q_OBJECT
 public:
  explicit Lamp(QWidget* parent = nullptr);
  void setOn(bool on);
  bool isOn() const { return on_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
};

class HeaderStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 46;
  explicit HeaderStrip(QWidget* parent = nullptr);
  QLabel* switchLabel(HeaderSwitch which) const { return switches_[static_cast<int>(which)]; }
  Lamp* lamp() const { return lamp_; }

 signals:
  void switchClicked(HeaderSwitch which);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* switches_[3] = {};
  Lamp* lamp_ = nullptr;
};

// The three copies of the strip, changed together.
class HeaderStrips : public QObject {
  Q_OBJECT
 public:
  void add(HeaderStrip* strip);
  void setSwitch(HeaderSwitch which, bool on, const QColor& colour = Qt::black);
  void setSwitchEnabled(HeaderSwitch which, bool enabled);
  void setLamp(bool on);
  QString switchText(HeaderSwitch which) const;
  bool switchEnabled(HeaderSwitch which) const;
  bool lampOn() const;
  const QVector<HeaderStrip*>& strips() const { return strips_; }

 signals:
  void switchClicked(HeaderSwitch which);

 private:
  QVector<HeaderStrip*> strips_;
};

}  // namespace osm::console
