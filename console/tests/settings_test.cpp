// The settings screen, OEC and the server page offscreen against a scripted
// engine: damaged settings files, "Apply" and the file it writes, the e-mail
// history, test mail, alert history, system tools, the watchdog switch,
// automatic fan control, OEC runs and their thresholds, the power actions
// with their polls, and deleting entries of the server list.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include "console_session.h"
#include "console_settings.h"
#include "console_test_setup.h"
#include "fake_engine.h"
#include "flat_button.h"
#include "main_window.h"
#include "oec_run.h"
#include "reading_worker.h"
#include "screens.h"
#include "server_history.h"
#include "settings_pages.h"
#include "timed_message.h"
#include "user_files.h"
#include "viewer.h"

using namespace osm::console;
using osm::console::testing::fileBytes;
using osm::console::testing::writeFile;
using osm::console::testing::FakeEngine;

namespace {

// Builds a logged-on session for one test. engine is declared before session, so it exists when
// the session is constructed from it and outlives the session at destruction.
struct Fixture {
  FakeEngine engine;
  ConsoleSession session{engine};

  // Adds the board sensors, logs on, writes the settings file only when bytes are given so that
  // start-up reads it, then enters the main window and shows the settings screen.
  explicit Fixture(const QString& server = QStringLiteral("srv"), const QByteArray& settingsFile = {}) {
    testing::addBoardSensors(engine);
    testing::logOnToFakeBoard(session.state(), server);
    if (!settingsFile.isEmpty()) writeFile(settingsFilePath(server), settingsFile);
    session.enterMainWindow();
    window().navigate(MainWindow::kMenuSettings);
  }
  // Refers to the session's current window, valid only while the session keeps that window.
  MainWindow& window() { return *session.mainWindow(); }
  SettingsPages& pages() { return window().settingsPages(); }
  QString settingsPath() { return window().settingsPath(); }
};

// Prefixes the fake board's name, BRD15, so start-up accepts the file as this board's and parses
// the remaining sections.
QByteArray boardFile(const QByteArray& rest) { return "<Motherboard Name>\r\nBRD15\r\n" + rest; }

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

  testing::MessageCapture capture_;
  QStringList& messages_ = capture_.messages;
  // URLs handed to the viewer hook, in order. viewerWorks_ is what the hook reports back, so false
  // makes every open fail.
  QList<QUrl> opened_;
  bool viewerWorks_ = true;
  // The answer the question hook gives. The question text is also appended to messages_, so
  // questions and messages share one ordered list.
  bool answerYes_ = true;

 private slots:
  // Both hooks are installed once for all tests, and init restores their defaults before each
  // test.
  void initTestCase() {
    capture_.start();
    setViewerHook([this](const QUrl& url) {
      opened_ << url;
      return viewerWorks_;
    });
    setQuestionHook([this](const QString& text) {
      messages_ << text;
      return answerYes_;
    });
  }
  void init() {
    messages_.clear();
    opened_.clear();
    viewerWorks_ = true;
    answerYes_ = true;
  }

