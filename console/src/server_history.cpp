/*
 * Reads and writes the server history as pairs of lines. readServerHistory creates an empty file
 * when none exists; otherwise it reads up to kHistoryCapacity pairs, accepting LF or CR LF
 * endings. writeServerHistory rewrites the whole file through QSaveFile, so the old file is
 * replaced only when commit succeeds.
 */
#include "server_history.h"

#include <QFile>
#include <QSaveFile>

#include "console_state.h"
#include "user_files.h"

namespace osm::console {
namespace {

QString withoutLineEnd(QByteArray line) {
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return QString::fromUtf8(line);
}

}  // namespace

QString historyFilePath() { return programDirectory() + QStringLiteral("/OsmSrvr"); }

QVector<HistoryEntry> readServerHistory(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    QSaveFile created(path);
    // A failed creation is not reported; the result is an empty list either way.
    if (created.open(QIODevice::WriteOnly)) created.commit();
    return {};
  }
  QVector<HistoryEntry> entries;
  if (!file.open(QIODevice::ReadOnly)) return entries;
  while (!file.atEnd() && entries.size() < kHistoryCapacity) {
    HistoryEntry entry{withoutLineEnd(file.readLine()), QString::fromLatin1(kNoPhysicalAddress)};
    // A final server line with nothing after it keeps the default no-address text.
    if (!file.atEnd()) entry.physicalAddress = withoutLineEnd(file.readLine());
    entries.push_back(entry);
  }
  return entries;
}

bool writeServerHistory(const QString& path, const HistoryEntry& loggedOn, const QVector<HistoryEntry>& previous) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const auto writeEntry = [&file](const HistoryEntry& entry) {
    file.write(entry.server.toUtf8() + "\r\n" + entry.physicalAddress.toUtf8() + "\r\n");
  };
  writeEntry(loggedOn);
  int written = 1;
  for (const HistoryEntry& entry : previous) {
    // Example: with 100 previous entries, one of them the logged-on server, that entry is skipped
    // as a duplicate and the 99 others follow it, 100 in all.
    if (written >= kHistoryCapacity) break;
    if (entry.server == loggedOn.server) continue;
    writeEntry(entry);
    ++written;
  }
  return file.commit();
}

}  // namespace osm::console
