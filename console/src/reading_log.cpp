#include "reading_log.h"

#include <QLocale>

#include "user_files.h"

namespace osm::console {

bool ReadingLog::open(const QString& name) {
  close();
  file_.setFileName(fileInProgramDirectory({}, name));
  return file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void ReadingLog::close() {
  if (file_.isOpen()) file_.close();
}

QByteArray ReadingLog::sensorLine(const QString& displayText, const QString& name) {
  const QByteArray nameBytes = name.toUtf8();
  const auto blanks = std::max<qsizetype>(0, 16 - nameBytes.size());
  return "  " + displayText.toUtf8() + QByteArray(blanks, ' ') + nameBytes + "\r\n";
}

void ReadingLog::write(const QDateTime& when, const SensorTable& table) {
  if (!file_.isOpen()) return;
  const QLocale locale = QLocale::system();
  file_.write((locale.toString(when.time(), QLocale::ShortFormat) + QStringLiteral("   ") +
               locale.toString(when.date(), QLocale::ShortFormat))
                  .toUtf8() +
              "\r\n");
  for (int slot = 0; slot < table.count; ++slot) file_.write(sensorLine(table[slot].displayText, table[slot].name));
  file_.flush();
}

}  // namespace osm::console