  void damagedSettingsFilesGiveTheDefaults_data() {
    QTest::addColumn<QByteArray>("file");
    // Each row damages one field of an otherwise readable file. This row even carries a valid
    // period of 9, yet every row expects all defaults: one bad section discards the whole file.
    QTest::newRow("truncated in a section") << boardFile("<Monitor Cycle>\r\n9\r\n<Log File>\r\n");
    // The explicit length of 22 keeps the embedded NUL and the byte after it, which a plain C
    // string would cut off: 17 tag bytes plus 5 data bytes.
    QTest::newRow("binary") << boardFile(QByteArray("<Monitor Cycle>\r\n\x01\xff\xfe\0\x7f", 22));
    QTest::newRow("watchdog beyond its up-down") << boardFile("<Monitor Cycle>\r\n9\r\n<Watch Dog>\r\n 400 \r\n");
    // OEC fields run hours, minutes, file name, automatic flag, percentage, as Apply writes them
    // below. Here the percentage is 250.
    QTest::newRow("percentage beyond 100") << boardFile("<Monitor Cycle>\r\n9\r\n<OEC Setting>\r\n 0 \r\n 5 \r\nf\r\n 1 \r\n 250 \r\n");
    QTest::newRow("minutes beyond 59") << boardFile("<OEC Setting>\r\n 1 \r\n 75 \r\nf\r\n 0 \r\n 10 \r\n");
    QTest::newRow("log switch neither 0 nor 1") << boardFile("<Log File>\r\n 7 \r\nname\r\n");
  }
  void damagedSettingsFilesGiveTheDefaults() {
    QFETCH(QByteArray, file);
    Fixture f(QStringLiteral("damaged"), file);
    const ConsoleSettings& s = f.window().settings();
    QCOMPARE(s.monitorPeriod, 5);
    QCOMPARE(s.watchdogTimeout, 65);
    QCOMPARE(s.thresholdPercentage, 10);
    QCOMPARE(s.oecMinutes, 0);
    QCOMPARE(s.readingLogEnabled, 0);
    // The defaults were written back whole.
    QVERIFY(fileBytes(f.settingsPath()).endsWith("<Watch Dog>\r\n 65 \r\n<End WD>\r\n" + QByteArray(42, '+') +
                                                 "\r\nEnd Of File\r\n"));
  }

  void applyStoresThePagesInTheFile() {
    Fixture f(QStringLiteral("apply"));
    SettingsPages& p = f.pages();
    // The pages start from the defaults: period 5, watchdog 65 with a "min" suffix, and the
    // percentage with a "+/- " prefix and "%".
    QCOMPARE(p.period->value(), 5);
    QCOMPARE(p.watchdogTimeout->text(), QStringLiteral("65   min"));
    QCOMPARE(p.percentage->text(), QStringLiteral("+/- 10%"));
    QCOMPARE(p.address->currentText(), QStringLiteral("admin@example.org"));
    p.period->stepDown();  // wraps around: 5 -> 4
    p.watchdogTimeout->setValue(12);
    p.loggingEnabled->setChecked(true);
    // On Apply, an empty log name falls back to "SystemMonitor", and with logging enabled that
    // file is created in the program directory.
    p.logName->clear();
    p.oecHours->setValue(2);
    p.oecMinutes->setValue(30);
    p.oecFileName->setText("calibration");
    p.oecAutomatic->setChecked(true);
    p.percentage->setValue(15);
    p.address->setEditText("ops@example.org");
    p.mailServer->setText("smtp.example.org");
    f.window().settingsScreen().applyButton()->click();

    const ConsoleSettings& s = f.window().settings();
    QCOMPARE(s.monitorPeriod, 4);
    QCOMPARE(s.readingLogName, QStringLiteral("SystemMonitor"));
    QVERIFY(QFile::exists(fileInProgramDirectory({}, "SystemMonitor")));
    // The engine receives the address and the mail server joined by a comma.
    QCOMPARE(f.engine.arguments("SetEmailAddress"), std::vector<std::string>{"ops@example.org,smtp.example.org"});
    // The automatic fan box is unchecked, so SetAutoPwm gets "0".
    QCOMPARE(f.engine.arguments("SetAutoPwm"), std::vector<std::string>{"0"});
    // Setting an OEC duration enables the OEC switch in the header.
    QVERIFY(f.window().headerStrips().switchEnabled(HeaderSwitch::kOec));
    const QByteArray plus(42, '+');
    // Sections follow in a fixed order (board, monitor cycle, mail, log, OEC, watchdog), separated
    // by lines of 42 plus signs. Numbers other than the period carry a space on each side. The OEC
    // section reads hours 2, minutes 30, file name, automatic 1 and percentage 15.
    QCOMPARE(fileBytes(f.settingsPath()),
             "<Motherboard Name>\r\nBRD15\r\n" + plus + "\r\n<Monitor Cycle>\r\n4\r\n<End Monitor Cycle>\r\n"
             "<Mail Server Address>\r\nops@example.org\r\nops@example.org\r\n<End Mail>\r\n" + plus +
             "\r\n<Log File>\r\n 1 \r\nSystemMonitor\r\n<End Log File>\r\n" + plus +
             "\r\n<OEC Setting>\r\n 2 \r\n 30 \r\ncalibration\r\n 1 \r\n 15 \r\n<End OEC>\r\n" + plus +
             "\r\n<Watch Dog>\r\n 12 \r\n<End WD>\r\n" + plus + "\r\nEnd Of File\r\n");
    // A full, valid Apply shows no message.
    QVERIFY(messages_.isEmpty());

    // The same address again is not added twice; an empty server warns but still applies.
    p.mailServer->clear();
    f.window().settingsScreen().applyButton()->click();
    // The history keeps a single entry for the repeated address, and the combo box likewise holds
    // one item.
    QCOMPARE(f.window().settings().mailHistory, QStringList{"ops@example.org"});
    QCOMPARE(p.address->count(), 1);
    QCOMPARE(messages_, QStringList{"The mail server/address is empty! The mail alert will not be effective! "});
    // The engine still gets the address, followed by a comma and an empty server.
    QCOMPARE(f.engine.arguments("SetEmailAddress").back(), std::string("ops@example.org,"));
  }

