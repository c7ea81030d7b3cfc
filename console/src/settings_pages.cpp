/*
 * Builds the settings screen's four pages as child widgets of SettingsPages, all at the same
 * place, and shows one at a time through showPage. Local helpers create labels, bold group frames,
 * read-only up-downs and flat buttons at fixed pixel positions. A frame's bold font passes down to
 * its children, so most controls are set back to a plain font. The controls are public members for
 * the owner to read and wire. The pages themselves keep the logging and threshold controls greyed
 * in step with their check boxes, filter keys in the address box, turn Delete on the server list
 * into a signal and draw the server's state.
 */
#include "settings_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTableWidget>

#include "console_settings.h"
#include "flat_button.h"
#include "twips.h"

namespace osm::console {
namespace {

// Every page covers this 582 by 410 pixel area at the top-left corner of SettingsPages.
constexpr int kPageWidth = 582, kPageHeight = 410;

QLabel* label(const QString& text, QWidget* parent, QRect at) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(at);
  return l;
}

QGroupBox* frame(const QString& title, QWidget* parent, QRect at) {
  auto* box = new QGroupBox(title, parent);
  box->setGeometry(at);
  // Only the frame's own font is made bold, but Qt passes a widget's font on to its children; this
  // is why plain() and the helpers below reset bold on the controls placed inside.
  QFont bold = box->font();
  bold.setBold(true);
  box->setFont(bold);
  return box;
}

// An up-down with its read-only box: arrows change the value, typing does not.
QSpinBox* upDown(QWidget* parent, QRect at, int low, int high, bool wraps) {
  auto* spin = new QSpinBox(parent);
  spin->setGeometry(at);
  spin->setRange(low, high);
  // With wrapping on, stepping past high goes back to low and the other way round; only the
  // monitor period asks for this, and the other up-downs stop at their ends.
  spin->setWrapping(wraps);
  spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  spin->findChild<QLineEdit*>()->setReadOnly(true);
  // Reset to plain because up-downs are always placed inside bold frames here.
  QFont plain = spin->font();
  plain.setBold(false);
  spin->setFont(plain);
  return spin;
}

FlatButton* button(const QString& caption, QWidget* parent, QRect at, const char* name) {
  auto* b = new FlatButton(caption, parent);
  // The Latin-1 name becomes the object name, so each button can be found later with findChild.
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(at);
  QFont plain = b->font();
  plain.setBold(false);
  b->setFont(plain);
  return b;
}

// The generic form of the bold reset, for widgets built directly in the constructor; it returns
// its argument so that creation, reset and assignment fit in one expression.
template <typename Widget>
Widget* plain(Widget* widget) {
  QFont f = widget->font();
  f.setBold(false);
  widget->setFont(f);
  return widget;
}

void setBoxColour(QWidget* box, bool white) {
  // An empty style sheet gives back the style's normal white box; otherwise the box is painted
  // light grey to show it is out of use.
  box->setStyleSheet(white ? QString() : QStringLiteral("background: rgb(224, 224, 224);"));
}

}  // namespace

ServerStatePicture::ServerStatePicture(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PictureServerState"));
}

void ServerStatePicture::setState(State state) {
  state_ = state;
  update();
}

// Redrawn after every setState; the drawing is laid out from the widget's current width and
// height, so it follows its geometry.
void ServerStatePicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A rack server seen from the front, with its power lamp.
  const QRectF body(4, height() / 2.0 - 22, width() - 8, 44);
  painter.setPen(QPen(QColor(60, 66, 80), 1.5));
  painter.setBrush(QColor(196, 202, 214));
  painter.drawRoundedRect(body, 4, 4);
  painter.setBrush(QColor(150, 158, 172));
  // Four bays, 18 by 28 each, start 10 pixels in and repeat every 22 pixels, so they span 10 to 94
  // pixels from the body's left edge.
  for (int bay = 0; bay < 4; ++bay) {
    painter.drawRect(QRectF(body.left() + 10 + bay * 22, body.top() + 8, 18, 28));
  }
  // Green for kOn, amber for kChanging, and red for any other state, which covers kOff.
  const QColor lamp = state_ == kOn ? QColor(40, 210, 70) : state_ == kChanging ? QColor(250, 180, 30) : QColor(200, 40, 40);
  painter.setBrush(lamp);
  painter.drawEllipse(QPointF(body.right() - 16, body.center().y()), 7, 7);
  painter.setPen(QColor(40, 44, 56));
  const QString caption = state_ == kOn ? QStringLiteral("running") : state_ == kChanging ? QStringLiteral("changing…")
                                                                                       : QStringLiteral("off");
  // The caption goes in a 16-pixel strip just under the body, centred across the whole widget.
  painter.drawText(QRectF(0, body.bottom() + 4, width(), 16), Qt::AlignCenter, caption);
}

