/*
 * Builds and drives the floating detail box for one sensor slot. Both pages are built hidden up
 * front. showSensorPanel picks the fan page when the slot's unit is "RPM" and the other page
 * otherwise, fills it from the table under mutex4Alarm and starts the 5 s update timer. page()
 * chooses by which page widget is visible, so the flag, plot and box helpers act on the page shown
 * last. Confirming validates the boxes, sends the limits, commits, then sends the flags; each
 * value goes into the table's working copy only after the engine returns 1.
 */
#include "sensor_panel.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <cmath>
#include <mutex>

#include "busy_pointer.h"
#include "fan_picture.h"
#include "flat_button.h"
#include "history_plot.h"
#include "reading_text.h"
#include "timed_message.h"

namespace osm::console {
namespace {

// A slot whose unit equals this text is treated as a fan everywhere in this file.
const QLatin1String kRpm("RPM");
// Captions for checkboxes 0 to 3, the same order checkedFlags and showFlags use.
const char* const kFlagCaptions[4] = {"Beep", "EMail", "ReBoot", "Shut Down"};

// What a threshold of each unit can be: beyond these the engine's record
// cannot hold the value, so the console refuses it before sending anything.
struct UnitRange {
  const char* unit;
  double low, high;
};
// A unit missing from this table gets no range check in thresholdIn, only the number check.
constexpr UnitRange kRanges[] = {{"C", -128, 255}, {"V", -20, 20}, {"RPM", 0, 30000}};

QLabel* label(const QString& text, QWidget* parent, QRect at) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(at);
  return l;
}

QString colouredStyle(bool good) {
  return good ? QStringLiteral("color: #128a2e; font-weight: bold;") : QStringLiteral("color: #c62020; font-weight: bold;");
}

}  // namespace

// Example: 3000 rpm gives lround(10) = 10 ms per frame; 100000 rpm gives 0, raised to 1. Callers
// only pass nonzero speeds.
int fanFrameInterval(double rpm) {
  const long interval = std::lround(30000.0 / rpm);
  return interval < 1 ? 1 : static_cast<int>(interval);
}

// Ends hidden and disabled with the update timer configured but not started; nothing is shown
// until showSensorPanel.
SensorPanel::SensorPanel(PanelContext context, QWidget* parent) : QFrame(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("FrameSensor"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(240, 243, 249));
  setPalette(colours);
  resize(kWidth, kHeight);

  // The fan call also creates slider_ and fanPicture_, and the other call creates upper_ and
  // unit_, so both must run before any of them is used.
  buildPage(temperature_, false);
  buildPage(fan_, true);
  confirm_ = new FlatButton(QStringLiteral("Confirm"), this);
  confirm_->setObjectName(QStringLiteral("CmdConfirm"));
  confirm_->setGeometry(44, kHeight - 34, 80, 24);
  cancel_ = new FlatButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("CmdCancel"));
  cancel_->setGeometry(136, kHeight - 34, 80, 24);
  connect(confirm_, &QAbstractButton::clicked, this, &SensorPanel::confirm);
  connect(cancel_, &QAbstractButton::clicked, this, &SensorPanel::hideSensorPanel);

  update_.setObjectName(QStringLiteral("TimerUpdate"));
  update_.setInterval(kUpdateMs);
  connect(&update_, &QTimer::timeout, this, &SensorPanel::updateTick);
  animation_.setObjectName(QStringLiteral("TimerFan"));
  connect(&animation_, &QTimer::timeout, this, &SensorPanel::spinFAN2);
  hide();
  setEnabled(false);
}

