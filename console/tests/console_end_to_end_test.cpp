// The console against a real osmdataengine on the simulated BRD15 board,
// through libosmextension.so: logon over the local socket and over TLS with
// pam_wrapper accounts, refused logons, live readings that follow the board,
// the engine stopped and started again under a running console, and the
// board view, OEC and the power actions changing the engine and its board.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabBar>
#include <QtTest>

#include <filesystem>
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
#include "reading_worker.h"
#include "screens.h"
#include "sensor_panel.h"
#include "settings_pages.h"
#include "timed_message.h"

using namespace osm::console;
using osm::client::testing::EngineHarness;

namespace {

// Generous waits for the real engine's polling, start-up and restart.
constexpr int kWaitMs = 30000;
// Index of the temperature readings tab in the reading views.
constexpr int kTemperatureTab = 2;

// Fills the login form and presses Log On; the status text it ends with.
QString logOnWith(LoginForm& form, const QString& server, const QString& user = {}, const QString& password = {}) {
  form.findChild<QLineEdit*>("TextServerAddress")->setText(server);
  // With a user name given, the form switches to the other-user choice and fills name, password
  // and domain "."; with none, it keeps the user's own logon.
  if (!user.isEmpty()) {
    form.findChild<QRadioButton*>("OptionUsrSel1")->click();
    form.findChild<QLineEdit*>("TextUserName")->setText(user);
    form.findChild<QLineEdit*>("TextPassword")->setText(password);
    form.findChild<QLineEdit*>("TextDomain")->setText(".");
  }
  form.findChild<FlatButton*>("CmdLogon")->click();
  return form.status();
}

// Grid rows are searched from 1; a missing name gives -1.
int rowOf(const ReadingGrid& grid, const QString& name) {
  for (int row = 1; row <= grid.rowCount(); ++row) {
    if (grid.cellText(row, 0) == name) return row;
  }
  return -1;
}

// Writes the server's settings file before logon, with CRLF lines for board BRD15, the monitor
// cycle in seconds, and any extra raw sections. Truncating replaces what an earlier test wrote.
void writeSettingsWithPeriod(const QString& server, int seconds, const QByteArray& more = {}) {
  QFile file(settingsFilePath(server));
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write("<Motherboard Name>\r\nBRD15\r\n<Monitor Cycle>\r\n" + QByteArray::number(seconds) + "\r\n" + more);
}

int slotOf(const MainWindow& window, const QString& name) {
  const SensorTable& table = window.sensorTable();
  for (int slot = 0; slot < table.count; ++slot) {
    if (table[slot].name == name) return slot;
  }
  return -1;
}

// The lines of one sensor's block in a board configuration file, from its name on.
QStringList sensorBlock(const std::filesystem::path& file, const QString& name) {
  QFile config(QString::fromStdString(file.string()));
  config.open(QIODevice::ReadOnly);
  // Carriage returns are removed so that lines from the CRLF file compare equal to the plain
  // sensor name; the tests below read indices 5 and 6 of the block as upper and lower thresholds.
  const QStringList lines = QString::fromUtf8(config.readAll()).remove(u'\r').split(u'\n');
  const auto at = lines.indexOf(name);
  return at < 0 ? QStringList{} : lines.mid(at, 15);
}

// The client library, except that the server's presence on the network is
// whether its engine runs: a loopback server cannot leave the network, so the
// power actions' polls see the engine going away and coming back instead.
class PresenceFollowsEngine : public LibraryEngineClient {
 public:
  // Tests switch this off and on together with killing and starting the engine.
  bool engineUp = true;
  bool getServerPhysicalAddr(const std::string& server, std::string& address) override {
    return engineUp && LibraryEngineClient::getServerPhysicalAddr(server, address);
  }
};

}  // namespace

class ConsoleEndToEnd : public QObject {
  Q_OBJECT

  std::unique_ptr<EngineHarness> harness_;
  LibraryEngineClient engine_;
  QStringList messages_;

  // A console logged on to the engine over the local socket, its main window built.
  std::unique_ptr<ConsoleSession> localConsole(EngineClient& engine) {
    auto session = std::make_unique<ConsoleSession>(engine);
    LoginForm form(engine, session->state());
    // Gives null unless the status ends as "online.", which the callers check with QVERIFY.
    if (logOnWith(form, "localhost") != QStringLiteral("online.")) return nullptr;
    session->enterMainWindow();
    return session;
  }

