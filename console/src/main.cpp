// osmconsole: the Orlan System Monitor console.
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

#include "console_session.h"
#include "console_state.h"
#include "engine_client.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("osmconsole"));
  QApplication::setDesktopFileName(QStringLiteral("osmconsole"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/osmconsole.svg")));
  // Closing the main window only hides it: the console ends by its exit entry.
  QApplication::setQuitOnLastWindowClosed(false);

  osm::console::LibraryEngineClient engine;
  osm::console::ConsoleSession session(engine);
  QObject::connect(&session, &osm::console::ConsoleSession::exitRequested, &app,
                   [](int code) { QCoreApplication::exit(code); });
  if (!session.logOnAtStart()) return 0;
  session.enterMainWindow();
  const int code = QApplication::exec();
  if (session.workerStillRunning()) {
    // The worker is still inside an engine call: end without waiting for it.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
