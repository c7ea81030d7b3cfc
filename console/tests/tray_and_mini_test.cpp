// The tray menu and the mini rolling window offscreen: the menu's items,
// size, placement and highlight rules, its separator message, the mini
// window switch, and the strip's scrolling, pause, turns, shrinking and
// growing.
#include <QtTest>

#include "console_session.h"
#include "console_test_setup.h"
#include "fake_engine.h"
#include "main_window.h"
#include "mini_window.h"
#include "timed_message.h"
#include "tray_menu.h"

using namespace osm::console;
using osm::console::testing::FakeEngine;

namespace {

QStringList texts(const QVector<TrayMenuItem>& items) {
  QStringList result;
  for (const TrayMenuItem& item : items) result << (item.separator ? QStringLiteral("-") : item.text);
  return result;
}

}  // namespace

class TrayAndMiniTest : public QObject {
  Q_OBJECT

  testing::MessageCapture capture_;
  QStringList& messages_ = capture_.messages;

 private slots:
  void initTestCase() {
    capture_.start();
  }
  void init() { messages_.clear(); }

  void trayMenuItemsAndTheMiniWindowSwitch() {
    FakeEngine engine;
    testing::addBoardSensors(engine);
    ConsoleSession session(engine);
    session.state().serverAddress = QStringLiteral("tray");
    session.state().boardModelId = QStringLiteral("BRD15");
    session.state().loggedOn = true;
    session.enterMainWindow();
    MainWindow& w = *session.mainWindow();
    QVERIFY(w.miniWindow()->isVisible());  // opened with the main window
    QCOMPARE(texts(w.trayMenuItems()),
             (QStringList{"About Orlan System Monitor", "-", "Disable MiniWin", "System Monitor", "General Setting",
                          "Scope", "Change Server", "-", "Exit Orlan System Monitor"}));

    w.showTrayMenu();
    TrayMenu* menu = w.openTrayMenu();
    QVERIFY(menu != nullptr);
    const int text = QFontMetrics(menu->font()).boundingRect("gW").height() + 8;
    QCOMPARE(menu->itemHeight(0), text);
    QCOMPARE(menu->itemHeight(1), TrayMenu::kSeparatorHeight);
    QCOMPARE(menu->height(), 3 + 7 * text + 2 * TrayMenu::kSeparatorHeight + 4);
    int widest = 0;
    for (const TrayMenuItem& item : menu->items()) {
      widest = std::max(widest, QFontMetrics(menu->font()).horizontalAdvance(item.text));
    }
    QCOMPARE(menu->width(), widest + 43);
    QCOMPARE(menu->itemRect(2).top(), 3 + text + TrayMenu::kSeparatorHeight);
    QCOMPARE(menu->itemAt(menu->itemRect(3).center()), 3);
    menu->setHighlighted(1);  // a separator is never highlighted
    QCOMPARE(menu->highlighted(), -1);
    menu->setHighlighted(4);
    QCOMPARE(menu->highlighted(), 4);

    // "Disable MiniWin" closes the strip and the menu; the menu then offers "Enable MiniWin".
    QPointer<TrayMenu> open = menu;
    menu->activate(2);
    QTRY_VERIFY(open.isNull());
    QVERIFY(!w.miniWindow()->isVisible());
    QCOMPARE(w.miniMenuText(), QStringLiteral("Enable MiniWin"));
    QCOMPARE(w.trayMenuItems()[2].text, QStringLiteral("Enable MiniWin"));
    w.toggleMiniWindow();
    QVERIFY(w.miniWindow()->isVisible());
    QCOMPARE(w.miniMenuText(), QStringLiteral("Disable MiniWin"));

    // A click on a separator names it.
    w.showTrayMenu();
    w.openTrayMenu()->activate(7);
    QCOMPARE(messages_, QStringList{"Menu Name: Connect\nItem Number: 8\nItem Text: "});
    // "Scope" brings the main window back on the board view.
    w.hide();
    w.showTrayMenu();
    w.openTrayMenu()->activate(5);
    QVERIFY(w.isVisible());
    QCOMPARE(w.visibleScreen(), int(MainWindow::kBoardView));

    // Monitoring starts the strip rolling and stopping it resets the texts.
    w.comEnableMonitorClick();
    QVERIFY(w.miniWindow()->scrolling());
    w.comEnableMonitorClick();
    QVERIFY(!w.miniWindow()->scrolling());
    QCOMPARE(w.miniWindow()->boxText(0), QStringLiteral("   Orlan System Monitor      "));
  }

