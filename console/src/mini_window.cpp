/*
 * Builds the rolling strip and runs its two animations on timers. The constructor stacks a grip, a
 * black frame holding three label boxes and a bare cover over that frame. The grip and the cover
 * pass their mouse events to eventFilter, which drags, opens the tray menu, restores the main
 * window or toggles the size. scrollTick moves the boxes as a lead, middle and last chain kept in
 * order_, rotates the chain when the lead has left, and refills the new last box with the next
 * sensor slot's text. Positions and width are held in twips and turned into pixels by px only when
 * placed.
 */
#include "mini_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "twips.h"

namespace osm::console {
namespace {

const QColor kStrip(192, 192, 255);
const QString kFirstText = QStringLiteral("   Orlan System Monitor      ");
const QString kOtherText = QStringLiteral("   Orlan System Monitor     ");

// The grip: a column of ridges to take hold of.
class Grip : public QWidget {
 public:
  explicit Grip(QWidget* parent) : QWidget(parent) {
    setToolTip(QStringLiteral("Press and move"));
    setCursor(Qt::OpenHandCursor);
  }

 protected:
  // Pairs of a white and a dark line every 4 px, with 3 px margins; a height of 20 gives pairs at
  // y 4, 8, 12 and 16.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (int y = 4; y < height() - 3; y += 4) {
      painter.setPen(QColor(255, 255, 255));
      painter.drawLine(3, y, width() - 4, y);
      painter.setPen(QColor(77, 90, 160));
      painter.drawLine(3, y + 1, width() - 4, y + 1);
    }
  }
};

}  // namespace

MiniWindow::MiniWindow(const SensorTable& table, Hooks hooks)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      table_(table),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("frmTip"));
  setWindowTitle(QStringLiteral("Orlan System Monitor mini window"));
  resize(px(kWidth), px(kHeight));
  grip_ = new Grip(this);
  grip_->setGeometry(2, 2, px(kGripWidth), px(kHeight) - 4);
  grip_->installEventFilter(this);
  frame_ = new QWidget(this);
  frame_->setObjectName(QStringLiteral("FrameRoll"));
  frame_->setAutoFillBackground(true);
  QPalette black = frame_->palette();
  black.setColor(QPalette::Window, Qt::black);
  frame_->setPalette(black);
  QFont bold(QStringLiteral("Arial"));
  bold.setPointSizeF(9.75);
  bold.setBold(true);
  for (QLabel*& box : boxes_) {
    box = new QLabel(frame_);
    box->setFont(bold);
    box->setStyleSheet(QStringLiteral("color: rgb(192, 192, 255);"));
    box->resize(px(kBoxWidth), px(kHeight) - 8);
  }
  // Created after the frame, so it lies above the boxes and takes the mouse over them.
  cover_ = new QWidget(this);
  cover_->setObjectName(QStringLiteral("CoverRoll"));
  cover_->setToolTip(
      QStringLiteral("This is a mini rolling window to display sensor reading.This will be always on the top and "
                     "you can enable/disable it in the popmenu."));
  cover_->installEventFilter(this);
  // Needs frame_ and cover_ in place, since it lays them out.
  setWidthTwips(kWidth);
  scroll_.setInterval(kScrollMs);
  connect(&scroll_, &QTimer::timeout, this, &MiniWindow::scrollTick);
  resize_.setInterval(2);
  connect(&resize_, &QTimer::timeout, this, &MiniWindow::sizeTick);
  initFrmTip();
}

QString MiniWindow::slotText(const SensorSlot& sensor) {
  return QStringLiteral("  ") + sensor.name + QStringLiteral(":  ") + sensor.displayText + QStringLiteral("  (") +
         sensor.unit + QStringLiteral(")    ");
}

QString MiniWindow::boxText(int box) const { return boxes_.at(static_cast<std::size_t>(box))->text(); }

void MiniWindow::setWidthTwips(int twips) {
  width_ = twips;
  resize(px(twips), px(kHeight));
  const int frameLeft = px(kGripWidth) + 4;
  // The frame starts 4 px right of the grip; a window narrower than that gives it width 0.
  const QRect inside(frameLeft, 3, std::max(0, width() - frameLeft - 3), height() - 6);
  frame_->setGeometry(inside);
  cover_->setGeometry(inside);
  update();
}

void MiniWindow::initFrmTip() {
  nextSlot_ = 0;
  order_ = {0, 1, 2};
  pause_ = 0;
  boxes_[0]->setText(kFirstText);
  boxes_[1]->setText(kOtherText);
  boxes_[2]->setText(kOtherText);
  // Gaps of 10 twips: the boxes start at 10, 5865 and 11730, so only the first shows in the
  // 3225-twip strip.
  lefts_[0] = 10;
  lefts_[1] = kBoxWidth + 10;
  lefts_[2] = lefts_[1] + kBoxWidth + 10;
  placeBoxes();
}

