// The main window and the reading worker offscreen against a scripted engine:
// start-up with the per-server settings file, navigation, the reading views
// with monitoring off and on, worker timing, hiding and the exit sequence.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

#include <chrono>
#include <functional>

#include "console_session.h"
#include "console_settings.h"
#include "console_test_setup.h"
#include "fake_engine.h"
#include "flat_button.h"
#include "gauge.h"
#include "login_form.h"
#include "main_window.h"
#include "picture_menu.h"
#include "reading_grid.h"
#include "reading_views.h"
#include "reading_worker.h"
#include "timed_message.h"
#include "tray_icon.h"

using namespace osm::console;
using osm::console::testing::fileBytes;
using osm::console::testing::writeFile;
using namespace std::chrono_literals;
using osm::console::testing::FakeEngine;
using osm::console::testing::FakeSensor;

namespace {

// Builds a settings file that names the given board and monitor period, with a watchdog value of
// 20. Sections are CRLF lines between tags, and the file closes with "End Of File". Start-up
// compares the named board with the logged-on one: BRD15 keeps these values, and another board,
// such as BRD13 below, gives the defaults.
QByteArray settingsNaming(const QByteArray& board, int period) {
  return "<Motherboard Name>\r\n" + board + "\r\n<Monitor Cycle>\r\n" + QByteArray::number(period) +
         "\r\n<End Monitor Cycle>\r\n<Watch Dog>\r\n 20 \r\n<End WD>\r\nEnd Of File\r\n";
}

// Logs the session state on to the fake board under the given server name. The settings file path
// used by the tests is derived from that name, with "srv" when none is given.
void logOn(ConsoleState& state, const QString& server = QStringLiteral("srv")) {
  testing::logOnToFakeBoard(state, server);
}

// Returns the n-1 gaps between consecutive time points, so fewer than two points give an empty
// vector. For example, points at 0, 950 and 1900 ms give {950, 950}.
std::vector<std::chrono::milliseconds> gaps(const std::vector<FakeEngine::Clock::time_point>& times) {
  std::vector<std::chrono::milliseconds> result;
  for (std::size_t i = 1; i < times.size(); ++i) {
    // duration_cast truncates toward zero, so a gap of 899.9 ms counts as 899 ms and fails a 900
    // ms bound.
    result.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]));
  }
  return result;
}

