/*
 * Builds the console's main window for one logon and runs its reading cycle on the window thread.
 * The constructor connects the timers to their tick handlers and then calls preFormLoad, which
 * builds the screens, loads the sensor table, mail and fan settings from the engine, reads the
 * settings file or falls back to defaults, and starts the reading worker; only after that is the
 * mini window made. The worker fills each sensor's published text and signals through queued
 * connections; updateValueData copies that text under mutex4Value, and monitorTick then refreshes
 * the slider, tray tip, reading log and OEC. exitSequence saves the settings, stops the worker,
 * waits briefly and emits exitRequested.
 */
#include "main_window.h"

#include <QCursor>
#include <QScreen>

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QDateTime>
#include <QTabBar>
#include <QTextBrowser>
#include <QThread>

#include <mutex>

#include "about_screen.h"
#include "board_view.h"
#include "busy_pointer.h"
#include "mini_window.h"
#include "picture_menu.h"
#include "reading_text.h"
#include "reading_views.h"
#include "reading_worker.h"
#include "screens.h"
#include "flat_button.h"
#include "settings_pages.h"
#include "sensor_panel.h"
#include "timed_message.h"
#include "tray_icon.h"
#include "user_files.h"
#include "viewer.h"
#include "twips.h"

namespace osm::console {
namespace {

// exitSequence waits at most 99 × 5 = 495 ms for the worker to leave before hiding the window
// anyway.
constexpr int kExitPolls = 99;
constexpr int kExitPollMs = 5;
// The size of each of the four screens, placed to the right of the picture menu at x =
// PictureMenu::kWidth.
constexpr int kScreenWidth = 602;
constexpr int kScreenHeight = 560;

}  // namespace

MainWindow::MainWindow(EngineClient& engine, ConsoleState& state, bool defaultsNeeded)
    : engine_(engine), state_(state), tray_(std::make_unique<TrayIcon>(this)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowIcon(QIcon(QStringLiteral(":/pictures/osmconsole.svg")));
  // Fixed geometry, no sizing border, nothing to maximise.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The geometry and the fixed size use the same width and height, so the placed size is the only
  // size the window takes.
  setGeometry(px(2055), px(630), px(10805), px(8400));
  setFixedSize(px(10805), px(8400));
  monitorTimer_.setObjectName(QStringLiteral("TimerMonitor"));
  connect(&monitorTimer_, &QTimer::timeout, this, &MainWindow::monitorTick);
  connect(&watchdogTimer_, &QTimer::timeout, this, &MainWindow::watchdogTick);
  connect(&powerDownPoll_, &QTimer::timeout, this, &MainWindow::powerDownPollTick);
  connect(&powerUpPoll_, &QTimer::timeout, this, &MainWindow::powerUpPollTick);
  connect(&rebootPoll_, &QTimer::timeout, this, &MainWindow::rebootPollTick);
  // preFormLoad must run before the mini window is made, because the mini window's hooks below
  // reach panel_, which buildScreens creates inside preFormLoad.
  preFormLoad(defaultsNeeded);
  connect(tray_.get(), &TrayIcon::menuRequested, this, &MainWindow::showTrayMenu);
  // The mini window calls back through these hooks: whether monitoring is on, a FAN2 spin while
  // the panel animates, the tray menu, and restoring this window.
  MiniWindow::Hooks miniHooks{[this] { return monitoring_; },
                              [this] {
                                if (panel_->animationRunning()) panel_->spinFAN2();
                              },
                              [this] { showTrayMenu(); }, [this] { restoreMainWindow(); }};
  mini_ = std::make_unique<MiniWindow>(table_, std::move(miniHooks));
  connect(this, &MainWindow::miniWindowEnabled, mini_.get(), &QWidget::setEnabled);
  mini_->show();
}

MainWindow::~MainWindow() {
  // The tray menu is a window of its own whose items call back into this one.
  if (trayMenu_) delete trayMenu_.data();
  // This only asks the worker to stop; it does not wait for it.
  stopWorkerForGood();
}

void MainWindow::buildScreens() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  menu_ = new PictureMenu(central);
  menu_->setGeometry(0, 0, PictureMenu::kWidth, kScreenHeight);
  connect(menu_, &PictureMenu::entryClicked, this, &MainWindow::navigate);
  // Releasing the Monitor entry shows the current tab again, after the click has already switched
  // to the readings screen.
  connect(menu_, &PictureMenu::entryReleased, this, [this](int entry) {
    if (entry == kMenuMonitor) views_->showTab(views_->currentTab());
  });