void SensorPanel::buildPage(Page& page, bool fan) {
  page.widget = new QWidget(this);
  page.widget->setObjectName(fan ? QStringLiteral("PageFan") : QStringLiteral("PageSensor"));
  page.widget->setGeometry(2, 2, kWidth - 4, kHeight - 40);
  QWidget* w = page.widget;
  page.title = label({}, w, QRect(8, 4, 240, 20));
  QFont bold = page.title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() + 1);
  page.title->setFont(bold);
  page.title->setStyleSheet(QStringLiteral("color: #1c2a48;"));
  label(QStringLiteral("N"), w, QRect(8, 26, 14, 18));
  page.reading = label({}, w, QRect(24, 26, 140, 18));

  auto* threshold = new QGroupBox(QStringLiteral("Threshold"), w);
  auto* alerts = new QGroupBox(QStringLiteral("Alert Set"), w);
  // Installing the panel as filter routes every key press in these boxes through eventFilter.
  const auto thresholdBox = [this](QWidget* parent, QRect at) {
    auto* box = new QLineEdit(parent);
    box->setGeometry(at);
    box->installEventFilter(this);
    return box;
  };
  // A fan page has only a lower box, because confirmFan sends the engine's own upper limit back
  // unchanged.
  if (fan) {
    threshold->setGeometry(6, 48, 112, 46);
    label(QStringLiteral("L"), threshold, QRect(8, 20, 12, 18));
    page.lower = thresholdBox(threshold, QRect(22, 18, 82, 22));
    alerts->setGeometry(6, 98, 112, 78);
    auto* control = new QGroupBox(QStringLiteral("Fan Control"), w);
    control->setGeometry(124, 48, 128, 128);
    slider_ = new QSlider(Qt::Horizontal, control);
    slider_->setObjectName(QStringLiteral("SliderDuty"));
    // Six positions, 0 to 5, one for each entry of kDutyPositions that dutySliderChanged indexes.
    slider_->setRange(0, 5);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(1);
    slider_->setGeometry(8, 20, 112, 26);
    label(QStringLiteral("slow"), control, QRect(8, 44, 40, 14))->setStyleSheet(QStringLiteral("color: #556;"));
    auto* fast = label(QStringLiteral("fast"), control, QRect(80, 44, 40, 14));
    fast->setAlignment(Qt::AlignRight);
    fast->setStyleSheet(QStringLiteral("color: #556;"));
    connect(slider_, &QSlider::valueChanged, this, &SensorPanel::dutySliderChanged);
    fanPicture_ = new FanPicture(control);
    fanPicture_->setGeometry(10, 64, 56, 56);
    label(QStringLiteral("RPM"), control, QRect(76, 84, 44, 18));
    page.plot = new HistoryPlot(w);
    page.plot->setGeometry(6, 182, 246, 106);
  } else {
    threshold->setGeometry(6, 48, 124, 78);
    label(QStringLiteral("H"), threshold, QRect(8, 22, 12, 18));
    upper_ = thresholdBox(threshold, QRect(22, 20, 68, 22));
    upper_->setObjectName(QStringLiteral("TextUpper"));
    label(QStringLiteral("L"), threshold, QRect(8, 48, 12, 18));
    page.lower = thresholdBox(threshold, QRect(22, 46, 68, 22));
    unit_ = label({}, threshold, QRect(94, 34, 28, 18));
    unit_->setObjectName(QStringLiteral("LabelUnit"));
    alerts->setGeometry(136, 48, 116, 78);
    page.plot = new HistoryPlot(w);
    page.plot->setGeometry(6, 132, 246, 156);
  }
  // Both pages' lower boxes share this name; only one page is visible at a time.
  page.lower->setObjectName(QStringLiteral("TextLower"));
  for (int i = 0; i < 4; ++i) {
    auto* box = new QCheckBox(QString::fromLatin1(kFlagCaptions[i]), alerts);
    box->setGeometry(8, 16 + i * 15, 100, 15);
    page.flags[static_cast<std::size_t>(i)] = box;
  }
  // Hidden pages matter: page() decides by the fan page's visibility, so both must start hidden.
  page.widget->hide();
}

// isVisibleTo(this) looks only below the panel, so the answer survives the panel itself being
// hidden.
bool SensorPanel::fanPageShown() const { return fan_.widget->isVisibleTo(this); }
QLineEdit* SensorPanel::lowerBox() const { return page().lower; }
QLabel* SensorPanel::readingLabel() const { return page().reading; }
QLabel* SensorPanel::titleLabel() const { return page().title; }
QCheckBox* SensorPanel::flagBox(int which) const { return page().flags.at(static_cast<std::size_t>(which)); }
HistoryPlot* SensorPanel::plot() const { return page().plot; }

