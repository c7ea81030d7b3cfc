// Where the console keeps what it writes (the server history, one settings
// file per server, reading logs): the user's configuration directory, the same
// "osm" folder the client library keeps its trust store in.
#pragma once

#include <QString>

namespace osm::console {

// Created (owner only) when missing.
QString programDirectory();

// A file of the program directory named `prefix` and `name`. Outside input
// (a server address, a typed log name) can never name a file elsewhere:
// every character but letters, digits, '.', '-', '_' and ':' becomes '_',
// and a name that would be "." or ".." is refused as "_".
QString fileInProgramDirectory(const QString& prefix, const QString& name);
QString safeFileName(const QString& prefix, const QString& name);

}  // namespace osm::console