void MiniWindow::startScrolling() { scroll_.start(); }
void MiniWindow::stopScrolling() { scroll_.stop(); }

void MiniWindow::placeBoxes() {
  for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->move(px(lefts_[i]), 2);
}

void MiniWindow::scrollTick() {
  int& lead = lefts_[static_cast<std::size_t>(order_[0])];
  // A text that reaches the left edge rests there for 1.5 s.
  if (lead > 20 && lead <= 120) {
    lead = 20;
    pause_ = 0;
  }
  // kPauseTicks is 150 ticks of 10 ms. The first text starts at 10, outside the snap range, so it
  // scrolls off without resting.
  if (lead == 20 && pause_ < kPauseTicks) {
    ++pause_;
    return;
  }
  lead -= kStep;
  int& middle = lefts_[static_cast<std::size_t>(order_[1])];
  int& last = lefts_[static_cast<std::size_t>(order_[2])];
  // The other two follow the lead exactly one box width apart, which closes the initial 10-twip
  // gaps.
  middle = lead + kBoxWidth;
  last = middle + kBoxWidth;
  // Example: a lead at -5790 puts the middle at 65, which is under 120, so the chain rotates; the
  // next tick snaps that new lead from 65 to 20, and it rests there.
  if (lead + kBoxWidth < 120) {
    order_ = {order_[1], order_[2], order_[0]};
    const auto newLast = static_cast<std::size_t>(order_[2]);
    // With an empty table, the recycled box keeps its text and nextSlot_ stays.
    if (table_.count > 0) {
      boxes_[newLast]->setText(slotText(table_[nextSlot_]));
      nextSlot_ = (nextSlot_ + 1) % table_.count;
    }
    if (hooks_.fanFrame) hooks_.fanFrame();
    // The old lead jumps to one box width right of the new middle.
    lefts_[newLast] = lefts_[static_cast<std::size_t>(order_[1])] + kBoxWidth;
  }
  placeBoxes();
}

// Acts only from a settled state, so double clicks during a resize are ignored. The frame is shown
// for either direction, since a finished shrink hides it.
void MiniWindow::toggleSize() {
  if (sizeState_ == kExpanded) {
    sizeState_ = kShrinking;
  } else if (sizeState_ == kCollapsed) {
    sizeState_ = kGrowing;
    if (hooks_.monitoringOn && hooks_.monitoringOn()) startScrolling();
  } else {
    return;
  }
  frame_->show();
  resize_.start();
}

// Steps 50 twips per 2 ms tick. Shrinking from 3205 ends at width 305, where the next step would
// reach 255 = kGripWidth + 60, so 255 is set; growing goes through 3105 and 3155 and then stops at
// 3205.
void MiniWindow::sizeTick() {
  if (sizeState_ == kShrinking) {
    const int smallest = kGripWidth + 60;
    if (width_ - 50 <= smallest) {
      setWidthTwips(smallest);
      sizeState_ = kCollapsed;
      resize_.stop();
      stopScrolling();
      frame_->hide();
      return;
    }
    setWidthTwips(width_ - 50);
  } else if (sizeState_ == kGrowing) {
    if (width_ + 50 > 3155) {
      setWidthTwips(3205);
      sizeState_ = kExpanded;
      resize_.stop();
      return;
    }
    setWidthTwips(width_ + 50);
  } else {
    resize_.stop();
  }
}

void MiniWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kStrip);
  painter.setPen(QColor(77, 90, 222));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.drawLine(0, 0, 0, height() - 1);
  painter.setPen(QColor(8, 90, 222));
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

// Only the grip and the cover are handled, and their mouse events are consumed. dragOffset_ keeps
// the pointer's place in the window, so the window follows it while the left button is held.
bool MiniWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != grip_ && watched != cover_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        dragging_ = true;
        dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
      } else if (mouse->button() == Qt::RightButton && hooks_.trayMenu) {
        hooks_.trayMenu();
      }
      return true;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (dragging_ && (mouse->buttons() & Qt::LeftButton)) {
        static_cast<QWidget*>(watched)->setCursor(Qt::SizeAllCursor);
        move(mouse->globalPosition().toPoint() - dragOffset_);
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      dragging_ = false;
      static_cast<QWidget*>(watched)->setCursor(watched == grip_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
      return true;
    case QEvent::MouseButtonDblClick:
      if (watched == grip_) toggleSize();
      else if (hooks_.restoreMain) hooks_.restoreMain();
      return true;
    default: return QWidget::eventFilter(watched, event);
  }
}

}  // namespace osm::console