  about_ = new AboutScreen(central);
  // Through these hooks a reading view can ask whether monitoring is on and read one sensor on the
  // window thread through readOneSensor.
  ReadingViews::Hooks hooks{[this] { return monitoring_; }, [this](int slot) { readOneSensor(slot); }};
  views_ = new ReadingViews(table_, hooks);
  readings_ = new ReadingScreen(views_, central);
  settingsScreen_ = new SettingsScreen(central);
  boardView_ = new BoardViewScreen(central);
  // All four screens share one rectangle; showScreen decides which one is shown.
  for (QWidget* screen : std::initializer_list<QWidget*>{about_, readings_, settingsScreen_, boardView_}) {
    screen->setGeometry(PictureMenu::kWidth, 0, kScreenWidth, kScreenHeight);
  }
  // The about screen has no strip; strips_ collects the strip of each of the other three screens,
  // and its switchClicked is routed to the three switch handlers below.
  for (StripScreen* screen : std::initializer_list<StripScreen*>{readings_, settingsScreen_, boardView_}) {
    strips_.add(screen->strip());
  }
  connect(&strips_, &HeaderStrips::switchClicked, this, [this](HeaderSwitch which) {
    if (which == HeaderSwitch::kMonitor) comEnableMonitorClick();
    if (which == HeaderSwitch::kOec) oecSwitchClicked();
    if (which == HeaderSwitch::kWatchDog) watchdogSwitchClicked();
  });
  SettingsPages& pages = *settingsScreen_->pages();
  connect(settingsScreen_->tabBar(), &QTabBar::currentChanged, this, &MainWindow::settingsTabClicked);
  connect(settingsScreen_->applyButton(), &QAbstractButton::clicked, this, &MainWindow::applySettings);
  connect(pages.deleteAddresses, &QAbstractButton::clicked, this, &MainWindow::deleteAddressRecords);
  connect(pages.testMail, &QAbstractButton::clicked, this, &MainWindow::testEmailSetting);
  connect(pages.retrieveHistory, &QAbstractButton::clicked, this, &MainWindow::retrieveAlertHistory);
  connect(pages.clearHistory, &QAbstractButton::clicked, this, &MainWindow::clearAlertHistory);
  connect(pages.openLog, &QAbstractButton::clicked, this, &MainWindow::openReadingLogFile);
  // The OEC file opened is the name typed on the page, or "OECSavingFile" when the field is empty,
  // looked up in the program directory.
  connect(pages.openOec, &QAbstractButton::clicked, this, [this] {
    const QString typed = settingsPages().oecFileName->text();
    openTextFile(fileInProgramDirectory({}, typed.isEmpty() ? QStringLiteral("OECSavingFile") : typed));
  });
  connect(pages.systemInfo, &QAbstractButton::clicked, this, &MainWindow::showSystemInfo);
  connect(pages.systemEvents, &QAbstractButton::clicked, this, &MainWindow::showSystemEvents);
  connect(pages.powerDown, &QAbstractButton::clicked, this, &MainWindow::powerDownClicked);
  connect(pages.powerOn, &QAbstractButton::clicked, this, &MainWindow::powerOnClicked);
  connect(pages.reboot, &QAbstractButton::clicked, this, &MainWindow::rebootClicked);
  connect(&pages, &SettingsPages::deleteServersRequested, this, &MainWindow::deleteServersRequested);
  // locks_ is still null here because createWorker runs later, so the panel gets a getter that
  // dereferences it only when called, not the locks themselves.
  PanelContext context{engine_, table_, state_, [this]() -> ConsoleLocks& { return *locks_; },
                       [this] { return monitoring_; },
                       [this](int slot, double& value) { return readOneSensor(slot, &value); }, history_};
  panel_ = new SensorPanel(std::move(context), central);
  connect(boardView_, &BoardViewScreen::hotspotClicked, this, [this](int slot, QPoint pointer) {
    // The hotspot reports a global pointer position; the panel is placed in central-widget
    // coordinates.
    panel_->showSensorPanel(slot, centralWidget()->mapFromGlobal(pointer));
  });
  connect(boardView_, &BoardViewScreen::bareBackgroundHovered, panel_, [this] {
    if (panel_->isVisible()) panel_->hideSensorPanel();
  });
  // A hidden label the worker's beforeRead and afterRead signals write to.
  receiver_ = new QLabel(central);
  receiver_->setObjectName(QStringLiteral("LabelReceiver"));
  receiver_->hide();
}

