// The login form offscreen against a scripted engine: history, reachability,
// every logon outcome, Wake Up and its wait.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "console_test_setup.h"
#include "fake_engine.h"
#include "flat_button.h"
#include "login_form.h"
#include "server_history.h"
#include "timed_message.h"

using namespace osm::console;
using osm::console::testing::FakeEngine;

namespace {

// Truncate replaces any history left by an earlier slot, so each test sees exactly the bytes it
// wrote.
void writeHistory(const QByteArray& bytes) {
  QFile file(historyFilePath());
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(bytes);
}

// historyBytes lets the tests compare the history byte for byte, including its CRLF line ends and
// the order of its entries.
QByteArray historyBytes() {
  QFile file(historyFilePath());
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// The form's controls by their names.
struct Controls {
  // Controls are found by type and object name. A member is null if the form has no child matching
  // both.
  explicit Controls(LoginForm& form)
      : server(form.findChild<QLineEdit*>("TextServerAddress")),
        list(form.findChild<QListWidget*>("ListServer")),
        dropDown(form.findChild<FlatButton*>("ComForList")),
        newLogin(form.findChild<QRadioButton*>("OptionUsrSel1")),
        user(form.findChild<QLineEdit*>("TextUserName")),
        password(form.findChild<QLineEdit*>("TextPassword")),
        domain(form.findChild<QLineEdit*>("TextDomain")),
        logOn(form.findChild<FlatButton*>("CmdLogon")),
        cancel(form.findChild<FlatButton*>("CmdCancel")),
        wakeUp(form.findChild<FlatButton*>("CmdBoot")),
        status(form.findChild<QLabel*>("Label4PreWinMessage")),
        timer(form.findChild<QTimer*>("TimerInPreWin")) {}
  QLineEdit* server;
  QListWidget* list;
  FlatButton* dropDown;
  QRadioButton* newLogin;
  QLineEdit *user, *password, *domain;
  FlatButton *logOn, *cancel, *wakeUp;
  QLabel* status;
  QTimer* timer;
};

}  // namespace

// init removes the history and clears the captured messages before every slot, so each LoginForm
// starts from a missing history. The configuration folder comes from MessageCapture, which is
// started once.
class LoginFormTest : public QObject {
  Q_OBJECT

  testing::MessageCapture capture_;
  // capture_ is declared first, so this reference binds to a member that already exists.
  QStringList& messages_ = capture_.messages;

 private slots:
  void initTestCase() {
    capture_.start();
  }
  void init() {
    messages_.clear();
    QFile::remove(historyFilePath());
  }

  // With an empty server field, Log On only sets a status text and never calls the engine.
  void missingHistoryStartsEmptyAndAsksForAServer() {
    FakeEngine engine;
    ConsoleState state;
    LoginForm form(engine, state);
    Controls c(form);
    QVERIFY(QFile::exists(historyFilePath()));
    QCOMPARE(c.server->text(), QString());
    QCOMPARE(form.windowTitle(), QStringLiteral("Orlan System Monitor Login"));
    c.logOn->click();
    QCOMPARE(form.status(), QStringLiteral("Please specify the Server Name or IP"));
    QCOMPARE(engine.calls("SetServer"), 0);
  }

  // Each entry adds 225 twips, and five entries give the same 900 as four would, so the list shows
  // at most four rows. The height is compared in pixels at 15 twips each: two entries give 450 /
  // 15 = 30 pixels inside the frame.
  void historyListHeights_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("twips");
    QTest::newRow("two") << 2 << 450;
    QTest::newRow("three") << 3 << 675;
    QTest::newRow("five") << 5 << 900;
  }
  void historyListHeights() {
    QFETCH(int, entries);
    QFETCH(int, twips);
    QByteArray history;
    for (int i = 0; i < entries; ++i) history += "host" + QByteArray::number(i) + "\r\n00-00-00-00-00-00\r\n";
    writeHistory(history);
    FakeEngine engine;
    ConsoleState state;
    LoginForm form(engine, state);
    Controls c(form);
    QCOMPARE(c.list->count(), entries);
    c.dropDown->click();
    QVERIFY(c.list->isVisibleTo(&form));
    QCOMPARE(c.list->height() - 2 * c.list->frameWidth(), twips / 15);
  }

