// The console from start to end: the login form, then a main window for the
// server logged on to (enterMainWindow), rebuilt for another server by
// changeServer, until the exit entry ends the process.
#pragma once

#include <QObject>

#include <memory>

#include "console_state.h"
#include "engine_client.h"

namespace osm::console {

class MainWindow;

class ConsoleSession : public QObject {
  Q_OBJECT

 public:
  explicit ConsoleSession(EngineClient& engine);
  ~ConsoleSession() override;

  // Shows the login form; false when the user cancelled or ended the console.
  bool logOnAtStart();
  // Builds a fresh main window for the logged-on server.
  void enterMainWindow();
  // The login form again; a new logon rebuilds the main window.
  void changeServer();

  MainWindow* mainWindow() const { return window_.get(); }
  ConsoleState& state() { return state_; }
  // True when the reading worker had not ended by the end of the exit wait.
  bool workerStillRunning() const;

 signals:
  void exitRequested(int code);

 private:
  EngineClient& engine_;
  ConsoleState state_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace osm::console