 private slots:
  void initTestCase() {
    harness_ = std::make_unique<EngineHarness>();  // also points the user files at its own directory
    harness_->start();
    // Every message box text is collected for the tests to compare.
    setMessageHook([this](const QString& text, int) { messages_ << text; });
  }
  // Resetting the harness stops the engine after the last test.
  void cleanupTestCase() { harness_.reset(); }
  void init() { messages_.clear(); }


  // The last row leaves the user empty, so it tries the user's own logon against the TLS server
  // address.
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
    // The engine reports an all-zero physical address here, and the console keeps it as given.
    QCOMPARE(session.state().serverPhysicalAddress, QStringLiteral("00-00-00-00-00-00"));
    QVERIFY(messages_.isEmpty());
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    QCOMPARE(w->sensorTable().count, 12);
    QCOMPARE(w->windowTitle(), "Orlan System Monitor -" + server);
    w->navigate(MainWindow::kMenuMonitor);
    w->readingViews().showTab(kTemperatureTab);
    const ReadingGrid& grid = *w->readingViews().grid(kTemperatureTab);
    // The simulated board has three temperature sensors among its 12.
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
    // The 1 s cycle comes from the settings file written at the start of the test.
    QCOMPARE(w->settings().monitorPeriod, 1);
    ReadingViews& views = w->readingViews();
    w->navigate(MainWindow::kMenuMonitor);
    views.showTab(kTemperatureTab);
    const ReadingGrid& grid = *views.grid(kTemperatureTab);
    const int row = rowOf(grid, "CPU1 Temp");
    QVERIFY(row > 0);
    // Selecting the row puts its sensor on the tab's gauge.
    views.gridClicked(kTemperatureTab, row);
    QCOMPARE(views.gauge(kTemperatureTab)->title(), QStringLiteral("CPU1 Temp"));
    // Turns monitoring on, so the worker reads the engine every second and the grid follows the
    // simulator.
    w->comEnableMonitorClick();

    harness_->simulator().ctlText({"set", "CPU1 Temp", "95"});
    QTRY_COMPARE_WITH_TIMEOUT(grid.cellText(row, 1), QStringLiteral("95"), kWaitMs);
    QCOMPARE(views.gauge(kTemperatureTab)->value(), 50 - (38 + 4));
    // The selected row keeps its colour through the updates.
    QCOMPARE(grid.rowColour(row), kSelectedRow);

    // The engine goes away: its calls fail and read as the value 0.
    harness_->kill();
    QTRY_COMPARE_WITH_TIMEOUT(grid.cellText(row, 1), QStringLiteral("0"), kWaitMs);
    // The value is changed while the engine is down, so only a reading taken after the restart can
    // show 71.
    harness_->simulator().ctlText({"set", "CPU1 Temp", "71"});
    harness_->start();
    QTRY_COMPARE_WITH_TIMEOUT(grid.cellText(row, 1), QStringLiteral("71"), kWaitMs);
    QCOMPARE(views.gauge(kTemperatureTab)->value(), 50 - (28 + 4));