  // The first entry, "sleepy", is selected at start. It has no physical address in the engine, so
  // it shows offline: Wake Up is enabled and Log On is disabled. Clicking the centre of item 1's
  // rectangle picks "localhost", which closes the list.
  void reachabilityOfTheFirstEntry() {
    writeHistory("sleepy\r\n00-11-22-33-44-55\r\nlocalhost\r\n00-00-00-00-00-00\r\n");
    FakeEngine engine;
    engine.physicalAddresses["localhost"] = "00-00-00-00-00-00";
    ConsoleState state;
    {
      LoginForm form(engine, state);
      Controls c(form);
      QCOMPARE(c.server->text(), QStringLiteral("sleepy"));
      QCOMPARE(form.status(), QStringLiteral("offline"));
      QVERIFY(c.wakeUp->isEnabled());
      QVERIFY(!c.logOn->isEnabled());
      QCOMPARE(form.currentPhysicalAddress(), QStringLiteral("00-11-22-33-44-55"));

      // Picking the loopback entry: online with no address, which Wake Up refuses.
      c.dropDown->click();
      QTest::mouseClick(c.list->viewport(), Qt::LeftButton, {}, c.list->visualItemRect(c.list->item(1)).center());
      QCOMPARE(c.server->text(), QStringLiteral("localhost"));
      QCOMPARE(form.status(), QStringLiteral("online."));
      QVERIFY(c.logOn->isEnabled());
      QVERIFY(!c.wakeUp->isEnabled());
      QVERIFY(!c.list->isVisible());
      QCOMPARE(form.currentPhysicalAddress(), QStringLiteral("00-00-00-00-00-00"));
    }
  }

  // Every row is a failed logon. The setServer results 0, 4 and 5 each have their own text. A
  // board read result of 0 gives "not detected". Boards 27 and 0 are refused. The last row uses
  // the default login instead of a new one.
  void logOnOutcomes_data() {
    QTest::addColumn<bool>("specifyNew");
    QTest::addColumn<int>("setServer");
    QTest::addColumn<int>("boardResult");
    QTest::addColumn<int>("board");
    QTest::addColumn<QString>("status");
    QTest::newRow("refused logon") << true << 0 << 1 << 6 << "Login fail, check username or password";
    QTest::newRow("not an administrator") << true << 4 << 1 << 6 << "Please use Administrators Users";
    QTest::newRow("domain") << true << 5 << 1 << 6 << "Domain Error";
    QTest::newRow("board not detected") << true << 1 << 0 << 6 << "This board can not be detected.";
    QTest::newRow("call failed") << true << 3 << 5 << 6 << "Cannot login! ";
    QTest::newRow("board 27") << true << 1 << 1 << 27 << " This board is not supported.";
    QTest::newRow("board 0") << false << 1 << 1 << 0 << " This board is not supported.";
  }
  void logOnOutcomes() {
    QFETCH(bool, specifyNew);
    QFETCH(int, setServer);
    QFETCH(int, boardResult);
    QFETCH(int, board);
    QFETCH(QString, status);
    writeHistory("other\r\n00-00-00-00-00-00\r\n");
    const QByteArray before = historyBytes();
    FakeEngine engine;
    engine.setServerResult = setServer;
    engine.boardModelResult = boardResult;
    engine.boardNumber = board;
    ConsoleState state;
    LoginForm form(engine, state);
    Controls c(form);
    c.server->setText("server1");
    if (specifyNew) {
      c.newLogin->click();
      c.user->setText("admin");
      c.password->setText("pw");
    }
    c.logOn->click();
    // A failure must leave the state logged off, the dialog result 0 and the history bytes
    // unchanged.
    QCOMPARE(form.status(), status);
    QVERIFY(!state.loggedOn);
    QCOMPARE(form.result(), 0);
    QCOMPARE(historyBytes(), before);
  }

