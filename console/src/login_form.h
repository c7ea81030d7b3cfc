// The login form frmForBoardSelect: the first window of the console. The user
// picks or types a server, sees whether it answers, wakes it over the LAN, and
// logs on with his own logon or a typed user name, password and domain. A
// logon that succeeds fills the console state and rewrites the history.
#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

#include "console_state.h"
#include "engine_client.h"
#include "server_history.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTimer;
class QSvgRenderer;

namespace osm::console {

class FlatButton;

class LoginForm : public QDialog {
  Q_OBJECT

 public:
  // done() code of the brand caption's click: the console ends.
  static constexpr int kEndProgram = 2;
  static constexpr int kWakePackets = 6;
  static constexpr int kLastWakeTick = 251;
  static constexpr int kWakeTickMs = 2000;

  LoginForm(EngineClient& engine, ConsoleState& state, QWidget* parent = nullptr);
  ~LoginForm() override;

  QString status() const;
  QString currentPhysicalAddress() const { return currentPhysical_; }
  int wakeTicks() const { return wakeTicks_; }
  bool specifyNewLogin() const { return specifyNewLogin_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void buildControls();
  void setFonts();
  void readHistory();
  bool lookUp(const QString& server);
  void showReachability(bool found, const QString& storedAddress);
  void setStatus(const QString& text, bool wokenColour = false);
  void setLoginMode(bool specifyNew);

  void serverTextChanged(const QString& text);
  void dropDownClicked();
  void historyEntryClicked(int row);
  void logOnClicked();
  int bindAsLogOnDoes();
  void completeLogon(int boardNumber);
  void wakeUpClicked();
  void wakeTick();

  EngineClient& engine_;
  ConsoleState& state_;
  QVector<HistoryEntry> history_;
  QString currentPhysical_ = QString::fromLatin1(kNoPhysicalAddress);
  int wakeTicks_ = 0;
  bool specifyNewLogin_ = false;
  bool statusGreen_ = false;

  QSvgRenderer* background_ = nullptr;
  QLineEdit* serverText_ = nullptr;
  FlatButton* dropDown_ = nullptr;
  QListWidget* serverList_ = nullptr;
  QRadioButton* currentLogin_ = nullptr;
  QRadioButton* newLogin_ = nullptr;
  QLineEdit* userName_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* domain_ = nullptr;
  QLabel* userNameLabel_ = nullptr;
  QLabel* passwordLabel_ = nullptr;
  QLabel* domainLabel_ = nullptr;
  FlatButton* logOn_ = nullptr;
  FlatButton* cancel_ = nullptr;
  FlatButton* wakeUp_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* productName_ = nullptr;
  QLabel* version_ = nullptr;
  QLabel* brand_ = nullptr;
  QTimer* wakeTimer_ = nullptr;
};

}  // namespace osm::console
