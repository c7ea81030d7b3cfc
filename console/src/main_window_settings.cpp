// The main window's settings screen: filling the pages, "Apply", the mail
// and alert-history buttons, the system tools and the watchdog switch.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>

#include <mutex>

#include "main_window.h"
#include "reading_worker.h"
#include "screens.h"
#include "flat_button.h"
#include "settings_pages.h"
#include "timed_message.h"
#include "user_files.h"
#include "viewer.h"

namespace osm::console {
namespace {

// The reading log's name whenever the name field is empty, both when applying and when opening the
// log.
const QString kDefaultLogName = QStringLiteral("SystemMonitor");

// The server's web console page, or an invalid address when the server text
// does not name a host.
QUrl webConsolePage(const QString& serverAddress, const QString& path) {
  QString host = QString::fromStdString(hostOfServer(serverAddress.toStdString()));
  if (host.isEmpty() || host == QLatin1String(".")) host = QStringLiteral("localhost");
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  // In strict mode a host that is not valid makes the whole address invalid, which both callers
  // test.
  url.setHost(host, QUrl::StrictMode);
  url.setPort(9090);
  url.setPath(path);
  return url;
}

}  // namespace

SettingsPages& MainWindow::settingsPages() const { return *settingsScreen_->pages(); }

void MainWindow::fillSettingsPages() {
  SettingsPages& pages = settingsPages();
  pages.address->setEditText(state_.engineMailAddress);
  for (const QString& address : settings_.mailHistory) {
    if (pages.address->findText(address, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
      pages.address->addItem(address);
    }
  }
  // Set again because adding the first item to an empty combo box makes that item current and
  // replaces the edit text.
  pages.address->setEditText(state_.engineMailAddress);
  pages.mailServer->setText(state_.engineMailServer);
  pages.loggingEnabled->setChecked(settings_.readingLogEnabled != 0);
  pages.setLoggingControlsEnabled(settings_.readingLogEnabled != 0);
  pages.logName->setText(settings_.readingLogName);
  pages.oecHours->setValue(settings_.oecHours);
  pages.oecMinutes->setValue(settings_.oecMinutes);
  pages.oecFileName->setText(settings_.oecFileName);
  pages.oecAutomatic->setChecked(settings_.oecAutomaticThresholds != 0);
  pages.setPercentageEnabled(settings_.oecAutomaticThresholds != 0);
  pages.percentage->setValue(settings_.thresholdPercentage);
  // The OEC controls are editable only while no run is going.
  pages.setOecControlsEnabled(!oec_.running(), settings_.oecAutomaticThresholds != 0);
  pages.period->setEnabled(true);
  pages.period->setValue(settings_.monitorPeriod);
  // The watchdog frame is editable only when the server supports a watchdog and the switch is off.
  if (state_.watchdogSupported) {
    pages.watchdogTimeout->setValue(settings_.watchdogTimeout);
    pages.watchdogFrame->setEnabled(!watchdogOn_);
  } else {
    pages.watchdogFrame->setEnabled(false);
  }
}

// Each time the Server page opens, power on is disabled and the server list is reread; the Auto
// page shows the current fan mode.
void MainWindow::settingsTabClicked(int tab) {
  SettingsPages& pages = settingsPages();
  pages.showPage(tab);
  if (tab == SettingsPages::kServer) {
    pages.powerOn->setEnabled(false);
    readServerList();
  } else if (tab == SettingsPages::kAuto) {
    pages.automaticFan->setChecked(state_.automaticFan.load());
  }
}

// Copies every page's values into settings_, hands the period, log, mail and fan mode to the
// worker, the log and the engine, and ends by saving the settings.
void MainWindow::applySettings() {
  SettingsPages& pages = settingsPages();
  settings_.monitorPeriod = pages.period->value();
  worker_->setPeriod(settings_.monitorPeriod);
  settings_.watchdogTimeout = pages.watchdogTimeout->value();

  if (pages.loggingEnabled->isChecked()) {
    settings_.readingLogName = pages.logName->text().isEmpty() ? kDefaultLogName : pages.logName->text();
    settings_.readingLogEnabled = 1;
    // The log is reopened even under the same name; a failed open only warns, and logging stays
    // marked on.
    readingLog_.close();
    if (!readingLog_.open(settings_.readingLogName)) qWarning("osmconsole: warning: cannot open the reading log");
  } else {
    settings_.readingLogEnabled = 0;
  }

  settings_.oecHours = pages.oecHours->value();
  settings_.oecMinutes = pages.oecMinutes->value();
  if (settings_.oecHours != 0 || settings_.oecMinutes != 0) strips_.setSwitchEnabled(HeaderSwitch::kOec, true);
  settings_.oecFileName = pages.oecFileName->text();
  settings_.oecAutomaticThresholds = pages.oecAutomatic->isChecked() ? 1 : 0;
  settings_.thresholdPercentage = pages.percentage->value();

  const QString address = pages.address->currentText();
  const QString server = pages.mailServer->text();
  if (address.isEmpty() || server.isEmpty()) {
    showTimedMessage(this, 8000,
                     QStringLiteral("The mail server/address is empty! The mail alert will not be effective! "),
                     QMessageBox::Warning);
  }
  {
    // The address and server change under mutex4Alarm, the same lock testEmailSetting waits for.
    const std::lock_guard lock(locks_->mutex4Alarm);
    state_.engineMailAddress = address;
    state_.engineMailServer = server;
    engine_.setEmailAddress(address.toStdString(), server.toStdString());
  }
  if (!address.isEmpty() && pages.address->findText(address, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
    settings_.mailHistory.push_back(address);
    pages.address->addItem(address);
    pages.address->setEditText(address);
  }

  if (pages.automaticFan->isChecked()) {
    state_.automaticFan = true;
    engine_.setAutoPwm(1);
    // The thresholds automatic fan control runs the first three fans' slots with.
    const double lowers[3] = {3000, 3000, 900};
    // Bounded by table_.count: with two slots, only slots 0 and 1 get 3000, and the third value is
    // never used.
    for (int slot = 0; slot < 3 && slot < table_.count; ++slot) table_[slot].workingLower = lowers[slot];
  } else {
    state_.automaticFan = false;
    engine_.setAutoPwm(0);
  }
  writeSettings();
}

// Forgets every mail address in the box, the history and the engine; the mail server is kept.
void MainWindow::deleteAddressRecords() {
  SettingsPages& pages = settingsPages();
  pages.address->clear();
  settings_.mailHistory.clear();
  state_.engineMailAddress.clear();
  pages.address->setEditText({});
  engine_.setEmailAddress({}, state_.engineMailServer.toStdString());
}

void MainWindow::testEmailSetting() {
  SettingsPages& pages = settingsPages();
  // Waits at most 3 s for the alarm lock and gives up silently if it cannot get it. It tests the
  // texts on the page, which need not have been applied.
  std::unique_lock lock(locks_->mutex4Alarm, std::chrono::milliseconds(3000));
  if (!lock.owns_lock()) return;
  engine_.testEmailSetting(pages.address->currentText().toStdString(), pages.mailServer->text().toStdString());
  // Released before the message, so the lock is not held while the message shows.
  lock.unlock();
  showTimedMessage(this, 5000, QStringLiteral("You will get a testing email later"), QMessageBox::Information);
}

void MainWindow::retrieveAlertHistory() {
  std::string path;
  // Success needs both the engine's result 1 and the file opening; anything else shows the error.
  if (engine_.getAlertLogFromFile(path) == 1 && openTextFile(QString::fromStdString(path))) return;
  showMessage(this, QStringLiteral("An error occured when get the alert history information from sever."));
}

void MainWindow::clearAlertHistory() {
  if (engine_.clearAlertLogFile() != 1) {
    showMessage(this, QStringLiteral(" An error occured whrn clearing the alert history file."));
  }
}

void MainWindow::openReadingLogFile() {
  const QString typed = settingsPages().logName->text();
  // Uses the name typed in the field, not the applied setting.
  openTextFile(fileInProgramDirectory({}, typed.isEmpty() ? kDefaultLogName : typed));
}

void MainWindow::showSystemInfo() {
  const QUrl page = webConsolePage(state_.serverAddress, QStringLiteral("/system"));
  if (!page.isValid() || !openInViewer(page)) {
    showMessage(this, QStringLiteral("System information of ") + state_.serverAddress +
                          QStringLiteral(" is unavailable at this time"));
  }
}

void MainWindow::showSystemEvents() {
  const QUrl page = webConsolePage(state_.serverAddress, QStringLiteral("/system/logs"));
  if (!page.isValid() || !openInViewer(page)) {
    showMessage(this, QStringLiteral("System Event of") + state_.serverAddress +
                          QStringLiteral(" is unavailable as this time"));
  }
}

// Turning on passes the set time-out to the engine and starts the renewal timer; turning off stops
// the timer and calls putWatchdog.
void MainWindow::watchdogSwitchClicked() {
  if (!watchdogOn_) {
    watchdogOn_ = true;
    strips_.setSwitch(HeaderSwitch::kWatchDog, true, QColor(255, 224, 192));
    engine_.setWatchdog(settings_.watchdogTimeout);
    watchdogTicks_ = 0;
    watchdogTimer_.start(kWatchdogRenewMs);
    settingsPages().watchdogFrame->setEnabled(false);
  } else {
    watchdogOn_ = false;
    watchdogTimer_.stop();
    strips_.setSwitch(HeaderSwitch::kWatchDog, false);
    engine_.putWatchdog();
    settingsPages().watchdogFrame->setEnabled(state_.watchdogSupported);
  }
}

// With a time-out of 5, the first four ticks raise the count from 0 to 4, and from the fifth tick
// on every tick renews; with a time-out of 1, every tick renews.
void MainWindow::watchdogTick() {
  // Renewed one tick before the time-out runs out, then at every tick.
  if (watchdogTicks_ < settings_.watchdogTimeout - 1) {
    ++watchdogTicks_;
  } else {
    engine_.setWatchdog(settings_.watchdogTimeout);
  }
}

}  // namespace osm::console