  // With no new login chosen, the engine gets an empty user. A failed board read then switches the
  // form to a new login and enables the user, password and domain fields.
  void defaultLoginRefusedSwitchesToANewLogin() {
    FakeEngine engine;
    engine.boardModelResult = 5;
    ConsoleState state;
    LoginForm form(engine, state);
    Controls c(form);
    c.server->setText("remote");
    QVERIFY(!c.user->isEnabled());
    c.logOn->click();
    QCOMPARE(engine.lastUser(), std::string());
    QCOMPARE(form.status(), QStringLiteral("Cannot login as default user"));
    QVERIFY(form.specifyNewLogin());
    QVERIFY(c.newLogin->isChecked());
    QVERIFY(c.user->isEnabled() && c.password->isEnabled() && c.domain->isEnabled());
  }

  // "Alpha" is stored as "alpha". customValues {1,1},{2,0} give a second processor without the fan
  // scale.
  void successLowerCasesTheServerAndRewritesTheHistory() {
    writeHistory("Alpha\r\n00-11-22-33-44-55\r\nbeta\r\n66-77-88-99-AA-BB\r\n");
    FakeEngine engine;
    engine.customValues = {{1, 1}, {2, 0}};
    ConsoleState state;
    LoginForm form(engine, state);
    Controls c(form);
    QCOMPARE(c.server->text(), QStringLiteral("Alpha"));
    c.server->setText("Alpha");
    // "Alpha" has no physical address in the engine, so Log On starts disabled and is enabled by
    // hand here.
    c.logOn->setEnabled(true);
    c.newLogin->click();
    c.user->setText("admin");
    c.password->setText("secret");
    c.domain->setText(".");
    c.logOn->click();
    QVERIFY(state.loggedOn);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(state.serverAddress, QStringLiteral("alpha"));
    QCOMPARE(state.boardModelId, QStringLiteral("BRD15"));
    QCOMPARE(state.logonUser, QStringLiteral("admin"));
    QVERIFY(state.secondProcessor);
    QVERIFY(!state.fanScale);
    // The address could not be found now: the message, then the selected (first) entry's address.
    QCOMPARE(messages_, QStringList{"Can't get the physical address this time."});
    QCOMPARE(state.serverPhysicalAddress, QStringLiteral("00-11-22-33-44-55"));
    // The new lowercased entry goes first, and "Alpha" stays because the history match is
    // case-sensitive.
    QCOMPARE(historyBytes(), QByteArray("alpha\r\n00-11-22-33-44-55\r\nAlpha\r\n00-11-22-33-44-55\r\n"
                                        "beta\r\n66-77-88-99-AA-BB\r\n"));
  }

  // An empty history file means nothing is selected. The board number 50 maps to the id "HOST".
  void theHostBoardIsAcceptedBesideTheTable() {
    writeHistory("");
    FakeEngine engine;
    engine.boardNumber = 50;  // the running machine's own board (mkmbconf --host)
    ConsoleState state;
    LoginForm form(engine, state);
    Controls c(form);
    c.server->setText("host1");
    c.newLogin->click();
    c.user->setText("admin");
    c.password->setText("secret");
    c.logOn->click();
    QVERIFY(state.loggedOn);
    QCOMPARE(state.boardModelId, QStringLiteral("HOST"));
  }

  // An all-zero address counts as empty. Wake Up then shows a message, sends no packet and starts
  // no timer.
  void wakeUpWithoutAnAddressSendsNothing() {
    writeHistory("far\r\n00-00-00-00-00-00\r\n");
    FakeEngine engine;
    ConsoleState state;
    LoginForm form(engine, state);
    Controls c(form);
    QVERIFY(c.wakeUp->isEnabled());
    c.wakeUp->click();
    QCOMPARE(messages_, QStringList{" The Physical address is empty for this server!"});
    QVERIFY(engine.wakePackets().empty());
    QVERIFY(!c.timer->isActive());
  }

