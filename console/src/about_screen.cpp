/*
 * Builds the about screen from a title, a version label and a read-only HTML agreement at fixed
 * positions, over a gradient painted in paintEvent. The labels draw no background of their own, so
 * the gradient shows through them, while the agreement browser keeps its own light panel.
 */
#include "about_screen.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTextBrowser>

#include "console_state.h"

namespace osm::console {

// One constant HTML string; the constructor hands it to the agreement browser with setHtml.
QString agreementText() {
  return QStringLiteral(
      "<h3>Orlan System Monitor &mdash; Licence Agreement</h3>"
      "<p>Please read this agreement before you use the Orlan System Monitor (the \"Software\"): the monitoring "
      "engine, its libraries, this console and the documents that come with them. By installing or using the "
      "Software you accept these terms.</p>"
      "<p><b>1. Use.</b> You may install and run the Software on any server built on a supported motherboard and "
      "on any computer from which you watch such servers, for your own organisation's purposes.</p>"
      "<p><b>2. What the Software does.</b> It reads temperatures, voltages and fan speeds, raises alerts, sends "
      "alert mail and, when you choose so, reboots or powers down a server. You decide which actions each sensor "
      "takes; check thresholds and actions before you enable a reboot or a power-down.</p>"
      "<p><b>3. Accounts.</b> Only administrators of a monitored server may log on to its engine. Keep the "
      "passwords you type here to yourself: the console keeps them in memory only while it runs.</p>"
      "<p><b>4. No warranty.</b> The Software is provided \"as is\", without warranty of any kind, express or "
      "implied, including fitness for a particular purpose. Hardware sensors have tolerances; a reading is an "
      "indication, not a guarantee of the state of a component.</p>"
      "<p><b>5. Limitation of liability.</b> In no event shall the authors be liable for any loss of data, "
      "downtime or damage arising from the use of, or the inability to use, the Software, including losses caused "
      "by an alert that was not delivered or by an action you configured.</p>"
      "<p><b>6. Third-party components.</b> The Software uses libraries under their own licences (Qt, gRPC, "
      "OpenSSL and others); their terms apply to those parts.</p>"
      "<p><b>7. Termination.</b> This agreement ends when you remove the Software from your computers.</p>"
      "<p>Copyright &copy; the Orlan System Monitor developers.</p>");
}

// Children are placed with absolute geometry and no layout, so the positions assume a fixed screen
// size: the title spans y 30 to 70, the version 72 to 94, and the agreement starts at 112, below
// both.
AboutScreen::AboutScreen(QWidget* parent) : QWidget(parent) {
  auto* title = new QLabel(QString::fromLatin1(kProductName), this);
  title->setObjectName(QStringLiteral("LabelAboutTitle"));
  QFont titleFont = title->font();
  titleFont.setPointSize(20);
  titleFont.setBold(true);
  title->setFont(titleFont);
  // The transparent background lets the gradient show through, and the white text stands on its
  // dark top.
  title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  title->setGeometry(28, 30, 540, 40);
  version_ = new QLabel(QStringLiteral("v 2.21"), this);
  version_->setObjectName(QStringLiteral("LabelVersion"));
  QFont versionFont = version_->font();
  versionFont.setPointSize(11);
  version_->setFont(versionFont);
  version_->setStyleSheet(QStringLiteral("color: #c4d6f6; background: transparent;"));
  version_->setGeometry(30, 72, 200, 22);
  agreement_ = new QTextBrowser(this);
  agreement_->setObjectName(QStringLiteral("TextAgreement"));
  agreement_->setReadOnly(true);
  // With link opening off, clicking a link in the text does not replace the agreement with the
  // linked document.
  agreement_->setOpenLinks(false);
  agreement_->setHtml(agreementText());
  agreement_->setGeometry(28, 112, 546, 410);
  agreement_->setStyleSheet(QStringLiteral("QTextBrowser { background: #f8f9fc; color: #18203a; "
                                           "border: 1px solid #6074a8; padding: 6px; }"));
}

void AboutScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The gradient runs from y 0 to the widget's height, so on a 600-pixel-high screen the 0.3 stop
  // falls at y 180: dark above, where the title sits, and pale towards the bottom.
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor(26, 48, 104));
  sky.setColorAt(0.3, QColor(52, 92, 170));
  sky.setColorAt(1, QColor(214, 224, 244));
  painter.fillRect(rect(), sky);
}

}  // namespace osm::console
