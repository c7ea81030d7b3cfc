// The mini rolling window: a small always-on-top strip, outside the task bar,
// that scrolls the readings of every sensor from right to left, pausing 1.5 s
// as each text reaches the left edge. A double click on its grip shrinks it
// to the grip or grows it back; pressing on the grip or the strip and moving
// drags it; the right button opens the tray menu. Positions are in twips.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

#include "sensor_table.h"

class QLabel;

namespace osm::console {

class MiniWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 3225, kHeight = 405;  // twips
  static constexpr int kBoxWidth = 5855;
  static constexpr int kGripWidth = 195;
  static constexpr int kScrollMs = 10;
  static constexpr int kPauseTicks = 1500 / kScrollMs;
  static constexpr int kStep = 100;
  enum SizeState { kExpanded = 2, kShrinking = -1, kCollapsed = -2, kGrowing = 1 };

  struct Hooks {
    std::function<bool()> monitoringOn;
    std::function<void()> fanFrame;      // the detail panel's fan turns one frame, when it turns
    std::function<void()> trayMenu;      // right button
    std::function<void()> restoreMain;   // double click on the strip
  };

  MiniWindow(const SensorTable& table, Hooks hooks);

  // initFrmTip: back to slot 0 and the product name in every box.
  void initFrmTip();
  void startScrolling();
  void stopScrolling();
  bool scrolling() const { return scroll_.isActive(); }
  void scrollTick();
  // Double click on the grip; sizeTick runs the 2 ms steps.
  void toggleSize();
  void sizeTick();

  int widthTwips() const { return width_; }
  SizeState sizeState() const { return sizeState_; }
  int boxLeft(int box) const { return lefts_.at(static_cast<std::size_t>(box)); }
  QString boxText(int box) const;
  // The boxes from lead to last.
  std::array<int, 3> order() const { return order_; }
  int nextSlot() const { return nextSlot_; }
  int pauseCount() const { return pause_; }
  QWidget* grip() const { return grip_; }
  QWidget* cover() const { return cover_; }

  // The text a slot rolls through the strip.
  static QString slotText(const SensorSlot& sensor);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeBoxes();
  void setWidthTwips(int twips);

  const SensorTable& table_;
  Hooks hooks_;
  QWidget* grip_ = nullptr;
  QWidget* frame_ = nullptr;
  QWidget* cover_ = nullptr;
  std::array<QLabel*, 3> boxes_{};
  std::array<int, 3> lefts_{};
  std::array<int, 3> order_{0, 1, 2};
  int nextSlot_ = 0;
  int pause_ = 0;
  int width_ = kWidth;
  SizeState sizeState_ = kExpanded;
  QTimer scroll_, resize_;
  QPoint dragOffset_;
  bool dragging_ = false;
};

}  // namespace osm::console
