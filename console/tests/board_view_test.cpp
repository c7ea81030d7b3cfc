// The board view offscreen against a scripted engine: hotspots, the detail
// panel's placement, pages, messages, thresholds and flags sent to the engine,
// the duty slider, the turning fan, the history plot, and the sample boards'
// pictures against their configuration files.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSvgRenderer>
#include <QtTest>

#include "board_view.h"
#include "console_session.h"
#include "console_test_setup.h"
#include "fake_engine.h"
#include "flat_button.h"
#include "history_plot.h"
#include "main_window.h"
#include "sensor_panel.h"
#include "timed_message.h"

using namespace osm::console;
using osm::console::testing::FakeEngine;
using osm::console::testing::FakeSensor;

namespace {

// Slots of the fake board's sensors in the sensor table; the engine numbers sent for them are one
// higher, as the arguments "8,…", "10,…" and "12,…" below show.
constexpr int kCpu1Temp = 7, kCpu1Fan = 9, kSystemFan = 11;

// A console session logged on to the fake board with its main window on the board view; the
// board's sensors are added to the engine before logon and before the main window is built.
struct Fixture {
  FakeEngine engine;
  ConsoleSession session{engine};

  Fixture() {
    testing::addBoardSensors(engine);
    testing::logOnToFakeBoard(session.state(), QStringLiteral("board"));
    session.enterMainWindow();
    window().navigate(MainWindow::kMenuBoardView);
  }
  MainWindow& window() { return *session.mainWindow(); }
  SensorPanel& panel() { return window().sensorPanel(); }
  void open(int slot) { panel().showSensorPanel(slot, QPoint(130, 60)); }
};

// The sensors of a board configuration file: name and position.
QMap<QString, QRect> configuredPositions(const QString& path) {
  // An unreadable file gives an empty map, which the picture test reports for that model.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(file.readAll());
  QMap<QString, QRect> positions;
  qsizetype at = 0;
  // Each block runs from "<SENSOR>" to "</SENSOR>"; its first line is the name and its last four
  // lines are left, top, width and height. A later block with the same name replaces the earlier
  // one.
  while ((at = text.indexOf(QStringLiteral("<SENSOR>"), at)) >= 0) {
    const qsizetype end = text.indexOf(QStringLiteral("</SENSOR>"), at);
    // 8 is the length of "<SENSOR>", so the text taken starts right after the tag.
    const QStringList lines = text.mid(at + 8, end - at - 8).trimmed().split(u'\n');
    const auto n = lines.size();
    positions[lines.front().trimmed()] = QRect(lines[n - 4].toInt(), lines[n - 3].toInt(), lines[n - 2].toInt(),
                                               lines[n - 1].toInt());
    at = end;
  }
  return positions;
}

// The id of a sensor's part in a board picture: "+" becomes "plus", "-" becomes "minus", "." and
// any other character that is not a letter, digit or "_" become "_". For example "+3.3V" gives
// "part-plus3_3V" and "CPU1 Temp" gives "part-CPU1_Temp".
QString partId(QString sensor) {
  sensor.replace(u'+', QStringLiteral("plus")).replace(u'-', QStringLiteral("minus")).replace(u'.', u'_');
  for (QChar& c : sensor) {
    if (!c.isLetterOrNumber() && c != u'_') c = u'_';
  }
  return QStringLiteral("part-") + sensor;
}

}  // namespace

class BoardViewTest : public QObject {
  Q_OBJECT

  testing::MessageCapture capture_;
  // The capture starts once for the whole test case; init empties the list before each test so a
  // test sees only its own messages.
  QStringList& messages_ = capture_.messages;

 private slots:
  void initTestCase() {
    capture_.start();
  }
  void init() { messages_.clear(); }

