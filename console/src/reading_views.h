// Screen 1: the readings on three tabs, "FAN" (RPM), "Voltage" (V) and
// "Temperature" (C), each a grid of its sensors and a gauge of the selected
// sensor, with a "Refresh" button.
#pragma once

#include <QWidget>

#include <array>
#include <functional>

#include "sensor_table.h"

class QTabBar;

namespace osm::console {

class FlatButton;
class Gauge;
class ReadingGrid;

class ReadingViews : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTabs = 3;

  struct Hooks {
    std::function<bool()> monitoringOn;
    std::function<void(int slot)> readOneSensor;
  };

  ReadingViews(SensorTable& table, Hooks hooks, QWidget* parent = nullptr);

  // setupTypeGrids: counts the sensors of each tab and shows tab 0's panel.
  void setupTypeGrids();
  void readValuetoTypeGrid(int tab);
  void freshTypeMsGrid(int tab);
  void freshSlider(int tab);
  // Tab click and "Refresh": show the tab and rebuild its grid and gauge.
  void showTab(int tab);
  void gridClicked(int tab, int row);

  int selectedTab() const { return selectedTab_; }
  int selectedSlot() const { return selectedSlot_; }
  void setSelectedSlot(int slot) { selectedSlot_ = slot; }
  int currentTab() const;
  int sensorCount(int tab) const { return counts_[static_cast<std::size_t>(tab)]; }
  ReadingGrid* grid(int tab) const { return grids_[static_cast<std::size_t>(tab)]; }
  Gauge* gauge(int tab) const { return gauges_[static_cast<std::size_t>(tab)]; }
  QWidget* panel(int tab) const { return panels_[static_cast<std::size_t>(tab)]; }
  QTabBar* tabBar() const { return tabs_; }
  FlatButton* refreshButton() const { return refresh_; }

  static QString unitOfTab(int tab);

 private:
  void placePanel(int tab);
  template <typename RowWriter>
  void forEachSensorOfTab(int tab, RowWriter write);

  SensorTable& table_;
  Hooks hooks_;
  std::array<int, kTabs> counts_{};
  std::array<QWidget*, kTabs> panels_{};
  std::array<ReadingGrid*, kTabs> grids_{};
  std::array<Gauge*, kTabs> gauges_{};
  QTabBar* tabs_ = nullptr;
  FlatButton* refresh_ = nullptr;
  int selectedSlot_ = 0;
  int selectedTab_ = 0;
};

}  // namespace osm::console
