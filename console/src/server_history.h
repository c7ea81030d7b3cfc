// The server history file "OsmSrvr": pairs of CR LF lines, the server text as
// typed and then its physical address; the server logged on to last first.
#pragma once

#include <QString>
#include <QVector>

namespace osm::console {

struct HistoryEntry {
  QString server;
  QString physicalAddress;  // "00-00-00-00-00-00" when none was stored
  bool operator==(const HistoryEntry&) const = default;
};

// More entries than this are never held; the rest of a longer file is ignored.
inline constexpr int kHistoryCapacity = 100;

QString historyFilePath();

// Creates the file empty when it is missing. A last server line without an
// address line is a server without a stored address.
QVector<HistoryEntry> readServerHistory(const QString& path);

// The logged-on server first, then every other entry (text compared exactly,
// case counting) in its order. False when the file cannot be written.
bool writeServerHistory(const QString& path, const HistoryEntry& loggedOn, const QVector<HistoryEntry>& previous);

}  // namespace osm::console