    // Choosing Exit emits exitRequested once, with kExitCode.
    QSignalSpy exit(&session, &ConsoleSession::exitRequested);
    w->navigate(MainWindow::kMenuExit);
    QCOMPARE(exit.size(), 1);
    QCOMPARE(exit.front().front().toInt(), MainWindow::kExitCode);
  }
  void thresholdsAndFlagsFromTheBoardViewReachTheEngineAndItsFile() {
    writeSettingsWithPeriod("localhost", 5);
    const auto session = localConsole(engine_);
    QVERIFY(session);
    MainWindow* w = session->mainWindow();
    w->navigate(MainWindow::kMenuBoardView);
    const int slot = slotOf(*w, "System Temp");
    const int number = w->sensorTable()[slot].engineNumber;
    SensorPanel& panel = w->sensorPanel();
    panel.showSensorPanel(slot, QPoint(150, 80));
    QCOMPARE(panel.titleLabel()->text(), QStringLiteral("System Temp"));
    QCOMPARE(panel.readingLabel()->text(), QStringLiteral("38"));
    panel.upperBox()->setText("65");
    panel.lowerBox()->setText("10");
    QVERIFY(panel.flagBox(0)->isChecked());
    // Clearing flag 0 leaves {0, 1, 0, 0}, which the engine must report back.
    panel.flagBox(0)->setChecked(false);
    panel.confirmButton()->click();
    QVERIFY(messages_.isEmpty());
    QVERIFY(!panel.isVisible());

    double upper = 0, lower = 0;
    QCOMPARE(engine_.getSensorLimit(number, upper, lower), 1);
    QCOMPARE(upper, 65.0);
    QCOMPARE(lower, 10.0);
    AlertFlags flags;
    QCOMPARE(engine_.getSensorFlags(number, flags), 1);
    QCOMPARE(flags, (AlertFlags{0, 1, 0, 0}));
    // The commit rewrote the thresholds in the board's configuration file.
    const QStringList block = sensorBlock(harness_->dataDir() / "mbconfig.txt", "System Temp");
    // The block holds 15 lines from the name on, as sensorBlock takes them.
    QCOMPARE(block.size(), 15);
    QCOMPARE(block[5].toDouble(), 65.0);
    QCOMPARE(block[6].toDouble(), 10.0);

  }

  void theDutySliderSlowsTheFan() {
    writeSettingsWithPeriod("localhost", 5);
    const auto session = localConsole(engine_);
    QVERIFY(session);
    MainWindow* w = session->mainWindow();
    w->navigate(MainWindow::kMenuBoardView);
    const int slot = slotOf(*w, "CPU1 Fan");
    const int number = w->sensorTable()[slot].engineNumber;
    double before = 0;
    QCOMPARE(engine_.getSensorValue(number, before), 1);
    // The fan is expected to be turning before the duty changes.
    QVERIFY(before > 1000);
    SensorPanel& panel = w->sensorPanel();
    panel.showSensorPanel(slot, QPoint(150, 80));
    QVERIFY(panel.fanPageShown());
    panel.dutySlider()->setValue(5);  // arms the slider only
    panel.dutySlider()->setValue(0);  // the slowest duty
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          double now = 0;
          // The test passes once the engine reads less than 60% of the earlier speed.
          return engine_.getSensorValue(number, now) == 1 && now < before * 0.6;
        }(),
        kWaitMs);
    // The simulated fan itself turns at the lower duty ("CPU1 Fan = 4500 (now 1350)").
    const QString fan = QString::fromStdString(harness_->simulator().ctlText({"get", "CPU1 Fan"}));
    const QRegularExpressionMatch now = QRegularExpression(QStringLiteral("now (\\d+)")).match(fan);
    QVERIFY2(now.hasMatch(), qPrintable(fan));
    QVERIFY(now.captured(1).toDouble() < before * 0.6);
    // Later tests share this engine, so the test waits until the fan is back above 90% of its
    // earlier speed.
    panel.dutySlider()->setValue(5);  // full speed again for the tests after this one
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          double now = 0;
          return engine_.getSensorValue(number, now) == 1 && now > before * 0.9;
        }(),
        kWaitMs);
  }

  void oecSetsThresholdsFromTheLearnedAverages() {
    // One minute at a 5 s period: 12 cycles, sampled 13 times.
    writeSettingsWithPeriod("localhost", 5, "<OEC Setting>\r\n 0 \r\n 1 \r\noec-e2e\r\n 1 \r\n 10 \r\n");
    // The simulator holds System Temp at 50, so every OEC sample is 50.
    harness_->simulator().ctlText({"set", "System Temp", "50"});
    const auto session = localConsole(engine_);
    QVERIFY(session);
    MainWindow* w = session->mainWindow();
    const int slot = slotOf(*w, "System Temp");
    const int number = w->sensorTable()[slot].engineNumber;
    w->oecSwitchClicked();
    QVERIFY(w->oec().running());
    QVERIFY(w->monitoring());
    QCOMPARE(w->oec().target(), 12.0);
    // The monitor ticks sample what the worker published; each tick is driven here.
    QTRY_COMPARE_WITH_TIMEOUT(w->sensorTable()[slot].displayText, QStringLiteral("50"), kWaitMs);
    // 14 is one more than the 13 samples OEC needs, a bound that stops the loop if OEC never ends.
    for (int tick = 0; tick < 14 && w->oec().running(); ++tick) w->monitorTick();
    QVERIFY(!w->oec().running());
    QVERIFY(!w->monitoring());
    QVERIFY(messages_.contains("OEC has run 13 monitor cycle . The data has been written into oec-e2e"));
    QVERIFY(messages_.contains("New threshold has been setted!"));
    double upper = 0, lower = 0;
    QCOMPARE(engine_.getSensorLimit(number, upper, lower), 1);
    // Every sample being 50 leads to an upper of 55 and a lower of 45 in the engine, and the upper
    // also in the board's file.
    QCOMPARE(upper, 55.0);
    QCOMPARE(lower, 45.0);
    QCOMPARE(sensorBlock(harness_->dataDir() / "mbconfig.txt", "System Temp")[5].toDouble(), 55.0);
  }

  void powerDownAndRebootFollowTheEngineAwayAndBack() {
    writeSettingsWithPeriod("localhost", 5);
    PresenceFollowsEngine engine;
    const auto session = localConsole(engine);
    QVERIFY(session);
    MainWindow* w = session->mainWindow();
    // Here the login form must not come back after the power-down.
    QObject::disconnect(w, &MainWindow::changeServerRequested, session.get(), nullptr);
    QSignalSpy changeServer(w, &MainWindow::changeServerRequested);
    // Answers yes to every confirmation the power actions ask for; it is cleared at the end of the
    // test.
    setQuestionHook([](const QString&) { return true; });
    w->navigate(MainWindow::kMenuSettings);
    w->settingsScreen().tabBar()->setCurrentIndex(SettingsPages::kServer);
    SettingsPages& pages = w->settingsPages();

    // Only actions recorded after the given offset count, so a power-off from an earlier step
    // cannot match the reboot check.
    const auto actionsSince = [this](std::size_t from) { return QString::fromStdString(harness_->actions().substr(from)); };
    std::size_t before = harness_->actions().size();
    pages.powerDown->click();
    QTRY_VERIFY_WITH_TIMEOUT(actionsSince(before).contains("poweroff"), kWaitMs);
    // The console locks the power actions while it waits for the server to go away.
    QVERIFY(w->powerLocked());
    harness_->kill();
    // The engine is stopped and marked absent together, so the console's poll sees the server
    // leave the network.
    engine.engineUp = false;
    QTRY_COMPARE_WITH_TIMEOUT(changeServer.size(), 1, kWaitMs);  // the poll saw the server go
    QVERIFY(messages_.contains(" The server is offline now."));
    QVERIFY(pages.powerOn->isEnabled());
    harness_->start();
    engine.engineUp = true;

    // The user logs on again (here: binds again) and reboots.
    const auto again = localConsole(engine);
    QVERIFY(again);
    MainWindow* r = again->mainWindow();
    r->navigate(MainWindow::kMenuSettings);
    r->settingsScreen().tabBar()->setCurrentIndex(SettingsPages::kServer);
    before = harness_->actions().size();
    r->settingsPages().reboot->click();
    QTRY_VERIFY_WITH_TIMEOUT(actionsSince(before).contains("reboot"), kWaitMs);
    // Reboot state 0 means the server has not yet gone; it becomes 1 once the poll sees it away.
    QCOMPARE(r->rebootState(), 0);
    harness_->kill();
    engine.engineUp = false;
    QTRY_COMPARE_WITH_TIMEOUT(r->rebootState(), 1, kWaitMs);
    harness_->start();
    engine.engineUp = true;
    // When the engine is back, the lock is lifted, the reboot poll stops and the server picture
    // shows it on.
    QTRY_VERIFY_WITH_TIMEOUT(!r->powerLocked(), kWaitMs);
    QVERIFY(!r->rebootPoll().isActive());
    QCOMPARE(r->settingsPages().serverState->state(), ServerStatePicture::kOn);
    setQuestionHook({});
  }
};

QTEST_MAIN(ConsoleEndToEnd)
#include "console_end_to_end_test.moc"
