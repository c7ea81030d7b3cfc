/*
 * Runs the logon dialog. The constructor builds fixed-position controls over an SVG background,
 * fills the server list from the history file and shows whether the first stored server answers.
 * Typing or picking a server looks up its physical address, which enables either Log On or Wake
 * Up. Log On binds the engine to the server with empty or typed credentials and checks the board
 * model; completeLogon then writes the results into the shared ConsoleState, rewrites the history
 * file and accepts. Wake Up sends wake packets, and a timer retries the binding and the lookup
 * until the server answers or the tick limit is reached.
 */
#include "login_form.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

#include "board_models.h"
#include "busy_pointer.h"
#include "flat_button.h"
#include "timed_message.h"
#include "twips.h"

namespace osm::console {
namespace {

// The dialog is fixed to this size and the background is painted at exactly this size.
constexpr QSize kBackground{560, 280};
constexpr int kListEntryTwips = 225;
constexpr int kListMaxTwips = 900;

// Status text is blue normally and green and bold only after a successful wake-up.
const QColor kStatusBlue(24, 64, 168);
const QColor kStatusGreen(0, 128, 32);

// Log On outcomes of SetServer that stop the logon, with their texts.
QString refusalText(int outcome) {
  // Any other outcome gives an empty text, which logOnClicked takes as leave to go on to the board
  // check.
  switch (outcome) {
    case 0: return QStringLiteral("Login fail, check username or password");
    case 4: return QStringLiteral("Please use Administrators Users");
    case 5: return QStringLiteral("Domain Error");
    default: return {};
  }
}

// Labels are white on a transparent background so the painted background shows through; vertical
// centring is always added to the given alignment.
QLabel* fixedLabel(const QString& text, QWidget* parent, QRect geometry, Qt::Alignment alignment = Qt::AlignRight) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  label->setAlignment(alignment | Qt::AlignVCenter);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return label;
}

}  // namespace