  // One click sends six packets and starts a 2000 ms timer with the other controls disabled. Each
  // tick calls SetServer once, so 252 ticks, about 504 seconds, give 252 calls before the wait
  // ends.
  void aServerThatNeverWakesEndsTheWaitAfter252Ticks() {
    writeHistory("sleepy\r\n00-11-22-33-44-55\r\n");
    FakeEngine engine;
    ConsoleState state;
    LoginForm form(engine, state);
    Controls c(form);
    c.wakeUp->click();
    QCOMPARE(engine.wakePackets(), std::vector<std::string>(6, "00-11-22-33-44-55"));
    QCOMPARE(form.status(), QStringLiteral("Trying to wake the server..."));
    QVERIFY(c.timer->isActive());
    QCOMPARE(c.timer->interval(), 2000);
    QVERIFY(!c.logOn->isEnabled() && !c.cancel->isEnabled() && !c.wakeUp->isEnabled() && !c.newLogin->isEnabled());
    // invokeMethod emits the timer's signal at once, so the 251 ticks run without waiting 2
    // seconds each.
    for (int tick = 0; tick < 251; ++tick) QMetaObject::invokeMethod(c.timer, "timeout");
    QVERIFY(c.timer->isActive());
    QCOMPARE(form.wakeTicks(), 251);
    // The last tick through the timer itself, shortened.
    c.timer->setInterval(1);
    QTRY_COMPARE(form.status(), QStringLiteral(" Can not wake up the server "));
    QVERIFY(!c.timer->isActive());
    QVERIFY(c.cancel->isEnabled());
    QVERIFY(!c.logOn->isEnabled());
    QCOMPARE(engine.calls("SetServer"), 252);
    c.server->setText("sleepy2");  // editing the text enables Log On again
    QVERIFY(c.logOn->isEnabled());
  }

  void aServerThatWakesShowsGreenAndEnablesLogOn() {
    writeHistory("sleepy\r\n00-11-22-33-44-55\r\n");
    FakeEngine engine;
    ConsoleState state;
    LoginForm form(engine, state);
    Controls c(form);
    c.wakeUp->click();
    // After three ticks with no answer, the address is added, and the fourth tick finds the server
    // awake.
    for (int tick = 0; tick < 3; ++tick) QMetaObject::invokeMethod(c.timer, "timeout");
    QCOMPARE(form.wakeTicks(), 3);
    engine.physicalAddresses["sleepy"] = "00-11-22-33-44-55";
    QMetaObject::invokeMethod(c.timer, "timeout");
    QCOMPARE(form.status(), QStringLiteral("The server has been woken up."));
    QVERIFY(c.status->font().bold());
    // The success status is bold and uses the colour (0,128,32), which the check looks for in the
    // label's style sheet.
    QVERIFY(c.status->styleSheet().contains(QColor(0, 128, 32).name()));
    QVERIFY(c.logOn->isEnabled() && c.cancel->isEnabled() && c.newLogin->isEnabled());
    QVERIFY(!c.wakeUp->isEnabled());
    QVERIFY(!c.timer->isActive());
    // A new status text returns to blue, normal weight.
    c.server->clear();
    c.logOn->click();
    QVERIFY(!c.status->font().bold());
  }

  // The form is shown first, so hiding it on Cancel can be checked as well as the Rejected result.
  void cancelLeavesTheFlagFalse() {
    FakeEngine engine;
    ConsoleState state;
    LoginForm form(engine, state);
    form.show();
    form.findChild<FlatButton*>("CmdCancel")->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!state.loggedOn);
    QVERIFY(!form.isVisible());
  }
};

// QTEST_MAIN makes the application object, then runs initTestCase once and init before each test
// slot.
QTEST_MAIN(LoginFormTest)
#include "login_form_test.moc"