  void theFileKeepsTwentyFiveAddresses() {
    QByteArray file = boardFile("<Mail Server Address>\r\nengine@example.org\r\n");
    // Thirty history addresses follow the engine's address line.
    for (int i = 0; i < 30; ++i) file += "user" + QByteArray::number(i) + "@example.org\r\n";
    Fixture f(QStringLiteral("history"), file + "<End Mail>\r\n");
    // Only the first 25 survive, so the last combo item is user24, and user25 to user29 are
    // dropped.
    QCOMPARE(f.window().settings().mailHistory.size(), 25);
    QCOMPARE(f.pages().address->count(), 25);
    QCOMPARE(f.pages().address->itemText(24), QStringLiteral("user24@example.org"));
    f.window().settingsScreen().applyButton()->click();
    QCOMPARE(fileBytes(f.settingsPath()).count("@example.org\r\n"), 1 + 25 + 1);  // engine's, history, the applied one

    // Deleting the addresses empties both the combo box and the history. The engine then receives
    // an empty address before the comma, with the mail server after it.
    f.pages().deleteAddresses->click();
    QCOMPARE(f.pages().address->count(), 0);
    QVERIFY(f.window().settings().mailHistory.isEmpty());
    QCOMPARE(f.engine.arguments("SetEmailAddress").back(), std::string(",mail.example.org"));
  }

  void addressKeys() {
    // Each row gives a key code, its text and whether the address box accepts that pair. The rows
    // cover plain characters, refused punctuation and space, and the Backspace and Return editing
    // keys.
    const struct {
      int key;
      const char* text;
      bool accepted;
    } keys[] = {{Qt::Key_A, "a", true}, {Qt::Key_At, "@", true}, {Qt::Key_Semicolon, ";", true},
                {Qt::Key_Minus, "-", false}, {Qt::Key_Underscore, "_", false}, {Qt::Key_Space, " ", false},
                {Qt::Key_Backspace, "", true}, {Qt::Key_Return, "\r", true}};
    for (const auto& k : keys) QCOMPARE(acceptedAddressKey(k.key, QString::fromLatin1(k.text)), k.accepted);
  }

