// The screens the picture menu switches between that carry the header strip:
// readings (screen 1) and settings (screen 2); the board view (screen 3) is
// in board_view.h.
#pragma once

#include <QWidget>

#include "sensor_table.h"

class QLabel;
class QTabBar;

namespace osm::console {

class FlatButton;
class HeaderStrip;
class ReadingViews;
class SettingsPages;

class StripScreen : public QWidget {
  Q_OBJECT
 public:
  explicit StripScreen(QWidget* parent = nullptr);
  HeaderStrip* strip() const { return strip_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HeaderStrip* strip_ = nullptr;
};

class ReadingScreen : public StripScreen {
  Q_OBJECT
 public:
  ReadingScreen(ReadingViews* views, QWidget* parent = nullptr);
  ReadingViews* views() const { return views_; }

 private:
  ReadingViews* views_;
};

// Its pages are filled in by the settings code.
class SettingsScreen : public StripScreen {
  Q_OBJECT
 public:
  explicit SettingsScreen(QWidget* parent = nullptr);
  QTabBar* tabBar() const { return tabs_; }
  FlatButton* applyButton() const { return apply_; }
  SettingsPages* pages() const { return pages_; }

 private:
  QTabBar* tabs_ = nullptr;
  SettingsPages* pages_ = nullptr;
  FlatButton* apply_ = nullptr;
};


}  // namespace osm::console
