/*
 * Owns a QSystemTrayIcon that the first install creates and remove destroys. A click or double
 * click on it restores, raises and activates the window given at construction; a right click emits
 * menuRequested. installed() and tip() report on the current icon, and tip() is empty once the
 * icon is gone.
 */
#include "tray_icon.h"

#include <QSystemTrayIcon>
#include <QWidget>

#include "sensor_table.h"

namespace osm::console {

TrayIcon::TrayIcon(QWidget* window) : window_(window) {}

TrayIcon::~TrayIcon() = default;

void TrayIcon::install(const QString& tip) {
  // Repeated installs reuse the icon and its connection, and only renew the tip and show it again.
  if (!icon_) {
    icon_ = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/pictures/osmconsole.svg")));
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
      } else if (reason == QSystemTrayIcon::Context) {
        emit menuRequested();
      }
    });
  }
  setTip(tip);
  // Shown even without a tray yet: the icon appears when a tray host starts.
  icon_->show();
}

void TrayIcon::remove() {
  if (icon_) icon_->hide();
  icon_.reset();
}

bool TrayIcon::installed() const { return icon_ != nullptr; }

void TrayIcon::setTip(const QString& tip) {
  // Tips are cut to kTipLength, 64 characters; without an icon the call does nothing.
  if (icon_) icon_->setToolTip(tip.left(kTipLength));
}

QString TrayIcon::tip() const { return icon_ ? icon_->toolTip() : QString(); }

QString readingsTip(const SensorTable& table) {
  QString tip = QStringLiteral(" ");
  for (int slot = 0; slot < table.count; ++slot) {
    // Slot 2 named "CPU Temp " with text "45" and unit "C" gives "2:CPU Temp 45 C;"; no space is
    // put between the name and the reading.
    tip += QString::number(slot) + u':' + table[slot].name + table[slot].displayText + u' ' + table[slot].unit + u';';
  }
  return tip;
}

}  // namespace osm::console
