/*
 * Writes reading blocks to a file in the program directory. open closes any earlier file first.
 * write builds the whole block, ending each line with CRLF: a time-and-date line in the system's
 * short format, then one sensorLine per slot. It then writes and flushes the block in one go.
 */
#include "reading_log.h"

#include <QLocale>

#include "user_files.h"

namespace osm::console {

bool ReadingLog::open(const QString& name, bool append) {
  close();
  file_.setFileName(fileInProgramDirectory({}, name));
  return file_.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate));
}

void ReadingLog::close() {
  if (file_.isOpen()) file_.close();
}

QByteArray ReadingLog::sensorLine(const QString& displayText, const QString& name) {
  const QByteArray nameBytes = name.toUtf8();
  // Padding counts UTF-8 bytes, not characters. "CPU1 Fan" (8 bytes) gets 8 blanks, and names of
  // 16 bytes or more get none.
  const auto blanks = std::max<qsizetype>(0, 16 - nameBytes.size());
  return "  " + displayText.toUtf8() + QByteArray(blanks, ' ') + nameBytes + "\r\n";
}

bool ReadingLog::write(const QDateTime& when, const SensorTable& table) {
  // Writing without an open file reports failure.
  if (!file_.isOpen()) return false;
  const QLocale locale = QLocale::system();
  QByteArray block = (locale.toString(when.time(), QLocale::ShortFormat) + QStringLiteral("   ") +
                      locale.toString(when.date(), QLocale::ShortFormat))
                         .toUtf8() +
                     "\r\n";
  for (int slot = 0; slot < table.count; ++slot) block += sensorLine(table[slot].displayText, table[slot].name);
  // A short write counts as failure just as a failed flush does.
  return file_.write(block) == block.size() && file_.flush();
}

}  // namespace osm::console
