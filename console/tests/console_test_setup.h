// What most console tests begin with: a private configuration folder, the
// messages the console would have shown kept for the test to read, and a
// console state logged on to the fake BRD15 board.
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "console_state.h"
#include "timed_message.h"

namespace osm::console::testing {

class MessageCapture {
 public:
  // Call once, before the first window is made (a QTest initTestCase).
  void start() {
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    setMessageHook([this](const QString& text, int) { messages << text; });
  }

  // A file in the private configuration folder.
  QString configFile(const QString& name) const { return config_.filePath(name); }

  QStringList messages;

 private:
  QTemporaryDir config_;
};

inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(bytes);
}

// A logged-on console state for the fake BRD15 board (two processors, fan scale).
inline void logOnToFakeBoard(ConsoleState& state, const QString& server) {
  state.serverAddress = server;
  state.boardModelId = QStringLiteral("BRD15");
  state.loggedOn = true;
  state.secondProcessor = true;
  state.fanScale = true;
}

}  // namespace osm::console::testing
