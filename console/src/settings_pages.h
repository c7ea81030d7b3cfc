// The four pages under the settings screen's tabs: "General" (monitor period,
// watchdog, system tools), "Alert" (alert mail, alert history), "Auto"
// (reading log, OEC, automatic fan control) and "Server" (power actions and
// the server list). The pages hold controls and their own small rules
// (enabling, colours, accepted keys); what the buttons do is the main window's.
#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace osm::console {

class FlatButton;

// The three pictures of the connected server's state.
class ServerStatePicture : public QWidget {
  Q_OBJECT
 public:
  enum State { kOn, kChanging, kOff };
  explicit ServerStatePicture(QWidget* parent = nullptr);
  void setState(State state);
  State state() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  State state_ = kOn;
};

class SettingsPages : public QWidget {
  Q_OBJECT

 public:
  enum Page { kGeneral = 0, kAlert = 1, kAuto = 2, kServer = 3 };
  explicit SettingsPages(QWidget* parent = nullptr);

  void showPage(int page);
  int visiblePage() const;
  QWidget* page(int which) const { return pages_.at(static_cast<std::size_t>(which)); }

  // General.
  QSpinBox* period = nullptr;
  QGroupBox* watchdogFrame = nullptr;
  QSpinBox* watchdogTimeout = nullptr;
  FlatButton* systemInfo = nullptr;
  FlatButton* systemEvents = nullptr;
  // Alert.
  QComboBox* address = nullptr;
  QLineEdit* mailServer = nullptr;
  FlatButton* deleteAddresses = nullptr;
  FlatButton* testMail = nullptr;
  FlatButton* retrieveHistory = nullptr;
  FlatButton* clearHistory = nullptr;
  // Auto.
  QCheckBox* loggingEnabled = nullptr;
  QLabel* logNameLabel = nullptr;
  QLineEdit* logName = nullptr;
  FlatButton* openLog = nullptr;
  QSpinBox* oecHours = nullptr;
  QSpinBox* oecMinutes = nullptr;
  QLineEdit* oecFileName = nullptr;
  FlatButton* openOec = nullptr;
  QCheckBox* oecAutomatic = nullptr;
  QLabel* percentageLabel = nullptr;
  QSpinBox* percentage = nullptr;
  QCheckBox* automaticFan = nullptr;
  // Server.
  FlatButton* powerDown = nullptr;
  FlatButton* powerOn = nullptr;
  FlatButton* reboot = nullptr;
  ServerStatePicture* serverState = nullptr;
  QTableWidget* servers = nullptr;

  // "Enable Logging Function": the name box white and usable, or grey.
  void setLoggingControlsEnabled(bool on);
  // "Auto Set New Threshold": the percentage label and up-down usable, or grey.
  void setPercentageEnabled(bool on);
  // The OEC controls while a run is on (false) or not (true).
  void setOecControlsEnabled(bool on, bool automatic);

 signals:
  // The Delete key on the server list.
  void deleteServersRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QWidget*, 4> pages_{};
};

// Address box keys: letters, digits, ".", ";", "@", backspace and Enter.
bool acceptedAddressKey(int key, const QString& text);

}  // namespace osm::console
