// "Test Your Email Setting" from the console's settings page reaching a real
// SMTP server: the engine on the simulated BRD15 board, a DNS server naming
// the mail domain's exchanger, and the console, all inside a network
// namespace of the test's own.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QtTest>

#include <chrono>
#include <memory>

#include "console_session.h"
#include "console_settings.h"
#include "dns_peer.h"
#include "engine_client.h"
#include "engine_harness.h"
#include "flat_button.h"
#include "login_form.h"
#include "main_window.h"
#include "network_namespace.h"
#include "screens.h"
#include "settings_pages.h"
#include "smtp_peer.h"
#include "timed_message.h"

using namespace osm::console;
using namespace std::chrono_literals;

class ConsoleMailPeerTest : public QObject {
  Q_OBJECT

  QStringList messages_;

 private slots:
  void initTestCase() {
    setMessageHook([this](const QString& text, int) { messages_ << text; });
  }

  void testMailReachesTheMailExchanger() {
    osm::mailpeers::DnsPeer dns({{"alerts.test", "mx.alerts.test", 10}}, {{"mx.alerts.test", "127.0.0.2"}});
    osm::mailpeers::SmtpPeer smtp({});
    osm::client::testing::EngineHarness harness;
    harness.start();
    LibraryEngineClient engine;
    ConsoleSession session(engine);
    {
      LoginForm form(engine, session.state());
      form.findChild<QLineEdit*>("TextServerAddress")->setText("localhost");
      form.findChild<FlatButton*>("CmdLogon")->click();
      QCOMPARE(form.status(), QStringLiteral("online."));
    }
    session.enterMainWindow();
    MainWindow* w = session.mainWindow();
    w->navigate(MainWindow::kMenuSettings);
    w->settingsScreen().tabBar()->setCurrentIndex(SettingsPages::kAlert);
    SettingsPages& pages = w->settingsPages();
    pages.address->setEditText("ops@alerts.test");
    pages.mailServer->setText("alerts.test");
    pages.testMail->click();
    QCOMPARE(messages_, QStringList{"You will get a testing email later"});
    const auto mails = smtp.waitForMessages(1, 30s);
    QCOMPARE(mails.size(), std::size_t{1});
    QCOMPARE(mails[0].rcptTo, std::vector<std::string>{"ops@alerts.test"});

    // Nothing was stored: the engine keeps its own mail settings.
    std::string address, server;
    QCOMPARE(engine.getEmailAddress(address, server), 1);
    QVERIFY(address != "ops@alerts.test");
  }
};

int main(int argc, char** argv) {
  return osm::mailpeers::runInOwnNetworkNamespace(argc, argv, [](int n, char** args) {
    QApplication app(n, args);
    ConsoleMailPeerTest test;
    return QTest::qExec(&test, n, args);
  });
}

#include "console_mail_peer_test.moc"
