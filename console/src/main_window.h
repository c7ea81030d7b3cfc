// The main window: the picture menu at the left and four screens stacked at
// the right (about, readings, settings, board view), one visible at a time.
// It owns what belongs to one logon: the console sensor table, the settings
// read from the server's settings file, the locks and the reading worker.
// Closing or minimising it only hides it; the exit entry ends the console.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <memory>

#include "console_locks.h"
#include "console_settings.h"
#include "console_state.h"
#include "engine_client.h"
#include "header_strip.h"
#include "reading_log.h"
#include "sensor_table.h"

namespace osm::console {

class AboutScreen;
class BoardViewScreen;
class PictureMenu;
class ReadingScreen;
class ReadingViews;
class ReadingWorker;
class SettingsScreen;
class TrayIcon;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kExitCode = 50;
  enum Screen { kAbout = 0, kReadings = 1, kSettings = 2, kBoardView = 3 };
  enum MenuEntry { kMenuAbout = 1, kMenuMonitor = 2, kMenuSettings = 3, kMenuBoardView = 4, kMenuExit = 5 };

  MainWindow(EngineClient& engine, ConsoleState& state, bool defaultsNeeded);
  ~MainWindow() override;

  // Menu entries 1 to 5, as a click on the picture menu takes them.
  void navigate(int entry);
  // The Monitor switch of the header strip.
  void comEnableMonitorClick();
  bool monitoring() const { return monitoring_; }
  void updateValueData();
  // A window-thread read of one sensor into its display text; the result.
  int readOneSensor(int slot);
  void monitorTick();
  void exitSequence();
  void closeMainWindow();
  // Saves the settings file; a failure is shown and the settings stay.
  void writeSettings();

  int visibleScreen() const;
  const SensorTable& sensorTable() const { return table_; }
  SensorTable& sensorTable() { return table_; }
  const ConsoleSettings& settings() const { return settings_; }
  ConsoleLocks& locks() { return *locks_; }
  ReadingWorker& worker() { return *worker_; }
  ReadingViews& readingViews() const { return *views_; }
  HeaderStrips& headerStrips() { return strips_; }
  PictureMenu& pictureMenu() const { return *menu_; }
  TrayIcon& trayIcon() const { return *tray_; }
  QTimer& monitorTimer() { return monitorTimer_; }
  QString receiverCaption() const { return receiver_->text(); }
  QString settingsPath() const { return settingsPath_; }

 signals:
  void exitRequested(int code);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void preFormLoad(bool defaultsNeeded);
  void buildScreens();
  void setDefaults();
  void createWorker();
  void showScreen(int screen);
  void updateSwitchesEnabled();
  void stopWorkerForGood();

  EngineClient& engine_;
  ConsoleState& state_;
  SensorTable table_;
  ConsoleSettings settings_;
  QString settingsPath_;
  std::unique_ptr<ConsoleLocks> locks_;
  std::unique_ptr<ReadingWorker> worker_;
  std::unique_ptr<TrayIcon> tray_;
  ReadingLog readingLog_;
  HeaderStrips strips_;
  QTimer monitorTimer_;
  bool monitoring_ = false;
  bool shownMinimisedAtStart_ = false;

  PictureMenu* menu_ = nullptr;
  AboutScreen* about_ = nullptr;
  ReadingViews* views_ = nullptr;
  ReadingScreen* readings_ = nullptr;
  SettingsScreen* settingsScreen_ = nullptr;
  BoardViewScreen* boardView_ = nullptr;
  QLabel* receiver_ = nullptr;  // hidden: "before read" / "after read"

  friend class ConsoleSession;
};

}  // namespace osm::console
