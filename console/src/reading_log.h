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
  // Opens program-directory/`name` for appending; false when it cannot.
  bool open(const QString& name);
  void close();
  bool isOpen() const { return file_.isOpen(); }
  void write(const QDateTime& when, const SensorTable& table);

  // "  <reading><blanks to 16 bytes of name><name>" for one sensor.
  static QByteArray sensorLine(const QString& displayText, const QString& name);

 private:
  QFile file_;
};

}  // namespace osm::console
