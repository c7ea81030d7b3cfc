/*
 * Routes each open request to an installed hook when one is set, otherwise to the desktop's URL
 * handler; openTextFile first creates a missing file empty, so the viewer has something to open.
 */
#include "viewer.h"

#include <QDesktopServices>
#include <QFile>

namespace osm::console {
namespace {

ViewerHook& hook() {
  static ViewerHook installed;
  return installed;
}

}  // namespace

void setViewerHook(ViewerHook installed) { hook() = std::move(installed); }

bool openInViewer(const QUrl& url) {
  if (hook()) return hook()(url);
  return QDesktopServices::openUrl(url);
}

bool openTextFile(const QString& path) {
  QFile file(path);
  if (!file.exists() && file.open(QIODevice::WriteOnly)) file.close();
  return openInViewer(QUrl::fromLocalFile(path));
}

}  // namespace osm::console
