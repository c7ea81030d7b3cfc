// Files and pages the console hands to the desktop: text files to its text
// viewer, the server's web console pages to its browser.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace osm::console {

// False when nothing could open it.
bool openInViewer(const QUrl& url);
// Creates the file empty when it is missing, then opens it.
bool openTextFile(const QString& path);

// Tests see the addresses instead of a viewer starting.
using ViewerHook = std::function<bool(const QUrl& url)>;
void setViewerHook(ViewerHook hook);

}  // namespace osm::console
