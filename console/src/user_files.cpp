/*
 * Finds or creates the per-user "osm" folder under the generic configuration location, and builds
 * file paths in it from names reduced to a fixed set of characters.
 */
#include "user_files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace osm::console {

QString programDirectory() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString directory = base + QStringLiteral("/osm");
  if (!QDir(directory).exists()) {
    QDir().mkpath(directory);
    // Owner-only permissions are set only when the folder is created here; a folder that already
    // exists keeps its own.
    QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return directory;
}

QString safeFileName(const QString& prefix, const QString& name) {
  QString file = prefix;
  for (const QChar c : name) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'.' || c == u'-' || c == u'_' || c == u':';
    // The prefix is copied as it is; in the name, any character outside ASCII letters, digits,
    // '.', '-', '_' and ':' becomes '_', so "web/01 a" gives "web_01_a".
    file += plain ? c : QChar(u'_');
  }
  // A result that would be empty, or name the current or parent folder, becomes "_".
  if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..")) return QStringLiteral("_");
  return file;
}

QString fileInProgramDirectory(const QString& prefix, const QString& name) {
  return programDirectory() + u'/' + safeFileName(prefix, name);
}

}  // namespace osm::console
