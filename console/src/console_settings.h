// The console's settings for one server and their file "OSM-<server>": CR LF
// lines in tagged sections, always written whole.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace osm::console {

struct ConsoleSettings {
  int monitorPeriod = 5;      // seconds, 0 to 30
  int watchdogTimeout = 65;   // minutes, 0 to 314
  QStringList mailHistory;    // oldest first
  int readingLogEnabled = 0;
  QString readingLogName = QStringLiteral("SystemMonitor");
  int oecHours = 0, oecMinutes = 0;
  QString oecFileName = QStringLiteral("OECSavingFile");
  int oecAutomaticThresholds = 0;
  int thresholdPercentage = 10;
};

inline constexpr int kMinMonitorPeriod = 0;
inline constexpr int kMaxMonitorPeriod = 30;
inline constexpr int kMailHistoryKeptFromFile = 25;
inline constexpr int kMaxWatchdogTimeout = 314;
inline constexpr int kMaxOecHours = 10000;

QString settingsFilePath(const QString& serverAddress);

// Creates the file empty when it is missing; the board id its first section
// names, or nothing when the file does not start with one.
std::optional<QString> storedBoardId(const QString& path);

// Reads the sections it finds into `settings` (a missing section keeps its
// values). A period outside 0 to 30 is brought inside. False on a line that
// does not convert to its number or holds a number its setting cannot take,
// or when the file cannot be opened: the caller then uses the defaults.
bool readSettingsFile(const QString& path, ConsoleSettings& settings);

// The whole file; false when it could not be written.
bool writeSettingsFile(const QString& path, const QString& boardModelId, const QString& engineMailAddress,
                       const ConsoleSettings& settings);

// " 5 ": the sign position, the digits and one blank.
QString numericLine(int value);

}  // namespace osm::console