  void trayMenuPlacement() {
    const QRect screen(0, 0, 1024, 768);
    const QSize size(200, 180);
    QCOMPARE(TrayMenu::placeFor({100, 100}, size, screen), QPoint(100, 100));
    QCOMPARE(TrayMenu::placeFor({900, 100}, size, screen), QPoint(700, 100));
    QCOMPARE(TrayMenu::placeFor({100, 700}, size, screen), QPoint(100, 700 - 149));  // 0.83 of its height
    QCOMPARE(TrayMenu::placeFor({1000, 760}, size, screen), QPoint(800, 611));
  }

  void theStripPausesAtTheLeftEdgeAndRepeatsASingleSensor() {
    SensorTable table;
    table.count = 1;
    table[0].name = QStringLiteral("CPU1 Temp");
    table[0].unit = QStringLiteral("C");
    table[0].displayText = QStringLiteral("45");
    MiniWindow mini(table, {});
    QCOMPARE(mini.boxLeft(0), 10);
    QCOMPARE(mini.boxLeft(1), MiniWindow::kBoxWidth + 10);
    // Ticks until the first turn: the new last box carries the sensor's text.
    int ticks = 0;
    while (mini.order()[0] == 0 && ticks < 1000) {
      mini.scrollTick();
      ++ticks;
    }
    QCOMPARE(mini.order(), (std::array<int, 3>{1, 2, 0}));
    QCOMPARE(mini.boxText(0), QStringLiteral("  CPU1 Temp:  45  (C)    "));
    QCOMPARE(mini.nextSlot(), 0);
    // The new lead snaps to the left edge and rests 150 ticks (1.5 s) there.
    mini.scrollTick();
    QCOMPARE(mini.boxLeft(1), 20);
    for (int rest = 1; rest < MiniWindow::kPauseTicks; ++rest) mini.scrollTick();
    QCOMPARE(mini.boxLeft(1), 20);
    QCOMPARE(mini.pauseCount(), MiniWindow::kPauseTicks);
    mini.scrollTick();
    QCOMPARE(mini.boxLeft(1), 20 - MiniWindow::kStep);
    QCOMPARE(mini.boxLeft(2), 20 - MiniWindow::kStep + MiniWindow::kBoxWidth);
    // After every box turned once, all carry the one sensor.
    for (int turn = 0; turn < 2; ++turn) {
      const int lead = mini.order()[0];
      while (mini.order()[0] == lead) mini.scrollTick();
    }
    for (int box = 0; box < 3; ++box) QCOMPARE(mini.boxText(box), QStringLiteral("  CPU1 Temp:  45  (C)    "));
  }

  void theStripShrinksToItsGripAndGrowsBack() {
    SensorTable table;
    MiniWindow mini(table, {[] { return true; }, {}, {}, {}});
    mini.startScrolling();
    mini.toggleSize();
    QCOMPARE(mini.sizeState(), MiniWindow::kShrinking);
    while (mini.sizeState() == MiniWindow::kShrinking) mini.sizeTick();
    QCOMPARE(mini.sizeState(), MiniWindow::kCollapsed);
    QCOMPARE(mini.widthTwips(), MiniWindow::kGripWidth + 60);
    QVERIFY(!mini.scrolling());
    mini.toggleSize();
    QVERIFY(mini.scrolling());  // monitoring is on
    while (mini.sizeState() == MiniWindow::kGrowing) mini.sizeTick();
    QCOMPARE(mini.sizeState(), MiniWindow::kExpanded);
    QCOMPARE(mini.widthTwips(), 3205);
  }
};

QTEST_MAIN(TrayAndMiniTest)
#include "tray_and_mini_test.moc"