  void testMailAndAlertHistory() {
    Fixture f(QStringLiteral("mail"));
    f.pages().address->setEditText("probe@example.org");
    // A test mail sends "address,server" from the current edit text to TestEmailSetting, and
    // nothing is stored through SetEmailAddress.
    f.pages().testMail->click();
    QCOMPARE(f.engine.arguments("TestEmailSetting"), std::vector<std::string>{"probe@example.org,mail.example.org"});
    QCOMPARE(messages_, QStringList{"You will get a testing email later"});
    QCOMPARE(f.engine.calls("SetEmailAddress"), 0);  // nothing stored

    messages_.clear();
    // Pointing the fake's alert log at a file in the captured config directory lets the retrieved
    // history open as a local-file URL.
    f.engine.alertLogPath = capture_.configFile("osmalert.log").toStdString();
    f.pages().retrieveHistory->click();
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(capture_.configFile("osmalert.log"))});
    // A zero engine result makes retrieval fail with a message. The zero clear result below does
    // the same for clearing.
    f.engine.alertLogResult = 0;
    f.pages().retrieveHistory->click();
    f.engine.clearAlertLogResult = 0;
    f.pages().clearHistory->click();
    // The two failure messages arrive in order: retrieval first, then clearing.
    QCOMPARE(messages_, (QStringList{"An error occured when get the alert history information from sever.",
                                     " An error occured whrn clearing the alert history file."}));
  }

  void systemToolsOpenTheWebConsole() {
    Fixture f(QStringLiteral("10.1.2.3:4567"));
    f.pages().systemInfo->click();
    f.pages().systemEvents->click();
    // The web console URLs use only the host part with https and port 9090, dropping the server's
    // own port.
    QCOMPARE(opened_, (QList<QUrl>{QUrl("https://10.1.2.3:9090/system"), QUrl("https://10.1.2.3:9090/system/logs")}));
    // With the viewer failing, each tool shows a message naming the full server string, port
    // included.
    viewerWorks_ = false;
    f.pages().systemInfo->click();
    f.pages().systemEvents->click();
    QCOMPARE(messages_, (QStringList{"System information of 10.1.2.3:4567 is unavailable at this time",
                                     "System Event of10.1.2.3:4567 is unavailable as this time"}));
  }

  void watchdogRenewal_data() {
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QList<int>>("renewedAtTicks");
    // Each row is a watchdog timeout in minutes and the ticks, out of 1 to 4, after which a
    // renewing SetWatchdog call follows.
    QTest::newRow("one minute: every tick") << 1 << QList<int>{1, 2, 3, 4};
    QTest::newRow("three minutes: from the third tick") << 3 << QList<int>{3, 4};
  }
  void watchdogRenewal() {
    QFETCH(int, timeout);
    QFETCH(QList<int>, renewedAtTicks);
    Fixture f(QStringLiteral("watchdog"),
              boardFile("<Watch Dog>\r\n " + QByteArray::number(timeout) + " \r\n<End WD>\r\n"));
    MainWindow& w = f.window();
    // Switching on calls SetWatchdog once, starts the renewal timer at kWatchdogRenewMs and
    // disables the watchdog frame.
    w.watchdogSwitchClicked();
    QCOMPARE(w.headerStrips().switchText(HeaderSwitch::kWatchDog), QStringLiteral("on"));
    QCOMPARE(w.watchdogTimer().interval(), MainWindow::kWatchdogRenewMs);
    QVERIFY(!f.pages().watchdogFrame->isEnabled());
    QCOMPARE(f.engine.calls("SetWatchdog"), 1);
    QList<int> renewed;
    // The ticks are driven by hand, and a tick counts as a renewal when it adds a SetWatchdog
    // call.
    for (int tick = 1; tick <= 4; ++tick) {
      const int before = f.engine.calls("SetWatchdog");
      w.watchdogTick();
      if (f.engine.calls("SetWatchdog") > before) renewed << tick;
    }
    QCOMPARE(renewed, renewedAtTicks);
    const int puts = f.engine.calls("PutWatchdog");
    // Switching off calls PutWatchdog once more, stops the timer and enables the frame again.
    w.watchdogSwitchClicked();
    QCOMPARE(f.engine.calls("PutWatchdog"), puts + 1);
    QVERIFY(!w.watchdogTimer().isActive());
    QVERIFY(f.pages().watchdogFrame->isEnabled());
  }

  void automaticFanControl() {
    Fixture f(QStringLiteral("fans"));
    // The automatic tab is shown before the box is ticked and applied.
    f.window().settingsScreen().tabBar()->setCurrentIndex(SettingsPages::kAuto);
    QVERIFY(!f.pages().automaticFan->isChecked());
    f.pages().automaticFan->setChecked(true);
    f.window().settingsScreen().applyButton()->click();
    QCOMPARE(f.engine.arguments("SetAutoPwm"), std::vector<std::string>{"1"});
    // The shared state flag is atomic, hence load().
    QVERIFY(f.session.state().automaticFan.load());
    const SensorTable& table = f.window().sensorTable();
    // With automatic control, the working lower limits of the first three slots become 3000, 3000
    // and 900.
    QCOMPARE(table[0].workingLower, 3000.0);
    QCOMPARE(table[1].workingLower, 3000.0);
    QCOMPARE(table[2].workingLower, 900.0);
  }

  void oecLimitsFromAverages() {
    const OecLimits temperature = oecLimits(50.0, 10, false, false);
    // A temperature average of 50 at 10% gives 50 + 5 and 50 - 5, sent as upper then lower.
    QCOMPARE(temperature.sent, (std::optional<std::pair<double, double>>{{55.0, 45.0}}));
    const OecLimits fan = oecLimits(3333.3, 10, true, false);
    // For a fan without automatic control, the sent pair is 15000 and 3000. The working upper
    // limit is the average plus 10%: 3333.3 × 1.1 = 3666.63.
    QCOMPARE(fan.sent, (std::optional<std::pair<double, double>>{{15000.0, 3000.0}}));
    QCOMPARE(fan.workingUpper, 3666.63);
    const OecLimits automatic = oecLimits(3333.3, 10, true, true);
    // Under automatic fan control nothing is sent, and no working lower limit is set.
    QVERIFY(!automatic.sent);
    QVERIFY(!automatic.workingLower);
    QCOMPARE(roundToThousandths(1.0005), 1.0);  // ties to even
    QCOMPARE(roundToThousandths(1.0015), 1.002);
    // 0 hours and 1 minute at a 5 s period give 60 / 5 = 12 cycles. A zero period yields 0.
    QCOMPARE(OecRun::targetCycles(0, 1, 5), 12.0);
    QCOMPARE(OecRun::targetCycles(0, 1, 0), 0.0);
  }

  void anOecRunSamplesItsBlocksAndSetsThresholds() {
    // The OEC section is 0 hours, 1 minute, file "oec-run", automatic 1 and 10%. With the default
    // 5 s period, the target is 12 cycles.
    Fixture f(QStringLiteral("oec"), boardFile("<OEC Setting>\r\n 0 \r\n 1 \r\noec-run\r\n 1 \r\n 10 \r\n"));
    MainWindow& w = f.window();
    f.engine.setValue("CPU1 Temp", 50);
    f.engine.setValue("CPU1 Fan", 3333.3);
    SensorTable& table = w.sensorTable();
    // settle fixes the display texts of slots 7, 9 and 8 before each hand-driven tick, with slot 8
    // set to "N/A".
    const auto settle = [&] {
      table[7].displayText = "50";
      table[9].displayText = "3333.3";
      table[8].displayText = "N/A";
    };
    QVERIFY(!w.monitoring());
    w.oecSwitchClicked();
    // Starting the run turns monitoring on and disables the monitor switch and the OEC duration
    // boxes.
    QVERIFY(w.oec().running());
    QVERIFY(w.monitoring());
    QCOMPARE(w.oec().target(), 12.0);
    QVERIFY(!w.headerStrips().switchEnabled(HeaderSwitch::kMonitor));
    QVERIFY(!f.pages().oecHours->isEnabled());
    QVERIFY(messages_.front().startsWith("OEC is starting... It will run 0 hour and 1 minutes .The data will be "
                                         "written into oec-runAfter this"));
    // At most 14 ticks are driven. The run ends by itself, having written 13 samples per sensor
    // against a target of 12.
    for (int tick = 0; tick < 14 && w.oec().running(); ++tick) {
      settle();
      w.monitorTick();
    }
    QVERIFY(!w.oec().running());
    QVERIFY(!w.monitoring());  // it was off when the run began
    const QByteArray samples = fileBytes(fileInProgramDirectory({}, "oec-run"));
    QCOMPARE(samples.count("CPU1 Temp\r\n"), 13);
    QVERIFY(messages_.contains("OEC has run 13 monitor cycle . The data has been written into oec-run"));
    QVERIFY(messages_.contains("New threshold has been setted!"));
    const std::vector<std::string> limits = f.engine.arguments("SetSensorLimitbyNum");
    // A limit argument is "number,upper,lower" with number = slot + 1. Slot 7 sends its ±10% pair,
    // and slot 9 sends the fan pair.
    QVERIFY(std::find(limits.begin(), limits.end(), "8,55,45") != limits.end());
    QVERIFY(std::find(limits.begin(), limits.end(), "10,15000,3000") != limits.end());
    for (const std::string& sent : limits) QVERIFY(sent.rfind("9,", 0) != 0);  // "N/A" has no samples
    // The limits are committed once, after all of them are set.
    QCOMPARE(f.engine.calls("CommitSDR"), 1);
    QCOMPARE(table[7].workingUpper, 55.0);
    QCOMPARE(w.headerStrips().switchText(HeaderSwitch::kOec), QStringLiteral("off"));
  }

  void oecStoppedByHandOrRefused() {
    Fixture f(QStringLiteral("oec-hand"), boardFile("<OEC Setting>\r\n 0 \r\n 1 \r\nby-hand\r\n 1 \r\n 10 \r\n"));
    MainWindow& w = f.window();
    // Monitoring is on before the run, and one tick runs before the switch stops it by hand.
    w.comEnableMonitorClick();
    w.oecSwitchClicked();
    w.monitorTick();
    w.oecSwitchClicked();
    QVERIFY(!w.oec().running());
    QVERIFY(w.monitoring());  // it was on before the run
    // A run stopped by hand sets no limits but still reports its one cycle.
    QCOMPARE(f.engine.calls("SetSensorLimitbyNum"), 0);
    QVERIFY(messages_.contains("OEC has run 1 monitor cycle . The data has been written into by-hand"));

    // No duration; a file that cannot be written.
    Fixture none(QStringLiteral("oec-none"));
    messages_.clear();
    none.window().oecSwitchClicked();
    QCOMPARE(messages_, QStringList{"No Duration Setted!"});
    // A directory bearing the OEC file's name makes that file unwritable, so the run is refused
    // and monitoring never starts.
    QDir(programDirectory()).mkdir("a-directory");
    Fixture blocked(QStringLiteral("oec-blocked"),
                    boardFile("<OEC Setting>\r\n 0 \r\n 1 \r\na-directory\r\n 0 \r\n 10 \r\n"));
    messages_.clear();
    blocked.window().oecSwitchClicked();
    QVERIFY(!blocked.window().oec().running());
    QVERIFY(!blocked.window().monitoring());
    QCOMPARE(messages_, QStringList{"The OEC file a-directory cannot be written. OEC has not started."});
  }

  void powerDownWaitsForTheServerToGo() {
    Fixture f(QStringLiteral("power"));
    MainWindow& w = f.window();
    // An entry for this server makes it look online, and clearing the map later makes it look
    // offline.
    f.engine.physicalAddresses["power"] = "00-11-22-33-44-55";
    w.settingsScreen().tabBar()->setCurrentIndex(SettingsPages::kServer);
    // Power On is disabled while the server is up.
    QVERIFY(!f.pages().powerOn->isEnabled());
    // Refusing the question sends no shutdown.
    answerYes_ = false;
    f.pages().powerDown->click();
    QCOMPARE(f.engine.calls("KivoShutdown"), 0);
    answerYes_ = true;
    w.comEnableMonitorClick();
    const int depth = w.worker().pauseDepth();
    f.pages().powerDown->click();
    QCOMPARE(f.engine.calls("KivoShutdown"), 1);
    QVERIFY(!w.monitoring());
    QCOMPARE(w.worker().pauseDepth(), depth + 2);  // monitoring off, then one more step
    // While the power action runs, the console is locked: the poll is active, the settings tabs
    // are disabled and navigating to the board view keeps the settings screen.
    QVERIFY(w.powerLocked());
    QVERIFY(w.powerDownPoll().isActive());
    QVERIFY(!w.settingsScreen().tabBar()->isEnabled());
    w.navigate(MainWindow::kMenuBoardView);
    QCOMPARE(w.visibleScreen(), int(MainWindow::kSettings));
    QCOMPARE(f.pages().serverState->state(), ServerStatePicture::kChanging);

    QSignalSpy changeServer(&w, &MainWindow::changeServerRequested);
    messages_.clear();
    // A poll tick while the server is still listed shows nothing.
    w.powerDownPollTick();  // still there
    QVERIFY(messages_.isEmpty());
    f.engine.physicalAddresses.clear();
    // Once the server is gone, the tick shows the offline message, stops the poll, enables Power
    // On, shows the state as off and asks the session once for a server change.
    w.powerDownPollTick();
    QCOMPARE(messages_, QStringList{" The server is offline now."});
    QVERIFY(!w.powerDownPoll().isActive());
    QVERIFY(f.pages().powerOn->isEnabled());
    QCOMPARE(f.pages().serverState->state(), ServerStatePicture::kOff);
    QCOMPARE(changeServer.size(), 1);
  }

  void powerOnWakesTheServerAndBindsAgain() {
    Fixture f(QStringLiteral("wake"));
    MainWindow& w = f.window();
    const int depth = w.worker().pauseDepth();
    // A blank physical address gives Power On nothing to wake. It only resumes the worker one
    // step, floored at zero.
    f.session.state().serverPhysicalAddress = " ";
    w.powerOnClicked();  // no address: only the worker resumes
    QCOMPARE(w.worker().pauseDepth(), std::max(0, depth - 1));
    QVERIFY(f.engine.wakePackets().empty());

    // Power Down, with the default yes answer, comes first.
    f.pages().powerDown->click();
    f.session.state().serverPhysicalAddress = "00-1B-21-3A-4F-60";
    messages_.clear();
    // With an address set, the message echoes it and one wake packet is sent to it.
    w.powerOnClicked();
    QCOMPARE(messages_, QStringList{"The physical address is 00-1B-21-3A-4F-60."});
    QCOMPARE(f.engine.wakePackets(), std::vector<std::string>{"00-1B-21-3A-4F-60"});
    // The up-poll keeps the lock until the server's address is listed again. It then stops, calls
    // SetServer once and shows the state as on.
    w.powerUpPollTick();
    QVERIFY(w.powerLocked());
    f.engine.physicalAddresses["wake"] = "00-1B-21-3A-4F-60";
    w.powerUpPollTick();
    QVERIFY(!w.powerLocked());
    QVERIFY(!w.powerUpPoll().isActive());
    QCOMPARE(f.engine.calls("SetServer"), 1);
    QCOMPARE(f.pages().serverState->state(), ServerStatePicture::kOn);
  }

  void rebootFollowsTheServerDownAndUp() {
    Fixture f(QStringLiteral("reboot"));
    MainWindow& w = f.window();
    f.engine.physicalAddresses["reboot"] = "00-11-22-33-44-55";
    // A reboot sends KivoReboot once and disables Power On.
    f.pages().reboot->click();
    QCOMPARE(f.engine.calls("KivoReboot"), 1);
    QVERIFY(!f.pages().powerOn->isEnabled());
    // State 0 waits for the server to disappear, and state 1 follows once it has, with a message.
    // State 2 means the server is listed again but the engine's board model query still fails. A
    // successful query ends the lock and the poll.
    w.rebootPollTick();
    QCOMPARE(w.rebootState(), 0);
    f.engine.physicalAddresses.clear();
    messages_.clear();
    w.rebootPollTick();
    QCOMPARE(w.rebootState(), 1);
    QCOMPARE(messages_, QStringList{"The server has get the shut down status in its reboot process"});
    f.engine.physicalAddresses["reboot"] = "00-11-22-33-44-55";
    f.engine.boardModelResult = 0;  // the engine is not up yet
    w.rebootPollTick();
    QCOMPARE(w.rebootState(), 2);
    QVERIFY(w.powerLocked());
    f.engine.boardModelResult = 1;
    w.rebootPollTick();
    QVERIFY(!w.powerLocked());
    QVERIFY(!w.rebootPoll().isActive());
  }

  void aRebootThatNeverGoesDownEndsTheConsole() {
    Fixture f(QStringLiteral("stuck"));
    MainWindow& w = f.window();
    f.engine.physicalAddresses["stuck"] = "00-11-22-33-44-55";
    QSignalSpy exit(&f.session, &ConsoleSession::exitRequested);
    f.pages().reboot->click();
    messages_.clear();
    // The server never disappears. The loop drives up to 1200 ticks until the poll stops by
    // itself, still in state 0, with one message and one exit request.
    for (int tick = 0; tick < 1200 && w.rebootPoll().isActive(); ++tick) w.rebootPollTick();
    QCOMPARE(w.rebootState(), 0);
    QCOMPARE(messages_, QStringList{" Can't reboot the server on LAN. \nOrlan System Monitor will exit."});
    QCOMPARE(exit.size(), 1);
  }

  void deletingServersGoesThroughATemporaryFile() {
    Fixture f(QStringLiteral("list"));
    const QString history = historyFilePath();
    // The history file holds name and physical-address lines in pairs, four servers here.
    writeFile(history, "one\r\n00-00-00-00-00-01\r\ntwo\r\n00-00-00-00-00-02\r\nthree\r\n00-00-00-00-00-03\r\n"
                       "four\r\n00-00-00-00-00-04\r\n");
    f.window().settingsScreen().tabBar()->setCurrentIndex(SettingsPages::kServer);
    QTableWidget* grid = f.pages().servers;
    // The grid shows five rows for the four servers, with "three" at row 2.
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->item(2, 0)->text(), QStringLiteral("three"));
    // Rows 1 and 2, "two" and "three", are selected across both columns.
    grid->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
    // A file already at ".tmp" forces the temporary name to ".tmp1". A "1" is appended for as long
    // as the name exists, giving ".tmp11" once ".tmp1" is taken too.
    writeFile(history + ".tmp", "taken");
    QCOMPARE(temporaryHistoryName(history), history + ".tmp1");
    // Delete rewrites the history without the selected servers by way of the temporary file, which
    // is gone afterwards.
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(fileBytes(history), QByteArray("one\r\n00-00-00-00-00-01\r\nfour\r\n00-00-00-00-00-04\r\n"));
    QCOMPARE(grid->rowCount(), 3);
    QVERIFY(!QFile::exists(history + ".tmp1"));
    writeFile(history + ".tmp1", "taken");
    QCOMPARE(temporaryHistoryName(history), history + ".tmp11");
  }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