// Acts on the login form once its modal loop shows it.
void onLoginForm(std::function<void(LoginForm&)> act) {
  // The timer has no parent and polls every 10 ms. It must be started before the blocking call
  // that opens the form, because that call's modal event loop delivers its ticks. If no visible
  // form ever appears, it keeps polling.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<LoginForm*>(widget);
      if (form == nullptr || !form->isVisible()) continue;
      // Stopping before acting keeps a later tick from acting a second time while the form is
      // still visible. deleteLater frees the timer once control is back in the event loop.
      poll->stop();
      poll->deleteLater();
      act(*form);
      return;
    }
  });
  poll->start(10);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

  testing::MessageCapture capture_;
  // Alias for the captured message texts, so a test can compare every message shown since init in
  // order.
  QStringList& messages_ = capture_.messages;

 private slots:
  // Capturing starts once for the whole run, and each test only clears what was captured.
  void initTestCase() {
    capture_.start();
  }
  void init() { messages_.clear(); }

  // The file is written after logon but before the main window is entered, so start-up reads it.
  // Because it names BRD13 rather than the fake board, its period 7 and watchdog 20 are ignored,
  // and the defaults 5 and 65 are written back over it.
  void settingsFileOfAnotherBoardGivesTheDefaults() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    logOn(session.state(), "other-board");
    const QString path = settingsFilePath("other-board");
    writeFile(path, settingsNaming("BRD13", 7));
    session.enterMainWindow();
    MainWindow* window = session.mainWindow();
    QCOMPARE(window->settings().monitorPeriod, 5);
    QCOMPARE(window->settings().watchdogTimeout, 65);
    QVERIFY(fileBytes(path).startsWith("<Motherboard Name>\r\nBRD15\r\n"));
    QVERIFY(fileBytes(path).contains("<Monitor Cycle>\r\n5\r\n"));
    QVERIFY(fileBytes(path).contains("<Watch Dog>\r\n 65 \r\n"));
  }

  // With the board name matching, the file's period 7 and watchdog 20 survive. The worker thread
  // runs but stays paused one step deep while monitoring is off. This file sets no OEC duration,
  // and the OEC switch stays disabled.
  void settingsFileOfTheSameBoardIsKept() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    logOn(session.state(), "Same");
    writeFile(settingsFilePath("Same"), settingsNaming("BRD15", 7));
    session.enterMainWindow();
    MainWindow* window = session.mainWindow();
    QCOMPARE(window->settings().monitorPeriod, 7);
    QCOMPARE(window->settings().watchdogTimeout, 20);
    // The title is the fixed caption, a space and dash, then the server name.
    QCOMPARE(window->windowTitle(), QStringLiteral("Orlan System Monitor -Same"));
    QCOMPARE(window->visibleScreen(), int(MainWindow::kAbout));
    QCOMPARE(window->sensorTable().count, 12);
    QVERIFY(session.state().watchdogSupported);
    QCOMPARE(engine.calls("PutWatchdog"), 1);
    QCOMPARE(session.state().engineMailAddress, QStringLiteral("admin@example.org"));
    QCOMPARE(window->worker().pauseDepth(), 1);
    QVERIFY(window->worker().running());
    QCOMPARE(window->headerStrips().switchText(HeaderSwitch::kMonitor), QStringLiteral("off"));
    QVERIFY(!window->headerStrips().lampOn());
    QVERIFY(window->headerStrips().switchEnabled(HeaderSwitch::kWatchDog));
    QVERIFY(!window->headerStrips().switchEnabled(HeaderSwitch::kOec));
    QCOMPARE(window->trayIcon().tip(), QStringLiteral("Orlan System Monitor"));
  }

  // The minimised flag of the logon carries over as the main window's minimised state.
  void aMinimisedLoginGivesAMinimisedMainWindow() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    logOn(session.state());
    session.state().loginMinimised = true;
    session.enterMainWindow();
    QVERIFY(session.mainWindow()->windowState().testFlag(Qt::WindowMinimized));
  }

  void navigationShowsOneScreenAndItsClip() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    logOn(session.state());
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    // Each step pairs a menu entry with the screen index it shows: entries 1 to 4 map to screens 0
    // to 3. The picture menu's clip index must equal the visible screen after every step.
    const struct {
      int entry, screen;
    } steps[] = {{2, 1}, {3, 2}, {4, 3}, {1, 0}};
    for (const auto& step : steps) {
      w->navigate(step.entry);
      QCOMPARE(w->visibleScreen(), step.screen);
      QCOMPARE(w->pictureMenu().clip(), step.screen);
    }
    // The board view saved the settings file.
    QVERIFY(fileBytes(settingsFilePath("srv")).startsWith("<Motherboard Name>"));
  }

  void withMonitoringOffATabReadsEachOfItsSensorsOnce() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    logOn(session.state());
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    w->navigate(MainWindow::kMenuMonitor);
    // Clearing the calls after navigating leaves only the reads made by showing tab 1: one per
    // sensor on that tab, six in all.
    engine.clearCalls();
    w->readingViews().showTab(1);
    QCOMPARE(engine.calls("GetSensorValueByNum"), 6);
    ReadingGrid* grid = w->readingViews().grid(1);
    QCOMPARE(grid->rowCount(), 6);
    // Grid rows are the slot plus one, so slot 0 (Vcore) is row 1 and its value is in column 1.
    QCOMPARE(grid->cellText(1, 0), QStringLiteral("Vcore"));
    QCOMPARE(grid->cellText(1, 1), QStringLiteral("1.5"));
    QCOMPARE(grid->cellText(5, 1), QStringLiteral("-12"));
    QCOMPARE(grid->cellText(1, 2), QStringLiteral("V"));
    // Slot 0 (Vcore) is the selection: its row yellow, its gauge at 1.5 V made whole (2).
    QCOMPARE(grid->rowColour(1), kSelectedRow);
    QCOMPARE(w->readingViews().gauge(1)->title(), QStringLiteral("Vcore"));
    // Worked: 90 - (3 * 2 + 45) = 90 - 51 = 39.
    QCOMPARE(w->readingViews().gauge(1)->value(), 90 - (3 * 2 + 45));

    // The BRD15 rules on the fan tab: automatic fan control on, fan scale set.
    engine.autoPwm = 1;
    w->readingViews().showTab(0);
    QCOMPARE(w->readingViews().grid(0)->cellText(1, 1), QStringLiteral("4500(Medium)"));
  }

  void aClickOnAnotherTabLeavesTheFanGaugeAlone() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    logOn(session.state());
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    ReadingViews& views = w->readingViews();
    w->navigate(MainWindow::kMenuMonitor);
    views.showTab(0);
    // The click selects the fan on tab 0 and points that tab's gauge at it.
    views.gridClicked(0, 1);  // CPU1 Fan at 4500
    QCOMPARE(views.gauge(0)->title(), QStringLiteral("CPU1 Fan"));
    const int fanValue = views.gauge(0)->value();
    // Worked: 40 - 22 = 18. It is kept to check that the needle does not move later.
    QCOMPARE(fanValue, 40 - 22);

    views.showTab(1);
    // Row 4 is slot 3, because rows are the slot plus one.
    views.gridClicked(1, 4);  // +12V
    QCOMPARE(views.selectedTab(), 1);
    QCOMPARE(views.selectedSlot(), 3);
    QCOMPARE(views.grid(1)->rowColour(4), kSelectedRow);
    // Rows away from the selection take these two blues, as checked for rows 1 and 2.
    QCOMPARE(views.grid(1)->rowColour(1), QColor(96, 128, 255));
    QCOMPARE(views.grid(1)->rowColour(2), QColor(128, 128, 255));
    // Worked: 90 - (3 * 12 + 45) = 90 - 81 = 9.
    QCOMPARE(views.gauge(1)->value(), 90 - (3 * 12 + 45));

    // Raising the fan reading and showing tab 0 again clears that gauge's title but leaves its
    // value at 18. A tab that has lost the selection does not redraw its needle from a new
    // reading.
    engine.setValue("CPU1 Fan", 7000);
    views.showTab(0);
    QCOMPARE(views.gauge(0)->title(), QString());
    QCOMPARE(views.gauge(0)->value(), fanValue);
  }

  void monitoringShowsLiveReadingsAndSwitchesBackOff() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    logOn(session.state());
    // A period of 1 in the file gives a 1000 ms monitor timer.
    writeFile(settingsFilePath("srv"), settingsNaming("BRD15", 1));
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    w->navigate(MainWindow::kMenuMonitor);
    w->readingViews().showTab(2);
    // Switching monitoring on drops the worker's pause depth from 1 to 0, and switching it off
    // below raises it back to 1.
    w->comEnableMonitorClick();
    QVERIFY(w->monitoring());
    QCOMPARE(w->headerStrips().switchText(HeaderSwitch::kMonitor), QStringLiteral("on"));
    QVERIFY(w->headerStrips().lampOn());
    QVERIFY(w->monitorTimer().isActive());
    QCOMPARE(w->monitorTimer().interval(), 1000);
    QCOMPARE(w->worker().pauseDepth(), 0);

    engine.setValue("CPU1 Temp", 95);
    ReadingGrid* grid = w->readingViews().grid(2);
    // Readings arrive from the worker thread, so the grid is polled with QTRY for up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(grid->cellText(2, 1), QStringLiteral("95"), 20000);
    // The caption must be one of the two worker phase texts, either of which may be current when
    // checked.
    QVERIFY(w->receiverCaption() == "before read" || w->receiverCaption() == "after read");
    engine.setValue("CPU1 Temp", -1);  // a temperature of -1 keeps its last text
    // This change is expected to turn row 1 into "Read Failed", while rows 2 and 3 keep 95 and 47.
    engine.setValue("System Temp", 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(grid->cellText(1, 1), QStringLiteral("Read Failed"), 20000);
    QCOMPARE(grid->cellText(2, 1), QStringLiteral("95"));
    QCOMPARE(grid->cellText(3, 1), QStringLiteral("47"));

    // Invoking the timeout signal runs one monitor tick at once, without waiting for the timer.
    // The tray tip then starts with slots 0 and 1 as index, name, value and unit, separated by
    // semicolons, and its length is exactly kTipLength.
    QMetaObject::invokeMethod(&w->monitorTimer(), "timeout");
    QVERIFY(w->trayIcon().tip().startsWith(" 0:Vcore1.5 V;1:+3.3V3.3 V;"));
    QCOMPARE(w->trayIcon().tip().size(), TrayIcon::kTipLength);

    w->comEnableMonitorClick();
    QVERIFY(!w->monitoring());
    QCOMPARE(w->headerStrips().switchText(HeaderSwitch::kMonitor), QStringLiteral("off"));
    QVERIFY(!w->headerStrips().lampOn());
    QVERIFY(!w->monitorTimer().isActive());
    QCOMPARE(w->worker().pauseDepth(), 1);
  }

  // The test takes GetAutoPwm's call times as cycle starts. With a 1 s period, each gap must be at
  // least 900 ms.
  void workerCyclesStartNineTenthsOfAPeriodApart() {
    FakeEngine engine;
    for (const char* name : {"A", "B", "C"}) engine.addSensor(FakeSensor{name, "V", true, true, 0, 0, {}, 0, 1});
    SensorTable table;
    loadSensorTable(engine, table);
    ConsoleLocks locks;
    ConsoleState state;
    ReadingWorker worker(engine, locks, table, state);
    QSignalSpy published(&worker, &ReadingWorker::cyclePublished);
    // create(1) gives a one-second period, and resumeOneStep lets the worker begin cycling.
    QVERIFY(worker.create(1));
    worker.resumeOneStep();
    // Three published cycles guarantee at least two gaps between cycle starts.
    QTRY_VERIFY_WITH_TIMEOUT(published.size() >= 3, 20000);
    const auto starts = gaps(engine.callTimes("GetAutoPwm"));
    QVERIFY(starts.size() >= 2);
    // The failure message is the offending gap in milliseconds.
    for (const auto gap : starts) QVERIFY2(gap >= 900ms, std::to_string(gap.count()).c_str());
  }

  void aLongCycleIsFollowedByTheNextAtOnce() {
    FakeEngine engine;
    // Six sensors make one cycle outlast the 0.9 s minimum spacing. Each gap is then bounded below
    // by six post-read pauses instead of by the period.
    for (int i = 0; i < 6; ++i) engine.addSensor(FakeSensor{"S" + std::to_string(i), "C", true, true, 0, 0, {}, 0, 1});
    SensorTable table;
    loadSensorTable(engine, table);
    ConsoleLocks locks;
    ConsoleState state;
    ReadingWorker worker(engine, locks, table, state);
    QSignalSpy published(&worker, &ReadingWorker::cyclePublished);
    QVERIFY(worker.create(1));
    worker.resumeOneStep();
    QTRY_VERIFY_WITH_TIMEOUT(published.size() >= 2, 20000);
    // Six reads with their pauses take 1.2 s, longer than 0.9 s.
    for (const auto gap : gaps(engine.callTimes("GetAutoPwm"))) QVERIFY(gap >= 6 * ReadingWorker::kPauseAfterRead);
    // Published only at the end of a cycle.
    QCOMPARE(table[5].publishedText, QStringLiteral("0"));
  }

  void exitDuringACycleEndsWithCode50() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    logOn(session.state(), "exiting");
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    QSignalSpy exit(&session, &ConsoleSession::exitRequested);
    w->comEnableMonitorClick();
    // Waiting for two sensor reads places the exit in the middle of a monitoring cycle.
    QTRY_VERIFY_WITH_TIMEOUT(engine.calls("GetSensorValueByNum") >= 2, 20000);
    const auto begin = std::chrono::steady_clock::now();
    w->navigate(MainWindow::kMenuExit);
    // exitRequested is emitted once, within navigate itself, carrying code 50, and in under 2 s
    // even though a cycle is in progress.
    QCOMPARE(exit.size(), 1);
    QCOMPARE(exit.front().front().toInt(), 50);
    QVERIFY(std::chrono::steady_clock::now() - begin < 2s);
    // The worker stops only afterwards, so this waits for it. Then the window must be hidden, the
    // tray icon removed and this server's settings file present.
    QTRY_VERIFY(!w->worker().running());
    QVERIFY(!w->isVisible());
    QVERIFY(!w->trayIcon().installed());
    QVERIFY(QFile::exists(settingsFilePath("exiting")));
  }

  void exitWithTheWorkerPausedTwoDeep() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    // The session is held by unique_ptr so that it can be destroyed inside the test.
    auto session = std::make_unique<ConsoleSession>(engine);
    logOn(session->state());
    session->enterMainWindow();
    MainWindow* w = session->mainWindow();
    // This raises the pause depth from 1 to 2.
    w->worker().suspendOneStep();  // as Power Down does
    QSignalSpy exit(session.get(), &ConsoleSession::exitRequested);
    w->navigate(MainWindow::kMenuExit);
    QCOMPARE(exit.size(), 1);
    QVERIFY(session->workerStillRunning());  // still paused one step deep after the wait
    // No sensor was read, because the worker stayed paused the whole time.
    QCOMPARE(engine.calls("GetSensorValueByNum"), 0);
    session.reset();  // and the process can still end
  }

  void changeServerRebuildsTheWindowOnlyAfterANewLogon() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    // An entry under the lower-case name lets the new logon find a physical address. The typed
    // "Second" is expected as "second" in the title and the file name.
    engine.physicalAddresses["second"] = "00-11-22-33-44-55";
    ConsoleSession session(engine);
    logOn(session.state(), "first");
    session.enterMainWindow();
    // QPointer turns null when the old window is deleted, which the second change checks.
    QPointer<MainWindow> first = session.mainWindow();
    first->comEnableMonitorClick();

    // Cancelled: the current window stays, running.
    onLoginForm([](LoginForm& form) { form.findChild<FlatButton*>("CmdCancel")->click(); });
    session.changeServer();
    QCOMPARE(session.mainWindow(), first.data());
    QVERIFY(first->monitoring());

    // A new logon: a fresh window for the new server; the old one is gone.
    onLoginForm([](LoginForm& form) {
      form.findChild<QLineEdit*>("TextServerAddress")->setText("Second");
      form.findChild<FlatButton*>("CmdLogon")->click();
    });
    session.changeServer();
    QVERIFY(first.isNull());
    QVERIFY(session.mainWindow() != nullptr);
    QCOMPARE(session.mainWindow()->windowTitle(), QStringLiteral("Orlan System Monitor -second"));
    QVERIFY(!session.mainWindow()->monitoring());
    // The fresh window starts like any other: monitoring off and the worker paused one step deep.
    QCOMPARE(session.mainWindow()->worker().pauseDepth(), 1);
    QVERIFY(QFile::exists(settingsFilePath("second")));
  }

  void closingOrMinimisingOnlyHides() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    logOn(session.state());
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    QVERIFY(w->isVisible());
    // Closing only hides the window: the session still holds the same one.
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(session.mainWindow() == w);
    w->showNormal();
    w->showMinimized();
    // Minimising also hides it, but only once the state change is handled, so QTRY waits.
    QTRY_VERIFY(!w->isVisible());
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