LoginForm::LoginForm(EngineClient& engine, ConsoleState& state, QWidget* parent)
    : QDialog(parent), engine_(engine), state_(state) {
  setObjectName(QStringLiteral("frmForBoardSelect"));
  setWindowTitle(QStringLiteral("Orlan System Monitor Login"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(QStringLiteral(":/pictures/osmconsole.svg")));

  // The logon state is reset before anything else, so a dialog that is cancelled leaves loggedOn
  // false.
  state_.loggedOn = false;
  state_.loginMinimised = windowState().testFlag(Qt::WindowMinimized);
  specifyNewLogin_ = false;
  const BusyPointer busy;
  background_ = new QSvgRenderer(QStringLiteral(":/pictures/login_background.svg"), this);
  setFixedSize(kBackground);
  buildControls();
  state_.logonPassword.clear();
  // Needs buildControls to have run, since it fills serverList_ and serverText_ and may update the
  // buttons.
  readHistory();
  setFonts();
  // The dialog is centred on the primary screen only when one exists; otherwise it keeps its
  // default place.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

LoginForm::~LoginForm() = default;

void LoginForm::buildControls() {
  productName_ = fixedLabel(QString::fromLatin1(kProductName), this, {24, 14, 380, 34}, Qt::AlignLeft);
  version_ = fixedLabel(QStringLiteral("( Ver 2.21 )"), this, {26, 50, 160, 20}, Qt::AlignLeft);
  version_->setStyleSheet(QStringLiteral("color: #b8cdf0; background: transparent;"));
  brand_ = fixedLabel(QStringLiteral("ORLAN"), this, {24, 236, 170, 34}, Qt::AlignLeft);
  brand_->setObjectName(QStringLiteral("Label3"));
  brand_->setCursor(Qt::PointingHandCursor);
  // A release on this label ends the program through eventFilter.
  brand_->installEventFilter(this);

  fixedLabel(QStringLiteral(" Server name or IP"), this, {56, px(1500), 160, px(330)});
  fixedLabel(QStringLiteral("Server status"), this, {56, px(1860), 160, 18});
  fixedLabel(QStringLiteral("User login"), this, {56, px(2175), 160, 16});
  userNameLabel_ = fixedLabel(QStringLiteral("User Name"), this, {56, px(2755), 160, px(315)});
  passwordLabel_ = fixedLabel(QStringLiteral("Password"), this, {56, px(3115), 160, px(315)});
  domainLabel_ = fixedLabel(QStringLiteral("Domain"), this, {56, px(3490), 160, px(315)});

  // The drop-down button lies under the text box; its arrow shows to the right.
  dropDown_ = new FlatButton(QStringLiteral("v"), this);
  dropDown_->setObjectName(QStringLiteral("ComForList"));
  dropDown_->setGeometry(px(3465), px(1500), px(1815), px(330));
  dropDown_->setCaptionAlignment(Qt::AlignRight);
  dropDown_->setFocusPolicy(Qt::NoFocus);
  serverText_ = new QLineEdit(this);
  serverText_->setObjectName(QStringLiteral("TextServerAddress"));
  // The text box is narrower than the drop-down button under it, so the right end of the button,
  // holding the arrow, stays visible and clickable.
  serverText_->setGeometry(px(3465), px(1500), px(1530), px(330));

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("Label4PreWinMessage"));
  status_->setGeometry(px(3465), px(1860), kBackground.width() - px(3465) - 6, 20);
  // Mouse tracking lets eventFilter see plain moves over the status text and hide an open server
  // list.
  status_->setMouseTracking(true);
  status_->installEventFilter(this);

  currentLogin_ = new QRadioButton(QStringLiteral("use current login"), this);
  currentLogin_->setObjectName(QStringLiteral("OptionUsrSel0"));
  currentLogin_->setGeometry(px(3465), px(2175), 200, 17);
  newLogin_ = new QRadioButton(QStringLiteral("specify new login"), this);
  newLogin_->setObjectName(QStringLiteral("OptionUsrSel1"));
  newLogin_->setGeometry(px(3465), px(2415), 200, 17);
  currentLogin_->setChecked(true);

  userName_ = new QLineEdit(this);
  userName_->setObjectName(QStringLiteral("TextUserName"));
  userName_->setGeometry(px(3465), px(2755), px(1815), px(315));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("TextPassword"));
  password_->setGeometry(px(3465), px(3115), px(1815), px(315));
  password_->setEchoMode(QLineEdit::Password);
  domain_ = new QLineEdit(this);
  domain_->setObjectName(QStringLiteral("TextDomain"));
  domain_->setGeometry(px(3465), px(3490), px(1815), px(315));

  logOn_ = new FlatButton(QStringLiteral("Log On"), this);
  logOn_->setObjectName(QStringLiteral("CmdLogon"));
  logOn_->setGeometry(px(6120), px(2835), px(1075), px(315));
  cancel_ = new FlatButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("CmdCancel"));
  cancel_->setGeometry(px(6120), px(3195), px(1075), px(315));
  wakeUp_ = new FlatButton(QStringLiteral("Wake Up"), this);
  wakeUp_->setObjectName(QStringLiteral("CmdBoot"));
  wakeUp_->setGeometry(px(6120), px(3555), px(1075), px(315));
  wakeUp_->setEnabled(false);

  // Last, so that it opens over the status text and the options.
  serverList_ = new QListWidget(this);
  serverList_->setObjectName(QStringLiteral("ListServer"));
  // Starts one entry tall; dropDownClicked sets the real height each time the list opens.
  serverList_->setGeometry(px(3465), px(1800), px(1815), px(kListEntryTwips));
  serverList_->setUniformItemSizes(true);
  serverList_->setFrameShape(QFrame::Box);
  serverList_->setLineWidth(1);
  serverList_->setStyleSheet(QStringLiteral("QListWidget { background: white; color: black; }"
                                            "QListWidget::item { height: 15px; padding: 0px 2px; }"));
  serverList_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  serverList_->hide();
  // The filter hides the list when it loses focus.
  serverList_->installEventFilter(this);

  wakeTimer_ = new QTimer(this);
  wakeTimer_->setObjectName(QStringLiteral("TimerInPreWin"));
  // The timer only starts from wakeUpClicked and stops on success or after the last tick.
  wakeTimer_->setInterval(kWakeTickMs);

  setMouseTracking(true);
  version_->setMouseTracking(true);
  version_->installEventFilter(this);
  // Greys out the credential fields at start; this runs before the connections below, so no slot
  // fires from it.
  setLoginMode(false);

  connect(serverText_, &QLineEdit::textChanged, this, &LoginForm::serverTextChanged);
  connect(dropDown_, &QAbstractButton::clicked, this, &LoginForm::dropDownClicked);
  connect(serverList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { historyEntryClicked(serverList_->row(item)); });
  connect(currentLogin_, &QRadioButton::clicked, this, [this] { setLoginMode(false); });
  connect(newLogin_, &QRadioButton::clicked, this, [this] { setLoginMode(true); });
  connect(logOn_, &QAbstractButton::clicked, this, &LoginForm::logOnClicked);
  connect(cancel_, &QAbstractButton::clicked, this, [this] {
    hide();
    reject();
  });
  connect(wakeUp_, &QAbstractButton::clicked, this, &LoginForm::wakeUpClicked);
  connect(wakeTimer_, &QTimer::timeout, this, &LoginForm::wakeTick);
}