bool SensorPanel::eventFilter(QObject* watched, QEvent* event) {
  // Threshold boxes take backspace, "-", "." and digits; other characters are refused.
  if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched) != nullptr) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Only printable text is screened; for example "a" is swallowed by returning true, while
    // "-5.", arrows, Enter and Delete pass through. Full parsing waits for thresholdIn.
    if (key->key() != Qt::Key_Backspace && !text.isEmpty() && text.at(0).isPrint()) {
      for (const QChar c : text) {
        if (!c.isDigit() && c != u'-' && c != u'.') return true;
      }
    }
  }
  return QFrame::eventFilter(watched, event);
}

void SensorPanel::showSensorPanel(int slot, QPoint pointer) {
  // A second open first stops the timer and hides the panel, so a reopen for another slot starts
  // from a clean state.
  if (shownOnce_) {
    update_.stop();
    hide();
    setEnabled(false);
  }
  // Kept inside the window: pushed left at the right edge, above the pointer at the bottom.
  const QWidget* window = parentWidget();
  QPoint at = pointer;
  // Example: a window 800 wide and pointer x 700 give 700 + 260 > 800, so x = 540; a window 600
  // tall and pointer y 400 give y = 400 - 330 = 70, above the pointer. Negative results clamp to
  // 0.
  if (at.x() + width() > window->width()) at.setX(window->width() - width());
  if (at.y() + height() > window->height()) at.setY(pointer.y() - height());
  at.setX(std::max(at.x(), 0));
  at.setY(std::max(at.y(), 0));
  move(at);

  double value = 0;
  // One direct read before filling: a nonzero result means `value` holds the reading, which the
  // code below relies on.
  const int result = context_.readOneSensor(slot, value);
  setEnabled(true);
  show();
  raise();
  SensorSlot& sensor = context_.table[slot];
  ConsoleLocks& locks = context_.locks();
  if (sensor.unit != kRpm) {
    // The fan page is hidden before this page is shown, so page() resolves to the temperature page
    // for the flag and Confirm calls below.
    fan_.widget->hide();
    temperature_.widget->show();
    temperature_.title->setText(sensor.name);
    unit_->setText(u'(' + sensor.unit + u')');
    {
      const std::lock_guard lock(locks.mutex4Alarm);
      temperature_.lower->setText(valueText(sensor.workingLower));
      upper_->setText(valueText(sensor.workingUpper));
    }
    // A good read shows the fresh value in green; a failed read shows the last display text in
    // red.
    if (result != 0) {
      temperature_.reading->setStyleSheet(colouredStyle(true));
      temperature_.reading->setText(displayValueText(value));
    } else {
      temperature_.reading->setStyleSheet(colouredStyle(false));
      temperature_.reading->setText(sensor.displayText);
    }
    // "N/A" wins over either branch and disables the flags and Confirm, so nothing can be
    // confirmed for that sensor.
    const bool missing = sensor.displayText == QLatin1String("N/A");
    if (missing) temperature_.reading->setText(QStringLiteral("N/A"));
    setFlagsAndConfirmEnabled(!missing);
  } else {
    temperature_.widget->hide();
    fan_.widget->show();
    {
      const std::lock_guard lock(locks.mutex4Alarm);
      fan_.lower->setText(valueText(sensor.workingLower));
    }
    fan_.title->setText(sensor.name);
    pic2Index_ = 0;
    fanPicture_->showFrame(0);
    fan_.reading->setStyleSheet(colouredStyle(result != 0));
    fan_.reading->setText(sensor.displayText);
    // The fan turns only after a good nonzero read; for example 1500 rpm gives a 20 ms frame
    // interval.
    if (result != 0 && value != 0) {
      animation_.start(fanFrameInterval(value));
    } else {
      animation_.stop();
    }
    fan_.lower->setEnabled(true);
    const QString& text = sensor.displayText;
    const bool level = text == QLatin1String("High") || text == QLatin1String("Medium") || text == QLatin1String("Low");
    // For a level text the flags and Confirm keep whatever enabled state they had before.
    if (level) {
      fan_.lower->setEnabled(false);  // automatic fan control owns the fan's thresholds
    } else {
      setFlagsAndConfirmEnabled(text != QLatin1String("N/A"));
    }
  }
  {
    // Runs after the page switch, so the flags land on the checkboxes of the page now shown.
    const std::lock_guard lock(locks.mutex4Alarm);
    showFlags(sensor.workingFlags);
  }
  // slot_ is set only after the page is filled; refreshPlot and updateTick both read it.
  slot_ = slot;
  shownOnce_ = true;
  refreshPlot();
  update_.start();
}

