// The main window's "Server" page: power down, reboot and power on with
// their polls of the server's presence, and the server list.
#include <QFile>
#include <QTabBar>
#include <QTableWidget>

#include <filesystem>

#include "main_window.h"
#include "reading_worker.h"
#include "screens.h"
#include "server_history.h"
#include "flat_button.h"
#include "settings_pages.h"
#include "timed_message.h"

namespace osm::console {
namespace {

// Every poll ticks every 3 s, and each limit below counts these ticks: 600 × 3 s gives the 30
// minutes of the power-down limit.
constexpr int kPollMs = 3000;
constexpr int kPowerDownPolls = 600;   // 30 minutes
constexpr int kPowerUpPolls = 300;     // 15 minutes
constexpr int kRebootPolls = 1200;     // 60 minutes
const QString kWarningTitle = QStringLiteral("Orlan System Monitor warning");

}  // namespace

// Only whether the engine's address lookup for the configured server succeeds counts; the address
// it yields is dropped.
bool MainWindow::serverAnswers() {
  std::string address = kNoPhysicalAddress;
  return engine_.getServerPhysicalAddr(state_.serverAddress.toStdString(), address);
}

// Freezes the settings tabs, the power buttons and both header switches while the server changes
// state, signals the mini window to disable and suspends the worker for one step. Power on is
// disabled only for a reboot; after a power down, powerDownPollTick enables it.
void MainWindow::lockDownForPowerAction(bool rebooting) {
  powerLocked_ = true;
  SettingsPages& pages = settingsPages();
  settingsScreen_->tabBar()->setEnabled(false);
  pages.powerDown->setEnabled(false);
  pages.reboot->setEnabled(false);
  if (rebooting) pages.powerOn->setEnabled(false);
  if (monitoring_) comEnableMonitorClick();
  strips_.setSwitchEnabled(HeaderSwitch::kMonitor, false);
  strips_.setSwitchEnabled(HeaderSwitch::kOec, false);
  worker_->suspendOneStep();
  emit miniWindowEnabled(false);
  update();
}

// Undoes lockDownForPowerAction once the server is back, for both the power-up and the reboot
// poll; power on stays as it was and the OEC switch is left to updateSwitchesEnabled.
void MainWindow::unlockAfterPowerAction() {
  powerLocked_ = false;
  SettingsPages& pages = settingsPages();
  settingsScreen_->tabBar()->setEnabled(true);
  pages.powerDown->setEnabled(true);
  pages.reboot->setEnabled(true);
  strips_.setSwitchEnabled(HeaderSwitch::kMonitor, true);
  updateSwitchesEnabled();
  emit miniWindowEnabled(true);
  pages.serverState->setState(ServerStatePicture::kOn);
}

void MainWindow::powerDownClicked() {
  if (!askYesNo(this, kWarningTitle,
                QStringLiteral("This action will power down the server you are connecting now.\nDo you want to continue?"))) {
    return;
  }
  settingsPages().serverState->setState(ServerStatePicture::kChanging);
  lockDownForPowerAction(false);
  engine_.kivoShutdown();
  // The count starts at 1 and is raised before the check, so the poll gives up on tick 600: after
  // tick k the count is k + 1, which is first above 600 at k = 600.
  powerDownTicks_ = 1;
  powerDownPoll_.start(kPollMs);
}

// Success is the server no longer answering: power on becomes usable and changeServerRequested is
// emitted. Past the limit, polling only stops, and the controls locked by powerDownClicked stay
// locked.
void MainWindow::powerDownPollTick() {
  if (!serverAnswers()) {
    showMessage(this, QStringLiteral(" The server is offline now."));
    settingsPages().serverState->setState(ServerStatePicture::kOff);
    settingsPages().powerOn->setEnabled(true);
    powerDownPoll_.stop();
    emit changeServerRequested();
    return;
  }
  if (++powerDownTicks_ > kPowerDownPolls) {
    showMessage(this, QStringLiteral("The server is suspended "));
    powerDownPoll_.stop();
  }
}

// The worker is resumed before the address check, so it resumes even when no wake is sent.
void MainWindow::powerOnClicked() {
  worker_->resumeOneStep();
  const QString address = state_.serverPhysicalAddress;
  if (address.isEmpty() || address == QLatin1String(" ")) return;
  showMessage(this, QStringLiteral("The physical address is ") + address + u'.');
  engine_.wakeServerOnLan(address.toStdString());
  settingsPages().serverState->setState(ServerStatePicture::kChanging);
  settingsPages().powerOn->setEnabled(false);
  powerUpTicks_ = 1;
  powerUpPoll_.start(kPollMs);
}

// The server counts as up once it answers and the engine accepts it again with the stored logon
// and address (result 1). After 300 failed ticks the program exits through exitSequence.
void MainWindow::powerUpPollTick() {
  if (serverAnswers() &&
      engine_.setServer(state_.logonUser.toStdString(), state_.logonDomain.toStdString(),
                        state_.logonPassword.toStdString(), state_.serverAddress.toStdString()) == 1) {
    unlockAfterPowerAction();
    powerUpPoll_.stop();
    return;
  }
  if (++powerUpTicks_ > kPowerUpPolls) {
    powerUpPoll_.stop();
    showMessage(this, QStringLiteral(" Can't wake the server on LAN. \nOrlan System Monitor will exit."));
    exitSequence();
  }
}

void MainWindow::rebootClicked() {
  if (!askYesNo(this, kWarningTitle,
                QStringLiteral("This action will reboot the server you are connecting now.\nDo you want to continue?"))) {
    return;
  }
  lockDownForPowerAction(true);
  rebootState_ = 0;
  engine_.kivoReboot();
  settingsPages().serverState->setState(ServerStatePicture::kChanging);
  rebootTicks_ = 1;
  rebootPoll_.start(kPollMs);
}

// Stage 0 waits for the server to stop answering, stage 1 for it to answer again, and stage 2 for
// a board-model read with result 1. The checks run in turn within one tick, so a stage reached at
// the top can be passed in the same tick.
void MainWindow::rebootPollTick() {
  if (rebootState_ == 0 && !serverAnswers()) {
    rebootState_ = 1;
    settingsPages().serverState->setState(ServerStatePicture::kOff);
    showMessage(this, QStringLiteral("The server has get the shut down status in its reboot process"));
  }
  if (rebootState_ == 1 && serverAnswers()) {
    rebootState_ = 2;
    settingsPages().serverState->setState(ServerStatePicture::kChanging);
  }
  int model = 0;
  if (rebootState_ == 2 && engine_.getBoardModel(model) == 1) {
    unlockAfterPowerAction();
    rebootPoll_.stop();
    return;
  }
  if (++rebootTicks_ > kRebootPolls) {
    rebootPoll_.stop();
    showMessage(this, QStringLiteral(" Can't reboot the server on LAN. \nOrlan System Monitor will exit."));
    exitSequence();
  }
}

void MainWindow::readServerList() {
  QTableWidget* grid = settingsPages().servers;
  const QVector<HistoryEntry> entries = readServerHistory(historyFilePath());
  grid->clearContents();
  // One row more than there are entries, so the grid always ends in an empty row; an empty history
  // gives just that row.
  grid->setRowCount(static_cast<int>(entries.size()) + 1);
  for (int row = 0; row < entries.size(); ++row) {
    grid->setItem(row, 0, new QTableWidgetItem(entries[row].server));
    grid->setItem(row, 1, new QTableWidgetItem(entries[row].physicalAddress));
  }
}

// Tries history.tmp, then history.tmp1, history.tmp11 and so on, until no file has the name.
QString temporaryHistoryName(const QString& historyPath) {
  QString name = historyPath + QStringLiteral(".tmp");
  while (QFile::exists(name)) name += u'1';
  return name;
}

bool deleteServerRecords(const QString& historyPath, int firstRecord, int lastRecord) {
  // Records are two lines each and numbered from 1; the kept ones go through
  // a temporary file, which then replaces the history.
  QFile history(historyPath);
  if (!history.open(QIODevice::ReadOnly)) return false;
  QList<QByteArray> lines;
  while (!history.atEnd()) lines.push_back(history.readLine());
  history.close();
  const QString temporary = temporaryHistoryName(historyPath);
  {
    // Closed at the end of this block, so its data is written out before the rename.
    QFile kept(temporary);
    if (!kept.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    for (qsizetype line = 0; line < lines.size(); ++line) {
      const int record = static_cast<int>(line / 2) + 1;
      if (record >= firstRecord && record <= lastRecord) continue;
      if (kept.write(lines[line]) != lines[line].size()) {
        kept.remove();
        return false;
      }
    }
  }
  std::error_code error;
  // If the rename fails, the temporary file is removed and the old history stays; every earlier
  // failure also leaves the history untouched.
  std::filesystem::rename(temporary.toStdString(), historyPath.toStdString(), error);
  if (error) QFile::remove(temporary);
  return !error;
}

void MainWindow::deleteServersRequested() {
  QTableWidget* grid = settingsPages().servers;
  const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
  // Only the first selection range counts. With no selection, the current row is both ends, and -1
  // there means no row, which returns at once.
  const int first = ranges.isEmpty() ? grid->currentRow() : ranges.front().topRow();
  const int last = ranges.isEmpty() ? grid->currentRow() : ranges.front().bottomRow();
  if (first < 0) return;
  if (!askYesNo(this, QStringLiteral("MsgBox Demonstration"),
                QStringLiteral("This action will delete this server item from your log history.\nDo you want to continue?"))) {
    return;
  }
  // Grid rows count from 0 here; the records of the file from 1.
  if (!deleteServerRecords(historyFilePath(), first + 1, last + 1)) {
    qWarning("osmconsole: warning: the server history could not be rewritten");
  }
  readServerList();
}

}  // namespace osm::console
