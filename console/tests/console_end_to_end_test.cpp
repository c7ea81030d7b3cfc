// The console against a real osmdataengine on the simulated BRD15 board,
// through libosmextension.so: logon over the local socket and over TLS with
// pam_wrapper accounts, refused logons, live readings that follow the board,
// and the engine stopped and started again under a running console.
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <memory>

#include "console_session.h"
#include "console_settings.h"
#include "engine_client.h"
#include "engine_harness.h"
#include "flat_button.h"
#include "gauge.h"
#include "login_form.h"
#include "main_window.h"
#include "reading_grid.h"
#include "reading_views.h"
#include "timed_message.h"

using namespace osm::console;
using osm::client::testing::EngineHarness;

namespace {

constexpr int kWaitMs = 30000;
constexpr int kTemperatureTab = 2;

// Fills the login form and presses Log On; the status text it ends with.
QString logOnWith(LoginForm& form, const QString& server, const QString& user = {}, const QString& password = {}) {
  form.findChild<QLineEdit*>("TextServerAddress")->setText(server);
  if (!user.isEmpty()) {
    form.findChild<QRadioButton*>("OptionUsrSel1")->click();
    form.findChild<QLineEdit*>("TextUserName")->setText(user);
    form.findChild<QLineEdit*>("TextPassword")->setText(password);
    form.findChild<QLineEdit*>("TextDomain")->setText(".");
  }
  form.findChild<FlatButton*>("CmdLogon")->click();
  return form.status();
}

int rowOf(const ReadingGrid& grid, const QString& name) {
  for (int row = 1; row <= grid.rowCount(); ++row) {
    if (grid.cellText(row, 0) == name) return row;
  }
  return -1;
}

void writeSettingsWithPeriod(const QString& server, int seconds) {
  QFile file(settingsFilePath(server));
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write("<Motherboard Name>\r\nBRD15\r\n<Monitor Cycle>\r\n" + QByteArray::number(seconds) + "\r\n");
}

}  // namespace

class ConsoleEndToEnd : public QObject {
  Q_OBJECT

  std::unique_ptr<EngineHarness> harness_;
  LibraryEngineClient engine_;
  QStringList messages_;

 private slots:
  void initTestCase() {
    harness_ = std::make_unique<EngineHarness>();  // also points the user files at its own directory
    harness_->start();
    setMessageHook([this](const QString& text, int) { messages_ << text; });
  }
  void cleanupTestCase() { harness_.reset(); }
  void init() { messages_.clear(); }

  void refusedLogonsOverTlsShowTheirTexts_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("status");
    QTest::newRow("wrong password") << "admin" << "wrong" << "Cannot login! ";
    QTest::newRow("not an administrator") << "plain" << "plainpw" << "Login fail, check username or password";
    QTest::newRow("own logon on another machine") << "" << "" << "Cannot login as default user";
  }
  void refusedLogonsOverTlsShowTheirTexts() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, status);
    ConsoleState state;
    LoginForm form(engine_, state);
    QCOMPARE(logOnWith(form, QString::fromStdString(harness_->server()), user, password), status);
    QVERIFY(!state.loggedOn);
  }

  void tlsLogonReadsTheBoard() {
    ConsoleSession session(engine_);
    const QString server = QString::fromStdString(harness_->server());
    {
      LoginForm form(engine_, session.state());
      QCOMPARE(logOnWith(form, server, "admin", "secret"), QStringLiteral("online."));
    }
    QVERIFY(session.state().loggedOn);
    QCOMPARE(session.state().boardModelId, QStringLiteral("BRD15"));
    QCOMPARE(session.state().serverPhysicalAddress, QStringLiteral("00-00-00-00-00-00"));
    QVERIFY(messages_.isEmpty());
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    QCOMPARE(w->sensorTable().count, 12);
    QCOMPARE(w->windowTitle(), "Orlan System Monitor -" + server);
    w->navigate(MainWindow::kMenuMonitor);
    w->readingViews().showTab(kTemperatureTab);
    const ReadingGrid& grid = *w->readingViews().grid(kTemperatureTab);
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.cellText(rowOf(grid, "System Temp"), 1), QStringLiteral("38"));
  }

  void localLogonFollowsTheBoardAndSurvivesAnEngineRestart() {
    writeSettingsWithPeriod("localhost", 1);
    ConsoleSession session(engine_);
    {
      LoginForm form(engine_, session.state());
      QCOMPARE(logOnWith(form, "localhost"), QStringLiteral("online."));
    }
    QVERIFY(session.state().loggedOn);
    QVERIFY(session.state().logonUser.isEmpty());
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    QCOMPARE(w->settings().monitorPeriod, 1);
    ReadingViews& views = w->readingViews();
    w->navigate(MainWindow::kMenuMonitor);
    views.showTab(kTemperatureTab);
    const ReadingGrid& grid = *views.grid(kTemperatureTab);
    const int row = rowOf(grid, "CPU1 Temp");
    QVERIFY(row > 0);
    views.gridClicked(kTemperatureTab, row);
    QCOMPARE(views.gauge(kTemperatureTab)->title(), QStringLiteral("CPU1 Temp"));
    w->comEnableMonitorClick();

    harness_->simulator().ctlText({"set", "CPU1 Temp", "95"});
    QTRY_COMPARE_WITH_TIMEOUT(grid.cellText(row, 1), QStringLiteral("95"), kWaitMs);
    QCOMPARE(views.gauge(kTemperatureTab)->value(), 50 - (38 + 4));
    QCOMPARE(grid.rowColour(row), kSelectedRow);

    // The engine goes away: its calls fail and read as the value 0.
    harness_->kill();
    QTRY_COMPARE_WITH_TIMEOUT(grid.cellText(row, 1), QStringLiteral("0"), kWaitMs);
    harness_->simulator().ctlText({"set", "CPU1 Temp", "71"});
    harness_->start();
    QTRY_COMPARE_WITH_TIMEOUT(grid.cellText(row, 1), QStringLiteral("71"), kWaitMs);
    QCOMPARE(views.gauge(kTemperatureTab)->value(), 50 - (28 + 4));

    QSignalSpy exit(&session, &ConsoleSession::exitRequested);
    w->navigate(MainWindow::kMenuExit);
    QCOMPARE(exit.size(), 1);
    QCOMPARE(exit.front().front().toInt(), MainWindow::kExitCode);
  }
};

QTEST_MAIN(ConsoleEndToEnd)
#include "console_end_to_end_test.moc"
