// The optional reading log: at each monitor tick a line with the time and the
// date, then one line per sensor, appended to a file of the program directory.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include "sensor_table.h"

namespace osm::console {

class ReadingLog {
 public:
  // Opens program-directory/`name` for appending (or from its start, emptied);
  // false when it cannot.
  bool open(const QString& name, bool append = true);
  void close();
  bool isOpen() const { return file_.isOpen(); }
  // False when the lines could not be written.
  bool write(const QDateTime& when, const SensorTable& table);

  // "  <reading><blanks to 16 bytes of name><name>" for one sensor.
  static QByteArray sensorLine(const QString& displayText, const QString& name);

 private:
  QFile file_;
};

}  // namespace osm::console