  // Builds its own session instead of using the Fixture so that an extra sensor can be added, and
  // sets the logon state directly.
  void onlySensorsWithAPositionHaveAHotspot() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    engine.addSensor({"Unplaced", "C", true, false, 60, 0, {}, 30, 1});
    ConsoleSession session(engine);
    session.state().serverAddress = QStringLiteral("board");
    session.state().boardModelId = QStringLiteral("BRD15");
    session.state().loggedOn = true;
    session.enterMainWindow();
    BoardViewScreen& view = session.mainWindow()->boardView();
    for (int slot = 0; slot < 12; ++slot) {
      // Slot s has its hotspot at (10 × (s + 1), 20) with size 30 × 40, moved by the picture's
      // origin; slot 0, for example, sits at (10, 20).
      QVERIFY(view.hotspot(slot)->isVisibleTo(&view));
      QCOMPARE(view.hotspot(slot)->geometry(),
               QRect(10 * (slot + 1), 20, 30, 40).translated(BoardViewScreen::kPictureOrigin));
      QCOMPARE(view.hotspot(slot)->toolTip(), QStringLiteral("Click "));
    }
    QVERIFY(!view.hotspot(12)->isVisibleTo(&view));  // left -1: no place on the board
    QVERIFY(!view.hotspot(13)->isVisibleTo(&view));  // no sensor in the slot
  }

  void aHotspotClickOpensThePanelForItsSensor() {
    Fixture f;
    BoardViewScreen& view = f.window().boardView();
    // (5, 5) lies inside the 30 × 40 hotspot.
    QTest::mouseClick(view.hotspot(kCpu1Temp), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(f.panel().isVisible());
    QCOMPARE(f.panel().slot(), kCpu1Temp);
    QCOMPARE(f.panel().titleLabel()->text(), QStringLiteral("CPU1 Temp"));
    QVERIFY(f.panel().updateTimer().isActive());
    // The pointer over the bare board sends it away; so does another screen.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 300), QPointF(300, 300), Qt::NoButton, {}, {});
    QApplication::sendEvent(view.picture(), &move);
    QVERIFY(!f.panel().isVisible());
    QVERIFY(!f.panel().updateTimer().isActive());
    f.open(kCpu1Temp);
    f.window().navigate(MainWindow::kMenuMonitor);
    QVERIFY(!f.panel().isVisible());
  }

  // The rows give the placement rules: the panel's corner goes at the pointer when it fits;
  // otherwise it is pulled left to w − kWidth, or lifted to end at the pointer. When neither below
  // nor above fits, as at y = 300 in a 560-high area, it is kept at the top (0).
  void panelPlacementKeepsItInsideTheWindow_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("expected");
    const int w = 720, h = 560;  // the main window's client area
    QTest::newRow("room everywhere") << QPoint(150, 100) << QPoint(150, 100);
    QTest::newRow("right edge") << QPoint(w - 20, 100) << QPoint(w - SensorPanel::kWidth, 100);
    QTest::newRow("bottom edge: above the pointer") << QPoint(150, h - 20) << QPoint(150, h - 20 - SensorPanel::kHeight);
    QTest::newRow("bottom right corner") << QPoint(w - 5, h - 5)
                                         << QPoint(w - SensorPanel::kWidth, h - 5 - SensorPanel::kHeight);
    QTest::newRow("too low and too high: kept at the top") << QPoint(150, 300) << QPoint(150, 0);
  }
  void panelPlacementKeepsItInsideTheWindow() {
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, expected);
    Fixture f;
    // The rows' arithmetic holds only for this 720 × 560 parent size.
    QCOMPARE(f.panel().parentWidget()->size(), QSize(720, 560));
    f.panel().showSensorPanel(kCpu1Temp, pointer);
    QCOMPARE(f.panel().pos(), expected);
  }

  // Upper 75, lower 0, reading 45 in green, and flags 0 and 1 set are the fake engine's start-up
  // values for CPU1 Temp.
  void temperaturePageShowsTheWorkingCopies() {
    Fixture f;
    f.open(kCpu1Temp);
    SensorPanel& p = f.panel();
    QVERIFY(!p.fanPageShown());
    QCOMPARE(p.unitLabel()->text(), QStringLiteral("(C)"));
    QCOMPARE(p.upperBox()->text(), QStringLiteral("75"));
    QCOMPARE(p.lowerBox()->text(), QStringLiteral("0"));
    QCOMPARE(p.readingLabel()->text(), QStringLiteral("45"));
    QVERIFY(p.readingLabel()->styleSheet().contains("#128a2e"));
    QVERIFY(p.flagBox(0)->isChecked());
    QVERIFY(p.flagBox(1)->isChecked());
    QVERIFY(!p.flagBox(2)->isChecked());
    QVERIFY(p.confirmButton()->isEnabled());

    f.engine.setValue("CPU1 Temp", 0, 0);  // a failed read: red, with its text
    // Opening the panel again reads the sensor again, so the failed value shows without a new
    // session.
    f.open(kCpu1Temp);
    QCOMPARE(p.readingLabel()->text(), QStringLiteral("Read Failed"));
    QVERIFY(p.readingLabel()->styleSheet().contains("#c62020"));
  }

  // The limit arguments are engine number, upper, lower ("8,80.5,-5"), followed by one CommitSDR
  // call. The flag arguments are the number and then the four boxes: box 0 cleared and box 3
  // checked give "8,0,1,0,1".
  void confirmSendsThresholdsThenFlags() {
    Fixture f;
    f.open(kCpu1Temp);
    SensorPanel& p = f.panel();
    p.upperBox()->setText("80.5");
    p.lowerBox()->setText("-5");
    p.flagBox(0)->setChecked(false);
    p.flagBox(3)->setChecked(true);
    p.confirmButton()->click();
    QCOMPARE(f.engine.arguments("SetSensorLimitbyNum"), std::vector<std::string>{"8,80.5,-5"});
    QCOMPARE(f.engine.calls("CommitSDR"), 1);
    QCOMPARE(f.engine.arguments("SetSensorFlagByNum"), std::vector<std::string>{"8,0,1,0,1"});
    QVERIFY(!p.isVisible());
    // A successful confirm also moves the values into the slot's working copies, which the next
    // panel opening shows.
    const SensorSlot& slot = f.window().sensorTable()[kCpu1Temp];
    QCOMPARE(slot.workingUpper, 80.5);
    QCOMPARE(slot.workingLower, -5.0);
    QCOMPARE(slot.workingFlags, (AlertFlags{0, 1, 0, 1}));
    QVERIFY(messages_.isEmpty());

    // An emptied lower box comes back with the engine's start-up value, not the confirmed one.
    f.open(kCpu1Temp);
    // The panel now shows the confirmed -5.
    QCOMPARE(p.lowerBox()->text(), QStringLiteral("-5"));
    p.lowerBox()->clear();
    p.confirmButton()->click();
    QCOMPARE(messages_, QStringList{"Cann't be empty !"});
    // The refused box is refilled with the start-up value "0", and the panel stays open so the
    // user can fix it.
    QCOMPARE(p.lowerBox()->text(), QStringLiteral("0"));
    QVERIFY(p.isVisible());
  }

  // The accepted ranges are -128 to 255 for C and 0 to 30000 for RPM. The temperature and fan
  // pages word the empty-box message differently, so each row gives the exact text shown.
  void badThresholdsAreRefusedBeforeAnythingIsSent_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty upper") << kCpu1Temp << "" << "0" << "Cann't be empty !";
    QTest::newRow("a lone minus") << kCpu1Temp << "-" << "0" << "The threshold \"-\" is not a number.";
    QTest::newRow("two points") << kCpu1Temp << "80" << "1.2.3" << "The threshold \"1.2.3\" is not a number.";
    QTest::newRow("hotter than a sensor reads") << kCpu1Temp << "400" << "0"
                                                << "The threshold 400 lies outside -128 to 255 C.";
    QTest::newRow("fan, empty") << kCpu1Fan << "" << "" << "Can not be empty !";
    QTest::newRow("fan, negative") << kCpu1Fan << "" << "-100" << "The threshold -100 lies outside 0 to 30000 RPM.";
  }
  void badThresholdsAreRefusedBeforeAnythingIsSent() {
    QFETCH(int, slot);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, message);
    Fixture f;
    f.open(slot);
    // Only the lower box is typed on the fan page, whose upper value is not taken from the user.
    if (!f.panel().fanPageShown()) f.panel().upperBox()->setText(upper);
    f.panel().lowerBox()->setText(lower);
    f.panel().confirmButton()->click();
    QCOMPARE(messages_, QStringList{message});
    // Every refusal happens before the engine is called: no limit and no flag call is counted.
    QCOMPARE(f.engine.calls("SetSensorLimitbyNum"), 0);
    QCOMPARE(f.engine.calls("SetSensorFlagByNum"), 0);
    QVERIFY(f.panel().isVisible());
  }

  // The fake engine's results for the limit and flag calls, where 0 is a refusal. When the flag
  // call fails after limits are accepted, the working lower is already 3. When limits fail, it
  // keeps the start-up value (0, or 3000 for the fan). After a fan flag failure the panel hides,
  // while on the temperature page it stays open.
  void engineRefusalsShowTheirMessages_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("limitResult");
    QTest::addColumn<int>("flagsResult");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<double>("workingLower");
    QTest::newRow("thresholds") << kCpu1Temp << 0 << 1 << "Setted thresholds failed" << true << 0.0;
    QTest::newRow("flags: thresholds already kept") << kCpu1Temp << 1 << 0 << " Set alert flags failed" << true << 3.0;
    QTest::newRow("fan thresholds") << kCpu1Fan << 0 << 1 << " Set thresholds failed" << true << 3000.0;
    QTest::newRow("fan flags: the panel goes") << kCpu1Fan << 1 << 0 << " Set alert flags failed" << false << 3.0;
  }
  void engineRefusalsShowTheirMessages() {
    QFETCH(int, slot);
    QFETCH(int, limitResult);
    QFETCH(int, flagsResult);
    QFETCH(QString, message);
    QFETCH(bool, staysOpen);
    QFETCH(double, workingLower);
    Fixture f;
    f.engine.setLimitResult = limitResult;
    f.engine.setFlagsResult = flagsResult;
    f.open(slot);
    f.panel().lowerBox()->setText("3");
    f.panel().flagBox(2)->setChecked(true);
    f.panel().confirmButton()->click();
    QCOMPARE(messages_, QStringList{message});
    QCOMPARE(f.panel().isVisible(), staysOpen);
    const SensorSlot& sensor = f.window().sensorTable()[slot];
    QCOMPARE(sensor.workingLower, workingLower);
    // Box 2 is checked in every row, yet the working reboot flag stays 0 in all four, so none of
    // these outcomes keeps the new flags.
    QCOMPARE(sensor.workingFlags.reboot, 0);
  }

  void fanPageSendsTheStartUpUpperThreshold() {
    Fixture f;
    f.open(kCpu1Fan);
    SensorPanel& p = f.panel();
    QVERIFY(p.fanPageShown());
    QCOMPARE(p.titleLabel()->text(), QStringLiteral("CPU1 Fan"));
    QCOMPARE(p.lowerBox()->text(), QStringLiteral("3000"));
    p.lowerBox()->setText("2500");
    p.confirmButton()->click();
    // The fan page sends 0 as its upper threshold and the typed 2500 as its lower ("10,0,2500"),
    // and the working lower follows.
    QCOMPARE(f.engine.arguments("SetSensorLimitbyNum"), std::vector<std::string>{"10,0,2500"});
    QCOMPARE(f.window().sensorTable()[kCpu1Fan].workingLower, 2500.0);
  }

  void aFanUnderAutomaticControlKeepsItsLowerThreshold() {
    Fixture f;
    f.open(kCpu1Fan);
    f.panel().flagBox(0)->setEnabled(false);  // a state the level words must leave alone
    // Automatic fan control on a board without the speed scale shows the duty's level.
    f.window().state().fanScale = false;
    // With the speed scale off and automatic control on, a duty of 72 reads as "Medium" and the
    // lower box is locked.
    f.engine.fanDuty = 72;
    f.engine.autoPwm = 1;
    f.open(kCpu1Fan);
    QCOMPARE(f.panel().readingLabel()->text(), QStringLiteral("Medium"));
    QVERIFY(!f.panel().lowerBox()->isEnabled());
    QVERIFY(!f.panel().flagBox(0)->isEnabled());
  }

  void theFirstSliderMoveOnlyArmsIt() {
    Fixture f;
    f.open(kSystemFan);
    QSlider* slider = f.panel().dutySlider();
    QVERIFY(!f.panel().sliderArmed());
    // The first move only arms the slider, so position 3 is never sent.
    slider->setValue(3);
    QCOMPARE(f.engine.calls("SetFanPWMByNum"), 0);
    QVERIFY(f.panel().sliderArmed());
    for (int position : {2, 0, 5, 1, 4}) slider->setValue(position);
    // Each later move sends one call for engine number 12, with the pair that matches its
    // position.
    QCOMPARE(f.engine.arguments("SetFanPWMByNum"),
             (std::vector<std::string>{"12,1,40", "12,2,0", "12,3,220", "12,2,15", "12,2,150"}));
  }

  void theFanTurnsWithItsSpeed() {
    // The shown pairs fit 30000 divided by the speed, rounded, with a floor of 1 ms: 3000 gives
    // 10, 4500 gives 6.67 and so 7, 70000 gives 1, and 6000 gives 5.
    QCOMPARE(fanFrameInterval(3000), 10);
    QCOMPARE(fanFrameInterval(4500), 7);
    QCOMPARE(fanFrameInterval(70000), 1);
    Fixture f;
    f.open(kSystemFan);  // 3000 rpm
    QVERIFY(f.panel().animationRunning());
    QCOMPARE(f.panel().animationTimer().interval(), 10);
    QCOMPARE(f.panel().frame(), 0);
    // Seven spins move the picture from frame 0 to frame 1.
    for (int i = 0; i < 7; ++i) f.panel().spinFAN2();
    QCOMPARE(f.panel().frame(), 1);
    // A speed of 0 stops the animation when the panel is opened again.
    f.engine.setValue("System Fan", 0);
    f.open(kSystemFan);
    QVERIFY(!f.panel().animationRunning());
    // The update tick with monitoring off reads the sensor again.
    f.engine.setValue("System Fan", 6000);
    f.panel().updateTick();
    QCOMPARE(f.panel().readingLabel()->text(), QStringLiteral("6000"));
    QCOMPARE(f.panel().animationTimer().interval(), 5);
  }

  void thresholdBoxesTakeOnlyNumberKeys() {
    Fixture f;
    f.open(kCpu1Temp);
    QLineEdit* box = f.panel().upperBox();
    box->clear();
    // Only digits, "." and "-" are kept: "7a5.x-2 e" leaves "75.-2".
    QTest::keyClicks(box, "7a5.x-2 e");
    QCOMPARE(box->text(), QStringLiteral("75.-2"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("75.-"));
  }

  void thePlotShowsTheLastHourAndTheThresholds() {
    Fixture f;
    MainWindow& w = f.window();
    // Each updateValueData round takes the published text as one point, so three rounds give three
    // points.
    for (double value : {44.0, 46.0, 47.5}) {
      w.sensorTable()[kCpu1Temp].publishedText = QString::number(value);
      w.updateValueData();
    }
    f.open(kCpu1Temp);
    HistoryPlot* plot = f.panel().plot();
    QCOMPARE(plot->pointCount(), 3);
    QCOMPARE(plot->upperLine(), std::optional<double>(75));
    QCOMPARE(plot->lowerLine(), std::optional<double>(0));
    const auto [low, high] = plot->valueRange();
    // The value range reaches past both threshold lines, so 0 and 75 both stay inside the plot.
    QVERIFY(low < 0 && high > 75);
    // A fan's plot leaves out the counter's upper limit.
    f.open(kCpu1Fan);
    QVERIFY(!f.panel().plot()->upperLine());

    ReadingHistory history;
    history.add(0, 0, 1);
    history.add(0, ReadingHistory::kSpanMs, 2);
    // With a span of kSpanMs, the point at time 0 falls out once a point at kSpanMs + 1 arrives,
    // which leaves 2 points.
    history.add(0, ReadingHistory::kSpanMs + 1, 3);  // the first is now older than an hour
    QCOMPARE(history.points(0).size(), std::size_t{2});
    // A reading such as "4500(Medium)" still gives a point, while "Read Failed" gives none.
    history.addText(1, 0, QStringLiteral("4500(Medium)"));
    history.addText(1, 0, QStringLiteral("Read Failed"));
    QCOMPARE(history.points(1).size(), std::size_t{1});
  }

  void samplePicturesAgreeWithTheirBoards() {
    const QDir boards(QStringLiteral(OSM_SOURCE_DIR "/boards"));
    int checked = 0;
    for (const char* name : {"BRD01", "BRD11", "BRD13", "BRD15", "BRD20"}) {
      const QString model = QString::fromLatin1(name);
      const QMap<QString, QRect> positions = configuredPositions(boards.filePath(model + "/mbconfig.txt"));
      QVERIFY2(!positions.isEmpty(), qPrintable(model));
      const QString picture = QStringLiteral(OSM_SOURCE_DIR "/console/pictures/boards/") + model + ".svg";
      QSvgRenderer renderer(picture);
      QVERIFY2(renderer.isValid(), qPrintable(picture));
      // Every sample picture must be 600 × 512, the frame the configured positions are checked
      // against.
      QCOMPARE(renderer.defaultSize(), QSize(600, 512));
      for (auto it = positions.begin(); it != positions.end(); ++it) {
        const QString what = model + ": " + it.key();
        QVERIFY2(QRect(0, 0, 600, 512).contains(it.value()), qPrintable(what));
        QVERIFY2(renderer.elementExists(partId(it.key())), qPrintable(what));
        const QRectF part = renderer.boundsOnElement(partId(it.key()));
        // The part's bounds are grown by 2 pixels on each side before the configured rectangle
        // must fit inside them.
        QVERIFY2(part.adjusted(-2, -2, 2, 2).contains(QRectF(it.value())), qPrintable(what));
        ++checked;
      }
    }
    // 59 is the number of positioned sensors over the five boards, so a block that the parser
    // drops makes this count fail.
    QCOMPARE(checked, 59);
  }
};

QTEST_MAIN(BoardViewTest)
#include "board_view_test.moc"