void SensorPanel::hideSensorPanel() {
  update_.stop();
  hide();
  setEnabled(false);
}

void SensorPanel::setFlagsAndConfirmEnabled(bool enabled) {
  for (QCheckBox* box : page().flags) box->setEnabled(enabled);
  confirm_->setEnabled(enabled);
}

AlertFlags SensorPanel::checkedFlags() const {
  const auto& f = page().flags;
  // Positional construction: checkbox 0 to 3 in the same order showFlags reads the fields.
  return {f[0]->isChecked() ? 1 : 0, f[1]->isChecked() ? 1 : 0, f[2]->isChecked() ? 1 : 0, f[3]->isChecked() ? 1 : 0};
}

void SensorPanel::showFlags(const AlertFlags& flags) {
  const auto& f = page().flags;
  f[0]->setChecked(flags.beep != 0);
  f[1]->setChecked(flags.mail != 0);
  f[2]->setChecked(flags.reboot != 0);
  f[3]->setChecked(flags.powerDown != 0);
}

void SensorPanel::refreshPlot() {
  const SensorSlot& sensor = context_.table[slot_];
  std::optional<double> upper, lower;
  {
    const std::lock_guard lock(context_.locks().mutex4Alarm);
    lower = sensor.workingLower;
    // A fan's upper threshold is the counter's limit, not a line worth drawing.
    if (sensor.unit != kRpm) upper = sensor.workingUpper;
  }
  // Passes the slot's stored history and the current time in ms since the epoch; a fan gets no
  // upper line.
  page().plot->setData(context_.history.points(slot_), upper, lower, QDateTime::currentMSecsSinceEpoch());
}

void SensorPanel::updateTick() {
  const int s = slot_;
  SensorSlot& sensor = context_.table[s];
  double unused = 0;
  // When monitoring is off, nothing else refreshes the display text, so this read does it first.
  if (!context_.monitoringOn()) context_.readOneSensor(s, unused);
  double value = 0;
  if (sensor.displayText.isEmpty()) {
    double read = 0;
    // With no display text yet, the speed comes from one more direct read, 0 when that read fails.
    value = context_.readOneSensor(s, read) == 0 ? 0 : read;
  } else {
    value = numberIn(sensor.displayText).value_or(0);
  }
  refreshPlot();
  if (sensor.unit != kRpm) {
    temperature_.reading->setText(sensor.displayText);
    return;
  }
  // Example: 600 rpm advances one frame at once and then runs every 50 ms; under 5 rpm the picture
  // stops.
  if (value >= 5) {
    spinFAN2();
    animation_.start(fanFrameInterval(value));
  } else {
    animation_.stop();
  }
  // In automatic mode the level text overrides the speed: High 6 ms, Medium 8 ms, any other text
  // 10 ms. This restarts the timer even when it was just stopped above.
  if (context_.state.automaticFan) {
    const QString& text = sensor.displayText;
    animation_.start(text == QLatin1String("High") ? 6 : text == QLatin1String("Medium") ? 8 : 10);
  }
  fan_.reading->setText(sensor.displayText);
}

void SensorPanel::spinFAN2() {
  pic2Index_ = (pic2Index_ + 1) % FanPicture::kFrames;
  fanPicture_->showFrame(pic2Index_);
}

void SensorPanel::dutySliderChanged(int position) {
  // The first change after the window is built only arms the slider.
  if (sliderArmed_ && position >= 0 && position < static_cast<int>(kDutyPositions.size())) {
    const DutyBytes bytes = kDutyPositions[static_cast<std::size_t>(position)];
    // Waits up to 3 s for mutex4Param; if it is not acquired, no PWM is sent, but the timer below
    // still restarts.
    std::unique_lock lock(context_.locks().mutex4Param, std::chrono::milliseconds(3000));
    if (lock.owns_lock()) {
      context_.engine.setFanPwm(context_.table[slot_].engineNumber, bytes.first, bytes.second);
    }
    // Releases the lock before restarting the update timer.
    lock = {};
    update_.start();
  }
  sliderArmed_ = true;
}