void MainWindow::preFormLoad(bool defaultsNeeded) {
  // The flag lives in the shared state, so a MainWindow made again after a change of server does
  // not install a second icon while the first is still there.
  if (!state_.trayIconInstalled) {
    tray_->install(QString::fromLatin1(kProductName));
    state_.trayIconInstalled = true;
  }
  setWindowTitle(QStringLiteral("Orlan System Monitor ") + u'-' + state_.serverAddress);
  buildScreens();
  showScreen(kAbout);

  // The engine's table, mail and fan settings are loaded before the settings file, because
  // copyEngineSettings works from the loaded table.
  loadSensorTable(engine_, table_);
  const EngineMailSettings mail = loadMailSettings(engine_);
  state_.engineMailAddress = mail.address;
  state_.engineMailServer = mail.server;
  state_.automaticFan = loadAutomaticFan(engine_);
  copyEngineSettings(table_);

  settingsPath_ = settingsFilePath(state_.serverAddress);
  // A settings file that cannot be read is handled as if defaults had been asked for; setDefaults
  // also writes a new file.
  if (!defaultsNeeded && !readSettingsFile(settingsPath_, settings_)) defaultsNeeded = true;
  if (defaultsNeeded) setDefaults();

  views_->setSelectedSlot(0);
  miniMenuText_ = QStringLiteral("Disable MiniWin");
  // A nonzero getWatchdog marks support, and only then is putWatchdog called.
  state_.watchdogSupported = engine_.getWatchdog() != 0;
  if (state_.watchdogSupported) engine_.putWatchdog();
  // All three switches and the lamp start off; updateSwitchesEnabled then decides which can be
  // pressed.
  strips_.setSwitch(HeaderSwitch::kWatchDog, false);
  strips_.setSwitch(HeaderSwitch::kOec, false);
  strips_.setSwitch(HeaderSwitch::kMonitor, false);
  strips_.setLamp(false);
  updateSwitchesEnabled();
  views_->setupTypeGrids();
  boardView_->placeHotspots(table_);
  // The worker comes last: its signals go to receiver_, built in buildScreens, and it starts with
  // settings_.monitorPeriod, which is only known after the file or the defaults.
  createWorker();
}

void MainWindow::setDefaults() {
  // Engine settings are copied again over the fresh defaults before the file is written.
  settings_ = ConsoleSettings{};
  copyEngineSettings(table_);
  writeSettings();
}

void MainWindow::createWorker() {
  // Fresh locks are made before the worker, which keeps a reference to *locks_.
  locks_ = std::make_unique<ConsoleLocks>();
  worker_ = std::make_unique<ReadingWorker>(engine_, *locks_, table_, state_);
  // The worker's signals come from its own thread; queued connections make the handlers run on the
  // window thread.
  connect(worker_.get(), &ReadingWorker::beforeRead, receiver_,
          [this] { receiver_->setText(QStringLiteral("before read")); }, Qt::QueuedConnection);
  connect(worker_.get(), &ReadingWorker::afterRead, receiver_,
          [this] { receiver_->setText(QStringLiteral("after read")); }, Qt::QueuedConnection);
  connect(worker_.get(), &ReadingWorker::cyclePublished, this, &MainWindow::updateValueData, Qt::QueuedConnection);
  // On failure a three-second warning is shown and worker_ is kept.
  if (!worker_->create(settings_.monitorPeriod)) {
    showTimedMessage(this, 3000, QStringLiteral("Create Monitor Thread Failed"), QMessageBox::Warning);
  }
}