// Returns true to let a key through. Backspace and both Enter keys pass first; then any key with
// no text or a non-printing first character, such as the arrows or Home, passes so the cursor can
// still move. Otherwise every character of the text must be an ASCII letter, a digit, '.', ';' or
// '@'; a single other character, such as a space or ',', rejects the whole key.
bool acceptedAddressKey(int key, const QString& text) {
  if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  if (text.isEmpty() || !text.at(0).isPrint()) return true;  // movement and editing keys
  for (const QChar c : text) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    if (!letter && !digit && c != u'.' && c != u';' && c != u'@') return false;
  }
  return true;
}

SettingsPages::SettingsPages(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsPages"));
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    // Each page is a plain QWidget child at the same geometry; only their visibility tells them
    // apart.
    pages_[i] = new QWidget(this);
    pages_[i]->setGeometry(0, 0, kPageWidth, kPageHeight);
  }

  // General.
  QWidget* general = pages_[kGeneral];
  QGroupBox* monitor = frame(QStringLiteral("MONITOR"), general, QRect(10, 10, 270, 80));
  plain(label(QStringLiteral("Period Time (Sec)"), monitor, QRect(14, 34, 120, 20)));
  // The period runs from kMinMonitorPeriod to kMaxMonitorPeriod and wraps; the watchdog below
  // starts at 0 and does not wrap.
  period = upDown(monitor, QRect(150, 32, 90, 24), kMinMonitorPeriod, kMaxMonitorPeriod, true);
  period->setObjectName(QStringLiteral("UpDownPeriod"));
  watchdogFrame = frame(QStringLiteral("WATCH DOG"), general, QRect(300, 10, 272, 80));
  plain(label(QStringLiteral("WatchDog Timout"), watchdogFrame, QRect(14, 34, 120, 20)));
  watchdogTimeout = upDown(watchdogFrame, QRect(140, 32, 110, 24), 0, kMaxWatchdogTimeout, false);
  // The suffix is for display only; value() still returns the bare number.
  watchdogTimeout->setSuffix(QStringLiteral("   min"));
  watchdogTimeout->setObjectName(QStringLiteral("UpDownWatchDog"));
  QGroupBox* tools = frame(QStringLiteral("SYSTEM TOOLS"), general, QRect(10, 104, 562, 80));
  systemInfo = button(QStringLiteral("System Info..."), tools, QRect(20, 34, 150, 28), "CmdSystemInfo");
  systemEvents = button(QStringLiteral("System Events..."), tools, QRect(190, 34, 150, 28), "CmdSystemEvents");
  QLabel* where = plain(label(QStringLiteral("Both open in the server's web console."), tools, QRect(356, 30, 190, 36)));
  where->setWordWrap(true);
  where->setStyleSheet(QStringLiteral("color: #556;"));
  plain(label(QStringLiteral("The monitor period is how often the console reads every sensor; the watchdog "
                             "time-out is how long the server may stop answering before the board resets it."),
              general, QRect(14, 200, 556, 40)))
      ->setWordWrap(true);

  // Alert.
  QWidget* alert = pages_[kAlert];
  QGroupBox* mail = frame(QStringLiteral("E-MAIL"), alert, QRect(10, 10, 562, 150));
  plain(label(QStringLiteral("Address :"), mail, QRect(14, 32, 90, 22)));
  address = plain(new QComboBox(mail));
  address->setObjectName(QStringLiteral("ComboAddress"));
  address->setEditable(true);
  // With NoInsert, pressing Enter does not add the typed text to the drop-down list.
  address->setInsertPolicy(QComboBox::NoInsert);
  address->setGeometry(110, 30, 300, 24);
  // Key presses in the combo box's line edit reach eventFilter first, where acceptedAddressKey
  // decides which characters may be typed.
  address->lineEdit()->installEventFilter(this);
  plain(label(QStringLiteral("Mail Server :"), mail, QRect(14, 66, 90, 22)));
  mailServer = plain(new QLineEdit(mail));
  mailServer->setObjectName(QStringLiteral("TextMailServer"));
  mailServer->setGeometry(110, 64, 300, 24);
  deleteAddresses = button(QStringLiteral("Delete Address Records"), mail, QRect(110, 104, 190, 28), "CmdDeleteAddress");
  testMail = button(QStringLiteral("Test Your Email Setting"), mail, QRect(316, 104, 190, 28), "CmdTestMail");
  QGroupBox* history = frame(QStringLiteral("ALERT HISTORY"), alert, QRect(10, 174, 562, 80));
  retrieveHistory = button(QStringLiteral("Retrieve File"), history, QRect(20, 34, 150, 28), "CmdRetrieve");
  clearHistory = button(QStringLiteral("Clear File"), history, QRect(190, 34, 150, 28), "CmdClearHistory");

  // Auto.
  QWidget* automatic = pages_[kAuto];
  QGroupBox* log = frame(QStringLiteral("READING LOG"), automatic, QRect(10, 6, 562, 90));
  loggingEnabled = plain(new QCheckBox(QStringLiteral("Enable Logging Function"), log));
  loggingEnabled->setObjectName(QStringLiteral("CheckLogging"));
  loggingEnabled->setGeometry(14, 26, 220, 20);
  logNameLabel = plain(label(QStringLiteral("Filename:"), log, QRect(14, 56, 70, 22)));
  logName = plain(new QLineEdit(log));
  logName->setObjectName(QStringLiteral("TextLogName"));
  logName->setGeometry(90, 54, 250, 24);
  openLog = button(QStringLiteral("Open"), log, QRect(352, 53, 80, 26), "CmdOpenLog");
  // Toggling the check box greys or restores the file name box and its label; the Open button
  // stays enabled either way.
  connect(loggingEnabled, &QCheckBox::toggled, this, &SettingsPages::setLoggingControlsEnabled);

  QGroupBox* oec = frame(QStringLiteral("OEC"), automatic, QRect(10, 104, 562, 180));
  QGroupBox* duration = frame(QStringLiteral("Duration"), oec, QRect(14, 24, 250, 64));
  // The inner Duration frame is set back to plain so its title is not bold inside the bold OEC
  // frame.
  plain(duration);
  plain(label(QStringLiteral("Hour"), duration, QRect(10, 28, 34, 20)));
  oecHours = upDown(duration, QRect(44, 26, 80, 24), 0, kMaxOecHours, false);
  oecHours->setObjectName(QStringLiteral("UpDownHour"));
  plain(label(QStringLiteral("Minute"), duration, QRect(132, 28, 44, 20)));
  // Minutes stop at 0 and 59 without wrapping, so stepping them never changes the hours.
  oecMinutes = upDown(duration, QRect(178, 26, 60, 24), 0, 59, false);
  oecMinutes->setObjectName(QStringLiteral("UpDownMinute"));
  plain(label(QStringLiteral("Filename:"), oec, QRect(280, 44, 70, 22)));
  oecFileName = plain(new QLineEdit(oec));
  oecFileName->setObjectName(QStringLiteral("TextOecFile"));
  oecFileName->setGeometry(350, 42, 120, 24);
  openOec = button(QStringLiteral("Open"), oec, QRect(476, 41, 70, 26), "CmdOpenOec");
  oecAutomatic = plain(new QCheckBox(QStringLiteral("Auto Set New Threshold"), oec));
  oecAutomatic->setObjectName(QStringLiteral("CheckAutoThreshold"));
  oecAutomatic->setGeometry(18, 104, 220, 20);
  percentageLabel = plain(label(QStringLiteral("Threshold Percentage"), oec, QRect(18, 138, 150, 22)));
  percentage = upDown(oec, QRect(170, 136, 100, 24), 0, 100, false);
  percentage->setObjectName(QStringLiteral("UpDownPercentage"));
  // With prefix and suffix, a value of 5 shows as "+/- 5%" while value() still returns 5.
  percentage->setPrefix(QStringLiteral("+/- "));
  percentage->setSuffix(QStringLiteral("%"));
  connect(oecAutomatic, &QCheckBox::toggled, this, &SettingsPages::setPercentageEnabled);

  QGroupBox* fans = frame(QStringLiteral("AUTO FAN"), automatic, QRect(10, 292, 562, 60));
  automaticFan = plain(new QCheckBox(QStringLiteral("Auto  Fan  Control"), fans));
  automaticFan->setObjectName(QStringLiteral("CheckAutoFan"));
  automaticFan->setGeometry(14, 26, 220, 20);

  // Server.
  QWidget* server = pages_[kServer];
  QGroupBox* control = frame(QStringLiteral("Control Currently Server"), server, QRect(10, 6, 562, 130));
  powerDown = button(QStringLiteral("Power Down"), control, QRect(20, 30, 130, 28), "CmdPowerDown");
  powerOn = button(QStringLiteral("Power On"), control, QRect(20, 62, 130, 28), "CmdPowerOn");
  reboot = button(QStringLiteral("Reboot"), control, QRect(20, 94, 130, 28), "CmdReboot");
  serverState = new ServerStatePicture(control);
  serverState->setGeometry(300, 24, 150, 100);
  // The list starts with two empty rows and two columns.
  servers = plain(new QTableWidget(2, 2, server));
  servers->setObjectName(QStringLiteral("GridServers"));
  servers->setGeometry(10, 146, 562, 250);
  servers->setHorizontalHeaderLabels({QStringLiteral("Server Name/IP"), QStringLiteral("Physical Address")});
  // Column widths are given in twips: px(2600) = (2600 + 7) / 15 = 173 pixels for each column.
  servers->setColumnWidth(0, px(2600));
  servers->setColumnWidth(1, px(2600));
  servers->verticalHeader()->hide();
  // Cells cannot be edited, and selection takes whole rows in one unbroken block.
  servers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  servers->setSelectionBehavior(QAbstractItemView::SelectRows);
  servers->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Filtered so that the Delete key on the list becomes deleteServersRequested.
  servers->installEventFilter(this);

  // The check boxes start unchecked and toggled is not emitted while building, so the greyed state
  // is set here directly to match them.
  setLoggingControlsEnabled(false);
  setPercentageEnabled(false);
  showPage(kGeneral);
}

