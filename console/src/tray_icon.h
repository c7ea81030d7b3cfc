// The console's icon in the notification area: its tip rolls the readings and
// a click brings the main window back. (The tray menu builds on this.)
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSystemTrayIcon;
class QWidget;

namespace osm::console {
struct SensorTable;
}

namespace osm::console {

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  static constexpr int kTipLength = 64;

  explicit TrayIcon(QWidget* window);
  ~TrayIcon() override;

  void install(const QString& tip);
  void remove();
  bool installed() const;
  void setTip(const QString& tip);
  QString tip() const;

 signals:
  // A right click on the icon: the console's own menu is wanted.
  void menuRequested();

 private:
  QWidget* window_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

// " 0:CPU1 Fan4500 RPM;1:..." from the display texts.
QString readingsTip(const SensorTable& table);

}  // namespace osm::console