void MainWindow::writeSettings() {
  if (!writeSettingsFile(settingsPath_, state_.boardModelId, state_.engineMailAddress, settings_)) {
    showMessage(this, QStringLiteral("Save file :open file ") + settingsPath_ + state_.serverAddress +
                          QStringLiteral("error ."),
                QMessageBox::Critical);
  }
}

// Returns -1 when no screen is visible.
int MainWindow::visibleScreen() const {
  if (about_->isVisible()) return kAbout;
  if (readings_->isVisible()) return kReadings;
  if (settingsScreen_->isVisible()) return kSettings;
  if (boardView_->isVisible()) return kBoardView;
  return -1;
}

// screen indexes the four screens in Screen order, 0 to 3. Hidden screens are also disabled, and
// updateValueData relies on that when it checks whether the readings screen is enabled.
void MainWindow::showScreen(int screen) {
  QWidget* screens[] = {about_, readings_, settingsScreen_, boardView_};
  for (int i = 0; i < 4; ++i) {
    if (i == screen) continue;
    screens[i]->hide();
    screens[i]->setEnabled(false);
  }
  screens[screen]->setEnabled(true);
  screens[screen]->show();
  menu_->showClip(screen);
}

void MainWindow::updateSwitchesEnabled() {
  // A power action keeps OEC shut until the server is back.
  strips_.setSwitchEnabled(HeaderSwitch::kOec, !powerLocked_ && (settings_.oecHours != 0 || settings_.oecMinutes != 0));
  strips_.setSwitchEnabled(HeaderSwitch::kWatchDog, settings_.watchdogTimeout != 0 && state_.watchdogSupported);
}

void MainWindow::navigate(int entry) {
  // During a power action the screens that talk to the engine stay shut.
  if (powerLocked_ && (entry == kMenuMonitor || entry == kMenuBoardView)) return;
  // The sensor panel stays open only when going to the board view.
  if (entry != kMenuBoardView) panel_->hideSensorPanel();
  switch (entry) {
    case kMenuAbout:
      showScreen(kAbout);
      about_->agreement()->show();
      break;
    case kMenuMonitor:
      showScreen(kReadings);
      views_->tabBar()->show();
      updateSwitchesEnabled();
      break;
    case kMenuSettings:
      fillSettingsPages();
      showScreen(kSettings);
      updateSwitchesEnabled();
      break;
    case kMenuBoardView:
      // The settings file is saved before the board picture for the current board model is loaded.
      writeSettings();
      boardView_->loadBoardPicture(state_.boardModelId);
      showScreen(kBoardView);
      updateSwitchesEnabled();
      break;
    case kMenuExit:
      exitSequence();
      break;
    default: break;
  }
}

void MainWindow::comEnableMonitorClick() {
  if (monitoring_) {
    if (mini_) {
      mini_->stopScrolling();
      mini_->initFrmTip();
    }
    monitoring_ = false;
    strips_.setSwitch(HeaderSwitch::kMonitor, false);
    strips_.setLamp(false);
    monitorTimer_.stop();
    readingLog_.close();
    // The worker must not be paused while it holds a lock.
    std::scoped_lock all(locks_->mutex4Value, locks_->mutex4Param, locks_->mutex4Alarm);
    worker_->suspendOneStep();
    return;
  }
  // A reading log that cannot be opened only gives a warning; monitoring still starts.
  if (settings_.readingLogEnabled != 0 && !readingLog_.open(settings_.readingLogName)) {
    qWarning("osmconsole: warning: cannot open the reading log");
  }
  if (mini_) {
    mini_->initFrmTip();
    if (mini_->widthTwips() > 1000) mini_->startScrolling();
  }
  monitoring_ = true;
  strips_.setSwitch(HeaderSwitch::kMonitor, true);
  strips_.setLamp(true);
  // The period is in seconds; 5 gives a 5000 ms tick. A period of 0 or less leaves the timer
  // stopped, so the worker resumes but monitorTick never runs.
  if (settings_.monitorPeriod > 0) monitorTimer_.start(settings_.monitorPeriod * 1000);
  worker_->resumeOneStep();
}