// Example: unit "V" with text "25" lies outside -20 to 20 and gives a warning and nothing; "-5"
// for "C" passes. A unit not listed in kRanges returns the number unchecked.
std::optional<double> SensorPanel::thresholdIn(const QLineEdit* box, const SensorSlot& sensor) {
  const std::optional<double> number = numberIn(box->text());
  if (!number) {
    showMessage(this, QStringLiteral("The threshold \"") + box->text() + QStringLiteral("\" is not a number."),
                QMessageBox::Warning);
    return std::nullopt;
  }
  for (const UnitRange& range : kRanges) {
    if (sensor.unit != QLatin1String(range.unit)) continue;
    if (*number < range.low || *number > range.high) {
      showMessage(this,
                  QStringLiteral("The threshold %1 lies outside %2 to %3 %4.")
                      .arg(box->text(), valueText(range.low), valueText(range.high), sensor.unit),
                  QMessageBox::Warning);
      return std::nullopt;
    }
  }
  return number;
}

void SensorPanel::confirm() {
  // The busy pointer lasts for every engine call the chosen branch makes.
  const BusyPointer busy;
  SensorSlot& sensor = context_.table[slot_];
  if (fanPageShown()) {
    confirmFan(sensor);
  } else {
    confirmTemperatureOrVoltage(sensor);
  }
}

void SensorPanel::confirmTemperatureOrVoltage(SensorSlot& sensor) {
  QLineEdit* lowerBox = temperature_.lower;
  // An empty box is refilled with the engine's start-up value and nothing is sent.
  if (lowerBox->text().isEmpty()) {
    showMessage(this, QStringLiteral("Cann't be empty !"));
    lowerBox->setText(valueText(sensor.engineLower));
    return;
  }
  if (upper_->text().isEmpty()) {
    showMessage(this, QStringLiteral("Cann't be empty !"));
    upper_->setText(valueText(sensor.engineUpper));
    return;
  }
  // The upper box is checked first, so its message comes first when both boxes are bad.
  const std::optional<double> upper = thresholdIn(upper_, sensor);
  if (!upper) return;
  const std::optional<double> lower = thresholdIn(lowerBox, sensor);
  if (!lower) return;
  if (context_.engine.setSensorLimit(sensor.engineNumber, *upper, *lower) != 1) {
    showMessage(this, QStringLiteral("Setted thresholds failed"));
    return;
  }
  context_.engine.commitSdr();
  {
    const std::lock_guard lock(context_.locks().mutex4Alarm);
    sensor.workingLower = *lower;
    sensor.workingUpper = *upper;
  }
  const AlertFlags flags = checkedFlags();
  // When the flags fail, the thresholds are already committed and copied, and the panel stays
  // open.
  if (context_.engine.setSensorFlags(sensor.engineNumber, flags) != 1) {
    showMessage(this, QStringLiteral(" Set alert flags failed"));
    return;
  }
  {
    const std::lock_guard lock(context_.locks().mutex4Alarm);
    sensor.workingFlags = flags;
  }
  hideSensorPanel();
}

void SensorPanel::confirmFan(SensorSlot& sensor) {
  QLineEdit* lowerBox = fan_.lower;
  if (lowerBox->text().isEmpty()) {
    showMessage(this, QStringLiteral("Can not be empty !"));
    lowerBox->setText(valueText(sensor.engineLower));
    return;
  }
  const std::optional<double> lower = thresholdIn(lowerBox, sensor);
  if (!lower) return;
  // A fan's upper threshold always goes back as the engine gave it at start-up.
  if (context_.engine.setSensorLimit(sensor.engineNumber, sensor.engineUpper, *lower) != 1) {
    showMessage(this, QStringLiteral(" Set thresholds failed"));
    return;
  }
  context_.engine.commitSdr();
  {
    const std::lock_guard lock(context_.locks().mutex4Alarm);
    sensor.workingLower = *lower;
  }
  const AlertFlags flags = checkedFlags();
  if (context_.engine.setSensorFlags(sensor.engineNumber, flags) != 1) {
    showMessage(this, QStringLiteral(" Set alert flags failed"));
    // Unlike the temperature path, the panel closes even when sending the flags fails.
    hideSensorPanel();
    return;
  }
  {
    const std::lock_guard lock(context_.locks().mutex4Alarm);
    sensor.workingFlags = flags;
  }
  hideSensorPanel();
}

}  // namespace osm::console