void LoginForm::setFonts() {
  QFont fields = font();
  fields.setPointSize(10);
  for (QWidget* w : std::initializer_list<QWidget*>{serverText_, serverList_, currentLogin_, newLogin_, userName_,
                                                    password_, domain_}) {
    w->setFont(fields);
  }
  QFont statusFont = font();
  statusFont.setPointSize(11);
  status_->setFont(statusFont);
  QFont large = font();
  large.setPointSize(18);
  large.setBold(true);
  productName_->setFont(large);
  brand_->setFont(large);
}

void LoginForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  background_->render(&painter, QRectF(QPointF(0, 0), QSizeF(kBackground)));
}

bool LoginForm::eventFilter(QObject* watched, QEvent* event) {
  // Moving over the status or version label, or the list losing focus, closes the list;
  // mouseMoveEvent does the same for the dialog itself.
  if (event->type() == QEvent::MouseMove && (watched == status_ || watched == version_)) serverList_->hide();
  if (watched == serverList_ && event->type() == QEvent::FocusOut) serverList_->hide();
  // The event is consumed, and the dialog ends with kEndProgram rather than being accepted or
  // rejected.
  if (watched == brand_ && event->type() == QEvent::MouseButtonRelease) {
    hide();
    done(kEndProgram);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

QString LoginForm::status() const { return status_->text(); }

void LoginForm::setStatus(const QString& text, bool wokenColour) {
  // Green lasts only while the text stays the same: after "The server has been woken up." a later
  // "online." turns blue again, unless wokenColour is passed; bold always follows green.
  if (statusGreen_ && text != status_->text()) statusGreen_ = false;
  if (wokenColour) statusGreen_ = true;
  QFont f = status_->font();
  f.setBold(statusGreen_);
  status_->setFont(f);
  status_->setStyleSheet(QStringLiteral("background: transparent; color: %1;")
                             .arg((statusGreen_ ? kStatusGreen : kStatusBlue).name()));
  status_->setText(text);
}

void LoginForm::setLoginMode(bool specifyNew) {
  specifyNewLogin_ = specifyNew;
  (specifyNew ? newLogin_ : currentLogin_)->setChecked(true);
  const QString base = specifyNew ? QStringLiteral("QLineEdit { background: white; color: black; }")
                                  : QStringLiteral("QLineEdit { background: #4a5468; color: #c8ccd4; }");
  for (QLineEdit* field : {userName_, password_, domain_}) {
    field->setEnabled(specifyNew);
    field->setStyleSheet(base);
  }
  for (QLabel* label : {userNameLabel_, passwordLabel_, domainLabel_}) {
    label->setEnabled(specifyNew);
    label->setStyleSheet(specifyNew ? QStringLiteral("color: white; background: transparent;")
                                    : QStringLiteral("color: #9aa8c4; background: transparent;"));
  }
  if (specifyNew) userName_->setFocus();
}

// Only a successful lookup changes currentPhysical_; a failed one leaves the previous address for
// the callers' fallbacks.
bool LoginForm::lookUp(const QString& server) {
  std::string address;
  if (!engine_.getServerPhysicalAddr(server.toStdString(), address)) return false;
  currentPhysical_ = QString::fromStdString(address);
  return true;
}

// Exactly one of Log On and Wake Up ends up enabled; when offline, the stored address replaces the
// current one unless it is the kNoPhysicalAddress marker.
void LoginForm::showReachability(bool found, const QString& storedAddress) {
  if (found) {
    setStatus(QStringLiteral("online."));
    logOn_->setEnabled(true);
    wakeUp_->setEnabled(false);
  } else {
    setStatus(QStringLiteral("offline"));
    wakeUp_->setEnabled(true);
    logOn_->setEnabled(false);
    if (storedAddress != QLatin1String(kNoPhysicalAddress)) currentPhysical_ = storedAddress;
  }
}

void LoginForm::readHistory() {
  // Reset to the marker first, so Wake Up refuses until an address is actually known.
  currentPhysical_ = QString::fromLatin1(kNoPhysicalAddress);
  history_ = readServerHistory(historyFilePath());
  serverList_->clear();
  for (const HistoryEntry& entry : history_) serverList_->addItem(entry.server);
  // The first history entry is prefilled; because the textChanged connection already exists, this
  // also runs serverTextChanged.
  serverText_->setText(history_.isEmpty() ? QString() : history_.front().server);
  if (!serverText_->text().isEmpty()) showReachability(lookUp(serverText_->text()), history_.front().physicalAddress);
}

void LoginForm::serverTextChanged(const QString& text) {
  // Every edit enables Log On first. A server not in the history keeps Log On enabled and Wake Up
  // off without a lookup. A listed server is looked up, and when it is not found Wake Up takes its
  // stored address.
  if (!logOn_->isEnabled()) logOn_->setEnabled(true);
  const auto entry = std::find_if(history_.cbegin(), history_.cend(),
                                  [&text](const HistoryEntry& e) { return e.server == text; });
  if (entry == history_.cend()) {
    wakeUp_->setEnabled(false);
    return;
  }
  if (lookUp(text)) {
    logOn_->setEnabled(true);
    wakeUp_->setEnabled(false);
  } else {
    wakeUp_->setEnabled(true);
    logOn_->setEnabled(false);
    currentPhysical_ = entry->physicalAddress;
  }
}

void LoginForm::dropDownClicked() {
  const int entries = serverList_->count();
  // Up to three entries the list fits them exactly, e.g. two entries give px(450); with four or
  // more it stays at px(900) and scrolls, plus the frame on both edges.
  const int height = entries <= 3 ? px(kListEntryTwips * entries) : px(kListMaxTwips);
  serverList_->setFixedHeight(height + 2 * serverList_->frameWidth());
  serverList_->show();
  serverList_->raise();
  serverList_->setFocus();
}

void LoginForm::historyEntryClicked(int row) {
  if (row < 0 || row >= history_.size()) return;
  const HistoryEntry entry = history_[row];
  {
    // Blocking textChanged stops serverTextChanged from doing a second lookup; showReachability
    // below does it once with the entry's stored address.
    const QSignalBlocker quiet(serverText_);
    serverText_->setText(entry.server);
  }
  serverList_->hide();
  showReachability(lookUp(entry.server), entry.physicalAddress);
}

void LoginForm::mouseMoveEvent(QMouseEvent* event) {
  serverList_->hide();
  QDialog::mouseMoveEvent(event);
}

// In current-login mode it sends empty user, domain and password and clears the saved ones;
// otherwise it saves the typed values in state_ before sending them. wakeTick reuses it on every
// tick.
int LoginForm::bindAsLogOnDoes() {
  const std::string server = serverText_->text().toStdString();
  if (!specifyNewLogin_) {
    state_.logonUser.clear();
    state_.logonDomain.clear();
    state_.logonPassword.clear();
    return engine_.setServer({}, {}, {}, server);
  }
  state_.logonUser = userName_->text();
  state_.logonDomain = domain_->text();
  state_.logonPassword = password_->text();
  return engine_.setServer(state_.logonUser.toStdString(), state_.logonDomain.toStdString(),
                           state_.logonPassword.toStdString(), server);
}

void LoginForm::logOnClicked() {
  int boardNumber = 0;
  {
    // The block ends before completeLogon, so the busy pointer is gone before its message box and
    // accept.
    const BusyPointer busy;
    if (serverText_->text().isEmpty()) {
      setStatus(QStringLiteral("Please specify the Server Name or IP"));
      return;
    }
    if (const QString refusal = refusalText(bindAsLogOnDoes()); !refusal.isEmpty()) {
      setStatus(refusal);
      return;
    }
    const int result = engine_.getBoardModel(boardNumber);
    // 0 means no board and 5 refused credentials; in current-login mode a refusal switches to
    // new-login mode so the user can type credentials. Any other result goes on to the model
    // check.
    if (result == 0) {
      setStatus(QStringLiteral("This board can not be detected."));
      return;
    }
    if (result == 5) {
      if (!specifyNewLogin_) {
        setStatus(QStringLiteral("Cannot login as default user"));
        setLoginMode(true);
      } else {
        setStatus(QStringLiteral("Cannot login! "));
      }
      return;
    }
    // An empty optional marks an unsupported model number; completeLogon dereferences it and
    // relies on this check.
    if (!boardModelId(boardNumber)) {
      setStatus(QStringLiteral(" This board is not supported."));
      return;
    }
  }
  completeLogon(boardNumber);
}

void LoginForm::completeLogon(int boardNumber) {
  state_.boardModelId = *boardModelId(boardNumber);
  // The server is kept in lower case, and that lowercase text is what gets looked up and written
  // to the history.
  state_.serverAddress = serverText_->text().toLower();
  setStatus(QStringLiteral("online."));
  state_.loggedOn = true;
  // When the lookup fails, the address falls back to the selected list row, or row 0 when none is
  // selected; with an empty history currentPhysical_ keeps its value.
  if (!lookUp(state_.serverAddress)) {
    showMessage(this, QStringLiteral("Can't get the physical address this time."));
    const int selected = std::max(0, serverList_->currentRow());
    if (selected < history_.size()) currentPhysical_ = history_[selected].physicalAddress;
  }
  state_.serverPhysicalAddress = currentPhysical_;
  // A failed rewrite only logs a warning; the logon still completes.
  if (!writeServerHistory(historyFilePath(), {state_.serverAddress, currentPhysical_}, history_)) {
    qWarning("osmconsole: warning: cannot rewrite the server history file");
  }
  hide();
  state_.secondProcessor = false;
  state_.fanScale = false;
  // Only BRD15 asks the two custom commands; each flag is true only when the call returns nonzero
  // and the value read back is 1.
  if (state_.boardModelId == QLatin1String("BRD15")) {
    int value = 0;
    state_.secondProcessor = engine_.customCmdWithInt(1, value) != 0 && value == 1;
    value = 0;
    state_.fanScale = engine_.customCmdWithInt(2, value) != 0 && value == 1;
  }
  accept();
}

void LoginForm::wakeUpClicked() {
  if (currentPhysical_.isEmpty() || currentPhysical_ == QLatin1String(kNoPhysicalAddress)) {
    showMessage(this, QStringLiteral(" The Physical address is empty for this server!"));
    return;
  }
  // Controls stay disabled while the timer polls, so no logon or second wake-up can start; Cancel
  // included.
  for (QWidget* w : std::initializer_list<QWidget*>{wakeUp_, logOn_, cancel_, currentLogin_, newLogin_}) {
    w->setEnabled(false);
  }
  setStatus(QStringLiteral("Trying to wake the server..."));
  // Sends kWakePackets wake packets back to back before polling begins.
  for (int i = 0; i < kWakePackets; ++i) engine_.wakeServerOnLan(currentPhysical_.toStdString());
  wakeTicks_ = 0;
  wakeTimer_->start();
}

void LoginForm::wakeTick() {
  // The binding is redone on each tick and its outcome ignored; only the lookup decides success.
  bindAsLogOnDoes();
  if (lookUp(serverText_->text())) {
    setStatus(QStringLiteral("The server has been woken up."), true);
    for (QWidget* w : std::initializer_list<QWidget*>{logOn_, cancel_, currentLogin_, newLogin_}) w->setEnabled(true);
    wakeUp_->setEnabled(false);
    wakeTimer_->stop();
    return;
  }
  // Each failing tick below kLastWakeTick only counts; were kLastWakeTick 3, the fourth failing
  // tick would give up.
  if (wakeTicks_ < kLastWakeTick) {
    ++wakeTicks_;
    return;
  }
  // On giving up only Cancel is re-enabled; Log On, Wake Up and the login options stay disabled.
  setStatus(QStringLiteral(" Can not wake up the server "));
  cancel_->setEnabled(true);
  wakeTimer_->stop();
}

}  // namespace osm::console