void MainWindow::updateValueData() {
  {
    // Only the copy of the published text happens under mutex4Value; rounding and history are done
    // after the lock is released, so the worker waits as little as possible.
    const std::lock_guard lock(locks_->mutex4Value);
    for (int slot = 0; slot < table_.count; ++slot) table_[slot].displayText = table_[slot].publishedText;
  }
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (int slot = 0; slot < table_.count; ++slot) {
    // Rounding is applied to displayText only, so publishedText keeps what the worker wrote.
    table_[slot].displayText = roundedForDisplay(table_[slot].displayText);
    history_.addText(slot, now, table_[slot].displayText);
  }
  // The views are refreshed only while the readings screen is enabled, which showScreen allows
  // only for the visible screen.
  if (readings_->isEnabled()) {
    const int tab = views_->currentTab();
    views_->freshSlider(tab);
    views_->freshTypeMsGrid(tab);
  }
}

int MainWindow::readOneSensor(int slot, double* valueRead) {
  SensorSlot& sensor = table_[slot];
  double value = 0;
  int result = -1;
  {
    // The engine read and the FAN2 spin run while mutex4Param is held, which is one of the three
    // mutexes the Monitor switch takes before pausing the worker.
    const std::lock_guard lock(locks_->mutex4Param);
    if (panel_->animationRunning()) panel_->spinFAN2();
    result = engine_.getSensorValue(sensor.engineNumber, value);
  }
  // The value is passed out even when the read fails; it stays 0 unless the engine call wrote it.
  if (valueRead != nullptr) *valueRead = value;
  QString text = textAfterRead(result, value, sensor.unit, sensor.displayText, true);
  // For boards with rules, an RPM sensor reloads the automatic-fan setting first, because the
  // rules below take it as input.
  if (boardRulesApply(state_.boardModelId) && sensor.unit == QLatin1String("RPM")) {
    state_.automaticFan = loadAutomaticFan(engine_);
  }
  const BoardRuleInputs inputs{state_.boardModelId, sensor.name, sensor.unit, state_.automaticFan.load(),
                               state_.fanScale, state_.secondProcessor};
  // The fan duty is read only if the rules call this lambda; getFanDuty's result is ignored and
  // duty stays 0 unless the call writes it.
  sensor.displayText = applyBoardRules(text, inputs, [&] {
    std::uint8_t duty = 0;
    engine_.getFanDuty(sensor.engineNumber, duty);
    return duty;
  });
  return result;
}

// Runs every monitorPeriod seconds while monitoring is on.
void MainWindow::monitorTick() {
  views_->freshSlider(views_->currentTab());
  tray_->setTip(readingsTip(table_));
  if (settings_.readingLogEnabled != 0) readingLog_.write(QDateTime::currentDateTime(), table_);
  if (oec_.running()) oecSample();
}

void MainWindow::stopWorkerForGood() {
  if (!worker_) return;
  // The exit event is reset and a paused worker is resumed before exit is requested, so a
  // suspended worker can run and see the request.
  locks_->exitThreadEvent.reset();
  worker_->resumeOneStep();
  worker_->requestExit();
}

