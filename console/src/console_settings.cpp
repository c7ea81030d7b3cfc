/*
 * Reads and writes the per-server settings file. storedBoardId looks only at the first two lines.
 * readSettingsFile visits the sections in a fixed order through SectionReader and overwrites only
 * the values of sections it finds. writeSettingsFile builds every line in memory and replaces the
 * file in one commit. Reader and writer must agree on the order of lines inside each section.
 */
#include "console_settings.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <functional>

#include "user_files.h"

namespace osm::console {
namespace {

// Forty-two plus signs go between sections; the reader never matches them, because it looks only
// for tags.
const QString kSeparator = QString(42, u'+');

// Reads the file line by line with the section search of the format: a tag
// not found sends the reader back to the start for the next section.
class SectionReader {
 public:
  explicit SectionReader(QFile& file) : file_(file) {}

  bool find(const QString& tag) {
    while (!file_.atEnd()) {
      if (line() == tag) return true;
    }
    // The search runs forward from the current line, so a section written before one already read
    // is missed. A miss rewinds the file, so the next tag is searched from the top.
    file_.seek(0);
    return false;
  }

  QString line() {
    QByteArray bytes = file_.readLine();
    while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
    return QString::fromUtf8(bytes);
  }

  bool number(int& value) {
    bool ok = false;
    // Trimming accepts the blanks numericLine writes around the digits, for example " 5 ".
    const int parsed = line().trimmed().toInt(&ok);
    if (ok) value = parsed;
    return ok;
  }

  // A number its control could never show counts as a damaged file.
  bool number(int& value, int low, int high) {
    int parsed = 0;
    if (!number(parsed) || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
  }

 private:
  QFile& file_;
};

}  // namespace

QString settingsFilePath(const QString& serverAddress) {
  return fileInProgramDirectory(QStringLiteral("OSM-"), serverAddress);
}

QString numericLine(int value) {
  // 5 gives " 5 " and -3 gives "-3 ": the blank stands where a minus sign would be.
  return (value < 0 ? QString::number(value) : u' ' + QString::number(value)) + u' ';
}

std::optional<QString> storedBoardId(const QString& path) {
  QFile file(path);
  // A missing file is created empty and reported as having no board id, so the caller applies
  // defaults.
  if (!file.exists()) {
    QSaveFile created(path);
    if (created.open(QIODevice::WriteOnly)) created.commit();
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  SectionReader reader(file);
  // The tag must be the very first line; the line after it is returned as the id.
  if (file.atEnd() || reader.line() != QLatin1String("<Motherboard Name>")) return std::nullopt;
  return reader.line();
}

bool readSettingsFile(const QString& path, ConsoleSettings& settings) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  SectionReader reader(file);
  if (reader.find(QStringLiteral("<Monitor Cycle>"))) {
    if (!reader.number(settings.monitorPeriod)) return false;
    // An out-of-range period is brought inside the range rather than rejected, for example 45
    // becomes 30.
    settings.monitorPeriod = std::clamp(settings.monitorPeriod, kMinMonitorPeriod, kMaxMonitorPeriod);
  }
  if (reader.find(QStringLiteral("<Mail Server Address>"))) {
    reader.line();  // the engine's own address is used
    settings.mailHistory.clear();
    while (!file.atEnd()) {
      const QString address = reader.line();
      if (address == QLatin1String("<End Mail>")) break;
      settings.mailHistory.push_back(address);
      // At most 25 addresses are kept. With 30 in the file, the 26th is read and dropped, and the
      // rest are skipped by the next section search.
      if (settings.mailHistory.size() == kMailHistoryKeptFromFile) {
        reader.line();
        break;
      }
    }
  }
  if (reader.find(QStringLiteral("<Log File>"))) {
    if (!reader.number(settings.readingLogEnabled, 0, 1)) return false;
    settings.readingLogName = reader.line();
  }
  if (reader.find(QStringLiteral("<OEC Setting>"))) {
    // A minutes line of 60, for example, fails the whole read, and the caller then uses the
    // defaults.
    if (!reader.number(settings.oecHours, 0, kMaxOecHours) || !reader.number(settings.oecMinutes, 0, 59)) return false;
    settings.oecFileName = reader.line();
    if (!reader.number(settings.oecAutomaticThresholds, 0, 1) || !reader.number(settings.thresholdPercentage, 0, 100)) {
      return false;
    }
  }
  if (reader.find(QStringLiteral("<Watch Dog>"))) {
    if (!reader.number(settings.watchdogTimeout, 0, kMaxWatchdogTimeout)) return false;
  }
  // A file with no sections, such as the empty one storedBoardId creates, still succeeds and
  // leaves every value as it was.
  return true;
}

bool writeSettingsFile(const QString& path, const QString& boardModelId, const QString& engineMailAddress,
                       const ConsoleSettings& settings) {
  // The period is written without numericLine's padding; the reader accepts either form because it
  // trims.
  QStringList lines = {QStringLiteral("<Motherboard Name>"), boardModelId, kSeparator,
                       QStringLiteral("<Monitor Cycle>"), QString::number(settings.monitorPeriod),
                       QStringLiteral("<End Monitor Cycle>"), QStringLiteral("<Mail Server Address>"),
                       engineMailAddress};
  lines += settings.mailHistory;
  lines += {QStringLiteral("<End Mail>"), kSeparator,
            QStringLiteral("<Log File>"), numericLine(settings.readingLogEnabled), settings.readingLogName,
            QStringLiteral("<End Log File>"), kSeparator,
            QStringLiteral("<OEC Setting>"), numericLine(settings.oecHours), numericLine(settings.oecMinutes),
            settings.oecFileName, numericLine(settings.oecAutomaticThresholds),
            numericLine(settings.thresholdPercentage), QStringLiteral("<End OEC>"), kSeparator,
            QStringLiteral("<Watch Dog>"), numericLine(settings.watchdogTimeout), QStringLiteral("<End WD>"),
            kSeparator, QStringLiteral("End Of File")};
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const QString& line : lines) file.write(line.toUtf8() + "\r\n");
  // QSaveFile replaces the old file only if the commit succeeds; on a failure the previous
  // contents stay.
  return file.commit();
}

}  // namespace osm::console
