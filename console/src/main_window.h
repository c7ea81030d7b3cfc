// The main window: the picture menu at the left and four screens stacked at
// the right (about, readings, settings, board view), one visible at a time.
// It owns what belongs to one logon: the console sensor table, the settings
// read from the server's settings file, the locks and the reading worker.
// Closing or minimising it only hides it; the exit entry ends the console.
// The settings screen, OEC and the server page live in main_window_*.cpp.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "console_locks.h"
#include "console_settings.h"
#include "console_state.h"
#include "engine_client.h"
#include "header_strip.h"
#include "oec_run.h"
#include "reading_history.h"
#include "reading_log.h"
#include "sensor_table.h"
#include "tray_menu.h"

namespace osm::console {

class AboutScreen;
class MiniWindow;
class BoardViewScreen;
class PictureMenu;
class ReadingScreen;
class ReadingViews;
class ReadingWorker;
class SensorPanel;
class SettingsPages;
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
  // A window-thread read of one sensor into its display text; the result
  // (and the value read, when asked for).
  int readOneSensor(int slot, double* value = nullptr);
  void monitorTick();
  void exitSequence();
  void closeMainWindow();
  // Saves the settings file; a failure is shown and the settings stay.
  void writeSettings();

  // The settings screen.
  void fillSettingsPages();
  void settingsTabClicked(int tab);
  void applySettings();
  void deleteAddressRecords();
  void testEmailSetting();
  void retrieveAlertHistory();
  void clearAlertHistory();
  void openReadingLogFile();
  void showSystemInfo();
  void showSystemEvents();
  void watchdogSwitchClicked();
  void watchdogTick();
  bool watchdogOn() const { return watchdogOn_; }
  QTimer& watchdogTimer() { return watchdogTimer_; }
  static constexpr int kWatchdogRenewMs = 40000;

  // OEC.
  void oecSwitchClicked();
  void oecSample();
  void autoSetThreshold();
  const OecRun& oec() const { return oec_; }

  // Server control and the server list.
  void powerDownClicked();
  void powerDownPollTick();
  void powerOnClicked();
  void powerUpPollTick();
  void rebootClicked();
  void rebootPollTick();
  int rebootState() const { return rebootState_; }
  bool powerLocked() const { return powerLocked_; }
  QTimer& powerDownPoll() { return powerDownPoll_; }
  QTimer& powerUpPoll() { return powerUpPoll_; }
  QTimer& rebootPoll() { return rebootPoll_; }
  void readServerList();
  void deleteServersRequested();

  // Tray menu and mini window.
  QVector<TrayMenuItem> trayMenuItems();
  void showTrayMenu();
  TrayMenu* openTrayMenu() const { return trayMenu_; }
  void toggleMiniWindow();
  QString miniMenuText() const { return miniMenuText_; }
  MiniWindow* miniWindow() const { return mini_.get(); }
  void restoreMainWindow();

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
  BoardViewScreen& boardView() const { return *boardView_; }
  SensorPanel& sensorPanel() const { return *panel_; }
  SettingsScreen& settingsScreen() const { return *settingsScreen_; }
  SettingsPages& settingsPages() const;
  const ReadingHistory& readingHistory() const { return history_; }
  ConsoleState& state() { return state_; }
  EngineClient& engine() { return engine_; }
  QTimer& monitorTimer() { return monitorTimer_; }
  QString receiverCaption() const { return receiver_->text(); }
  QString settingsPath() const { return settingsPath_; }

 signals:
  void exitRequested(int code);
  // The login form again, for another server (after a power-down).
  void changeServerRequested();
  // The mini window follows the power actions.
  void miniWindowEnabled(bool enabled);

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
  void stopOec();
  bool serverAnswers();
  void lockDownForPowerAction(bool rebooting);
  void unlockAfterPowerAction();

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
  QTimer watchdogTimer_;
  int watchdogTicks_ = 0;
  bool watchdogOn_ = false;
  OecRun oec_;
  QTimer powerDownPoll_, powerUpPoll_, rebootPoll_;
  int powerDownTicks_ = 0, powerUpTicks_ = 0, rebootTicks_ = 0;
  int rebootState_ = 0;
  bool powerLocked_ = false;
  std::unique_ptr<MiniWindow> mini_;
  QString miniMenuText_;
  QPointer<TrayMenu> trayMenu_;

  PictureMenu* menu_ = nullptr;
  AboutScreen* about_ = nullptr;
  ReadingViews* views_ = nullptr;
  ReadingScreen* readings_ = nullptr;
  SettingsScreen* settingsScreen_ = nullptr;
  BoardViewScreen* boardView_ = nullptr;
  SensorPanel* panel_ = nullptr;
  ReadingHistory history_;
  QLabel* receiver_ = nullptr;  // hidden: "before read" / "after read"

  friend class ConsoleSession;
};

// The server history's temporary file: "<history>.tmp", with "1"s added while taken.
QString temporaryHistoryName(const QString& historyPath);
// Removes records first..last (numbered from 1, two lines each) through the temporary file.
bool deleteServerRecords(const QString& historyPath, int firstRecord, int lastRecord);

}  // namespace osm::console