void SettingsPages::showPage(int which) {
  // Only the page whose index equals which becomes visible; an index outside 0 to 3 hides every
  // page.
  for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(static_cast<int>(i) == which);
}

int SettingsPages::visiblePage() const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    // isVisibleTo(this) ignores whether SettingsPages itself is shown, so the answer holds while
    // the whole screen is hidden; -1 means no page is visible.
    if (pages_[i]->isVisibleTo(this)) return static_cast<int>(i);
  }
  return -1;
}

void SettingsPages::setLoggingControlsEnabled(bool on) {
  logName->setEnabled(on);
  logNameLabel->setEnabled(on);
  // Only the name box changes colour; the label is greyed by setEnabled alone.
  setBoxColour(logName, on);
}

void SettingsPages::setPercentageEnabled(bool on) {
  percentageLabel->setEnabled(on);
  percentage->setEnabled(on);
  setBoxColour(percentage, on);
}

// Unlike the two methods above, this only enables or disables and leaves colours alone. The
// percentage up-down follows only when automatic is true, and its label is never touched here.
void SettingsPages::setOecControlsEnabled(bool on, bool automatic) {
  oecHours->setEnabled(on);
  oecMinutes->setEnabled(on);
  oecFileName->setEnabled(on);
  oecAutomatic->setEnabled(on);
  if (automatic) percentage->setEnabled(on);
}

bool SettingsPages::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are examined. A rejected key in the address box is swallowed by returning
  // true; Delete on the server list emits the signal and is swallowed too. Every other event goes
  // on to the base filter.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == address->lineEdit() && !acceptedAddressKey(key->key(), key->text())) return true;
    if (watched == servers && key->key() == Qt::Key_Delete) {
      emit deleteServersRequested();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace osm::console
