/*
 * Drives the console's windows over one ConsoleState that outlives them all. logOnAtStart runs the
 * login form modally. enterMainWindow switches off OEC and monitoring on any existing MainWindow,
 * destroys it and builds one for the logged-on server. changeServer reruns the form and rebuilds
 * the window only when a new logon succeeds. A window's exit request is forwarded as this object's
 * signal, and its change-server request comes back here queued.
 */
#include "console_session.h"

#include <QCoreApplication>

#include "console_settings.h"
#include "login_form.h"
#include "main_window.h"
#include "reading_worker.h"

namespace osm::console {

ConsoleSession::ConsoleSession(EngineClient& engine) : engine_(engine) {}

ConsoleSession::~ConsoleSession() = default;

bool ConsoleSession::logOnAtStart() {
  LoginForm form(engine_, state_);
  const int outcome = form.exec();
  return outcome == QDialog::Accepted && state_.loggedOn;
}

void ConsoleSession::enterMainWindow() {
  if (!state_.loggedOn) {
    emit exitRequested(0);
    return;
  }
  const QString path = settingsFilePath(state_.serverAddress);
  const std::optional<QString> stored = storedBoardId(path);
  // Defaults are needed when the file names no board or names another one, for example a stored id
  // of BRD14 while the logon reports BRD15.
  const bool defaultsNeeded = !stored || *stored != state_.boardModelId;
  state_.trayIconInstalled = false;
  // These toggles run on the old window while it still exists, so its OEC and monitoring are
  // stopped before it is destroyed.
  if (window_ && window_->oec().running()) window_->oecSwitchClicked();
  if (window_ && window_->monitoring()) window_->comEnableMonitorClick();
  // The old window's worker is joined as the window goes.
  window_.reset();
  qInfo("osmconsole: info: logged on to %s (board %s)%s", qUtf8Printable(state_.serverAddress),
        qUtf8Printable(state_.boardModelId), defaultsNeeded ? ", settings set to their defaults" : "");
  window_ = std::make_unique<MainWindow>(engine_, state_, defaultsNeeded);
  connect(window_.get(), &MainWindow::exitRequested, this, &ConsoleSession::exitRequested);
  // Queued: the window that asks may be replaced by the new logon.
  connect(window_.get(), &MainWindow::changeServerRequested, this, &ConsoleSession::changeServer, Qt::QueuedConnection);
  if (state_.loginMinimised) {
    window_->shownMinimisedAtStart_ = true;
    window_->showMinimized();
  } else {
    window_->showNormal();
  }
}

void ConsoleSession::changeServer() {
  // No parent: the current window may be unloaded while the form still exists.
  LoginForm form(engine_, state_);
  // loggedOn is cleared before the form runs, so the window is rebuilt only after a logon made in
  // this form; on a cancel the old window stays.
  state_.loggedOn = false;
  const int outcome = form.exec();
  if (outcome == LoginForm::kEndProgram) {
    emit exitRequested(0);
    return;
  }
  if (outcome != QDialog::Accepted || !state_.loggedOn) return;
  if (window_) window_->closeMainWindow();
  enterMainWindow();
}

bool ConsoleSession::workerStillRunning() const { return window_ && window_->worker().running(); }

}  // namespace osm::console