void MainWindow::exitSequence() {
  writeSettings();
  {
    const BusyPointer busy;
    // This runs while a busy pointer is shown. The polling below ends early once the worker
    // reports it is no longer running.
    stopWorkerForGood();
    readingLog_.close();
    oec_.stop();
    tray_->remove();
    state_.trayIconInstalled = false;
    if (mini_) mini_->close();
    for (int poll = 0; poll < kExitPolls && worker_->running(); ++poll) QThread::msleep(kExitPollMs);
  }
  hide();
  qInfo("osmconsole: info: exit%s", worker_->running() ? " with the reading worker still in a call" : "");
  emit exitRequested(kExitCode);
}

// Does the same teardown as exitSequence, but without waiting for the worker or emitting
// exitRequested, and it destroys the mini window instead of closing it.
void MainWindow::closeMainWindow() {
  writeSettings();
  stopWorkerForGood();
  readingLog_.close();
  oec_.stop();
  tray_->remove();
  state_.trayIconInstalled = false;
  mini_.reset();
  hide();
}

void MainWindow::restoreMainWindow() {
  if (isMinimized()) showNormal();
  showNormal();
  raise();
  activateWindow();
}

QVector<TrayMenuItem> MainWindow::trayMenuItems() {
  // Each action restores the window and goes to its entry; Monitor also shows the current tab
  // again, as releasing the picture menu's entry does.
  const auto restoreOn = [this](int entry) {
    return [this, entry] {
      restoreMainWindow();
      navigate(entry);
      if (entry == kMenuMonitor) views_->showTab(views_->currentTab());
    };
  };
  return {
      {1, QStringLiteral("About Orlan System Monitor"), false, restoreOn(kMenuAbout)},
      {0, {}, true, {}},
      {2, miniMenuText_, false, [this] { toggleMiniWindow(); }},
      {3, QStringLiteral("System Monitor"), false, restoreOn(kMenuMonitor)},
      {4, QStringLiteral("General Setting"), false, restoreOn(kMenuSettings)},
      {5, QStringLiteral("Scope"), false, restoreOn(kMenuBoardView)},
      {6, QStringLiteral("Change Server"), false,
       [this] {
         // The tray flag is cleared so that the next window's preFormLoad installs the icon again.
         tray_->remove();
         state_.trayIconInstalled = false;
         emit changeServerRequested();
       }},
      {0, {}, true, {}},
      {7, QStringLiteral("Exit Orlan System Monitor"), false,
       [this] {
         tray_->remove();
         exitSequence();
       }},
  };
}

void MainWindow::showTrayMenu() {
  // trayMenu_ is a QPointer, so it is null once the old menu is gone; an open one is closed before
  // a new one is made.
  if (trayMenu_) trayMenu_->close();
  trayMenu_ = new TrayMenu(QStringLiteral("Connect"), trayMenuItems());
  const QPoint pointer = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(pointer);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // When no screen is found at all, a 1024 × 768 area is used for placing the menu.
  trayMenu_->popUp(pointer, screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768));
}

void MainWindow::toggleMiniWindow() {
  // miniMenuText_ also holds the state: "Disable MiniWin" means the mini window is on, and each
  // call flips it.
  if (miniMenuText_ != QLatin1String("Disable MiniWin")) {
    miniMenuText_ = QStringLiteral("Disable MiniWin");
    // The text is flipped even when there is no mini window.
    if (!mini_) return;  // the window is being unloaded
    mini_->initFrmTip();
    if (monitoring_) mini_->startScrolling();
    mini_->show();
  } else {
    miniMenuText_ = QStringLiteral("Enable MiniWin");
    // The open tray menu still shows the old label, so it is closed.
    if (trayMenu_) trayMenu_->close();
    if (mini_) {
      mini_->stopScrolling();
      mini_->close();
    }
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The title bar's close only hides the window; the console keeps running.
  event->ignore();
  hide();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A minimise hides the window through a zero-delay single shot, after the state change has been
  // handled. It does not do this while shownMinimisedAtStart_ is set, and the flag is cleared on
  // every change event, so that exception covers only the first one.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !shownMinimisedAtStart_) {
    QTimer::singleShot(0, this, &QWidget::hide);
  }
  shownMinimisedAtStart_ = false;
}

}  // namespace osm::console
