/*
 * Paints the console's header band: a caption naming WatchDog, OEC and Monitor, a clickable on/off
 * label under each word, and a red or green lamp. HeaderStrip turns a mouse release on an enabled
 * label into switchClicked, carrying that label's index 0, 1 or 2 cast to HeaderSwitch.
 * HeaderStrips keeps several strips in step. Each of its setters applies to every registered
 * strip, and their clicks are forwarded as one signal, while its getters read only the first strip
 * and give an empty or false answer when none is registered.
 */
#include "header_strip.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace osm::console {
Lamp::Lamp(QWidget* parent) : QWidget(parent) { setFixedSize(24, 24); }

void Lamp::setOn(bool on) {
  on_ = on;
  update();
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Green when on, red when off.
  const QColor core = on_ ? QColor(40, 220, 70) : QColor(228, 40, 40);
  // The gradient's centre sits up and to the left of the 20 px disc's middle, so the lamp reads as
  // lit from the top left.
  QRadialGradient glow(QPointF(9, 9), 12);
  glow.setColorAt(0, core.lighter(170));
  glow.setColorAt(0.6, core);
  glow.setColorAt(1, core.darker(160));
  painter.setPen(QPen(QColor(40, 40, 48), 1.5));
  painter.setBrush(glow);
  painter.drawEllipse(QRectF(2, 2, 20, 20));
}

HeaderStrip::HeaderStrip(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  const QString text = QStringLiteral("   WatchDog         OEC          Monitor");
  auto* caption = new QLabel(text, this);
  caption->setObjectName(QStringLiteral("HeaderCaption"));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  // The caption is sized from the bold font's width, so the whole text fits on one line.
  caption->setGeometry(8, 3, QFontMetrics(bold).horizontalAdvance(text) + 4, 18);
  caption->setStyleSheet(QStringLiteral("color: #1c2a48;"));
  // Each switch sits centred under its word of the caption.
  const QFontMetrics metrics(bold);
  const QString words[3] = {QStringLiteral("WatchDog"), QStringLiteral("OEC"), QStringLiteral("Monitor")};
  int captionEnd = 0;
  for (int i = 0; i < 3; ++i) {
    const auto at = text.indexOf(words[i]);
    // A label's centre is the caption's 8 px offset, plus the width of the text before its word,
    // plus half the word's width; the 40 px label then starts 20 px left of that point.
    const int centre = 8 + metrics.horizontalAdvance(text.left(at)) + metrics.horizontalAdvance(words[i]) / 2;
    // After the loop this holds the right end of "Monitor", and the lamp sits 24 px beyond it.
    captionEnd = 8 + metrics.horizontalAdvance(text.left(at + words[i].size()));
    auto* label = new QLabel(QStringLiteral("off"), this);
    label->setGeometry(centre - 20, 22, 40, 18);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("QLabel { color: black; background: #f4f6fa; border: 1px solid #8090b0; }"
                                        "QLabel:disabled { color: #a0a4ac; }"));
    // A plain QLabel emits no click, so mouse releases on it are caught here.
    label->installEventFilter(this);
    switches_[i] = label;
  }
  switches_[0]->setObjectName(QStringLiteral("WatchDogSwitch"));
  switches_[1]->setObjectName(QStringLiteral("OecSwitch"));
  switches_[2]->setObjectName(QStringLiteral("MonitorSwitch"));
  lamp_ = new Lamp(this);
  lamp_->move(captionEnd + 24, 11);
}

bool HeaderStrip::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (int i = 0; i < 3; ++i) {
      // A disabled label emits nothing; the release is not consumed either way.
      if (watched == switches_[i] && switches_[i]->isEnabled()) emit switchClicked(static_cast<HeaderSwitch>(i));
    }
  }
  return QWidget::eventFilter(watched, event);
}

void HeaderStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient band(0, 0, 0, height());
  band.setColorAt(0, QColor(214, 224, 244));
  band.setColorAt(1, QColor(182, 198, 232));
  painter.fillRect(rect(), band);
  painter.setPen(QColor(120, 138, 180));
  painter.drawLine(0, height() - 1, width(), height() - 1);
}

void HeaderStrips::add(HeaderStrip* strip) {
  strips_.push_back(strip);
  connect(strip, &HeaderStrip::switchClicked, this, &HeaderStrips::switchClicked);
}

void HeaderStrips::setSwitch(HeaderSwitch which, bool on, const QColor& colour) {
  for (HeaderStrip* strip : strips_) {
    QLabel* label = strip->switchLabel(which);
    label->setText(on ? QStringLiteral("on") : QStringLiteral("off"));
    // The whole style sheet is replaced, so it repeats the constructor's background, border and
    // disabled grey and changes only the text colour.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: #f4f6fa; border: 1px solid #8090b0; }"
                                        "QLabel:disabled { color: #a0a4ac; }")
                             .arg(colour.name()));
  }
}

void HeaderStrips::setSwitchEnabled(HeaderSwitch which, bool enabled) {
  for (HeaderStrip* strip : strips_) strip->switchLabel(which)->setEnabled(enabled);
}

void HeaderStrips::setLamp(bool on) {
  for (HeaderStrip* strip : strips_) strip->lamp()->setOn(on);
}

QString HeaderStrips::switchText(HeaderSwitch which) const {
  // Reads only the first strip; this relies on every strip being set together through this class.
  return strips_.isEmpty() ? QString() : strips_.front()->switchLabel(which)->text();
}

bool HeaderStrips::switchEnabled(HeaderSwitch which) const {
  // isEnabledTo checks the label and its parents up to the strip, so a disabled strip or window
  // does not change the answer.
  return !strips_.isEmpty() && strips_.front()->switchLabel(which)->isEnabledTo(strips_.front());
}

bool HeaderStrips::lampOn() const { return !strips_.isEmpty() && strips_.front()->lamp()->isOn(); }

}  // namespace osm::console
