/*
 * Draws a pop-up menu and a separate shadow window by hand. The constructor sizes the menu from
 * its items' text widths and row heights. popUp places both windows and starts two polling timers:
 * one clears the highlight once the pointer leaves, the other closes the menu when another window
 * becomes active. Mouse moves highlight the row under the pointer, and a left release passes that
 * row to activate, which closes the menu before calling the action. Closing stops the timers,
 * hides the shadow and emits closed; WA_DeleteOnClose then deletes the menu, and its destructor
 * deletes the shadow.
 */
#include "tray_menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "timed_message.h"

namespace osm::console {
namespace {

const QColor kBackground(161, 190, 235), kBorder(102, 102, 102), kIconFill(216, 216, 209);
const QColor kHighlight(182, 189, 210), kHighlightBorder(10, 36, 106);

QFont menuFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSizeF(8.25);
  return font;
}

constexpr Qt::WindowFlags kPopupFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

}  // namespace

// The shadow ignores input and is not activated when shown, so it never takes clicks or activation
// from the menu; kOpacity dims the whole window further.
TrayMenuShadow::TrayMenuShadow(QWidget* parent) : QWidget(parent, kPopupFlags | Qt::WindowTransparentForInput) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowOpacity(kOpacity);
}

void TrayMenuShadow::paintEvent(QPaintEvent*) {
  // A grey that fades towards the edges.
  QPainter painter(this);
  // The fading border is up to 8 pixels wide, and narrower for a window under 16 pixels in either
  // direction.
  const int edge = std::min(8, std::min(width(), height()) / 2);
  for (int ring = 0; ring < edge; ++ring) {
    // Alpha grows inwards: with edge 8, ring 0 gets 40 and ring 7 gets 40 + 1260 / 8 = 197, and
    // the inside is filled at 220.
    painter.setPen(QColor(0, 0, 0, 40 + ring * 180 / edge));
    painter.drawRect(rect().adjusted(ring, ring, -ring - 1, -ring - 1));
  }
  painter.fillRect(rect().adjusted(edge, edge, -edge, -edge), QColor(0, 0, 0, 220));
}

TrayMenu::TrayMenu(QString menuName, QVector<TrayMenuItem> items)
    : QWidget(nullptr, kPopupFlags), menuName_(std::move(menuName)), items_(std::move(items)) {
  setObjectName(QStringLiteral("TrayMenu"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMouseTracking(true);
  setFont(menuFont());
  const QFontMetrics metrics(font());
  int widest = 0, height = kTop;
  for (int i = 0; i < items_.size(); ++i) {
    widest = std::max(widest, metrics.horizontalAdvance(items_[i].text));
    height += itemHeight(i);
  }
  // The width adds 43 pixels to the widest text, which covers the text's 32-pixel left offset and
  // a right margin; the height adds 4 to the summed rows, which already start kTop below the top.
  resize(widest + 43, height + 4);
  // The shadow is a top-level window with no parent, so the destructor has to delete it; the
  // QPointer lets that step be skipped if the shadow is already gone.
  shadow_ = new TrayMenuShadow;
  // Every 50 ms: no highlight while the pointer is elsewhere.
  connect(&highlightCheck_, &QTimer::timeout, this, [this] {
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) setHighlighted(-1);
  });
  // Every 100 ms: gone as soon as the user works elsewhere.
  connect(&activeCheck_, &QTimer::timeout, this, [this] {
    const QWidget* active = QApplication::activeWindow();
    // The shadow counts as part of the menu, so activating it does not close the menu.
    if (active != this && active != shadow_) close();
  });
}

TrayMenu::~TrayMenu() {
  if (shadow_) delete shadow_.data();
}

int TrayMenu::itemHeight(int index) const {
  if (items_[index].separator) return kSeparatorHeight;
  // Every non-separator row has the same height: the font's bounding height for "gW" plus 8
  // pixels.
  return QFontMetrics(font()).boundingRect(QStringLiteral("gW")).height() + 8;
}

QRect TrayMenu::itemRect(int index) const {
  int top = kTop;
  // A row's top is found by adding up the heights of all earlier rows, so each lookup costs time
  // in proportion to the index.
  for (int i = 0; i < index; ++i) top += itemHeight(i);
  // One pixel is kept free on each side for the border.
  return {1, top, width() - 2, itemHeight(index)};
}

int TrayMenu::itemAt(QPoint point) const {
  for (int i = 0; i < items_.size(); ++i) {
    if (itemRect(i).contains(point)) return i;
  }
  return -1;
}

QPoint TrayMenu::placeFor(QPoint pointer, QSize size, QRect screen) {
  QPoint at = pointer;
  // For a pointer at (1900, 1000), a 200 by 300 menu and a screen ending at 1919 and 1079, the
  // menu would cross both edges: x becomes 1700 and y drops by lround(0.83 * 300) = 249 to 751.
  // Only shifts to the left and upwards are made.
  if (at.x() + size.width() > screen.right()) at.rx() -= size.width();
  if (at.y() + size.height() > screen.bottom()) at.ry() -= static_cast<int>(std::lround(0.83 * size.height()));
  return at;
}

void TrayMenu::popUp(QPoint pointer, QRect screen) {
  const QPoint at = placeFor(pointer, size(), screen);
  move(at);
  // The shadow sits kOffset (5) pixels right of and below the menu at the same size, and is shown
  // first so the menu stacks above it.
  shadow_->setGeometry(QRect(at + QPoint(TrayMenuShadow::kOffset, TrayMenuShadow::kOffset), size()));
  shadow_->show();
  show();
  raise();
  activateWindow();
  // The timers start only here, so a menu that is built but never popped up does not close itself.
  highlightCheck_.start(50);
  activeCheck_.start(100);
}

void TrayMenu::setHighlighted(int index) {
  // Separators can never be highlighted, and asking for one clears the highlight; a repaint
  // happens only when the highlighted row really changes.
  if (index >= 0 && items_[index].separator) index = -1;
  if (index == highlighted_) return;
  highlighted_ = index;
  update();
}

void TrayMenu::activate(int index) {
  if (index < 0 || index >= items_.size()) return;
  // The item is copied before close(), which queues deletion of the menu, so the action runs from
  // the copy.
  const TrayMenuItem item = items_[index];
  close();
  // A click on a separator runs no action; instead it shows an information box with the menu name,
  // the row's 1-based number and its text.
  if (item.separator) {
    showMessage(nullptr, QStringLiteral("Menu Name: ") + menuName_ + u'\n' + QStringLiteral("Item Number: ") +
                             QString::number(index + 1) + u'\n' + QStringLiteral("Item Text: ") + item.text);
    return;
  }
  if (item.action) item.action();
}

void TrayMenu::mouseMoveEvent(QMouseEvent* event) { setHighlighted(itemAt(event->position().toPoint())); }

void TrayMenu::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside every row gives -1, which activate ignores.
  if (event->button() == Qt::LeftButton) activate(itemAt(event->position().toPoint()));
}

void TrayMenu::closeEvent(QCloseEvent* event) {
  highlightCheck_.stop();
  activeCheck_.stop();
  if (shadow_) shadow_->hide();
  emit closed();
  QWidget::closeEvent(event);
}

void TrayMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  painter.fillRect(QRect(1, 1, kIconColumn, height() - 2), kIconFill);
  painter.setPen(kBorder);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  for (int i = 0; i < items_.size(); ++i) {
    const QRect box = itemRect(i);
    const TrayMenuItem& item = items_[i];
    if (item.separator) {
      painter.setPen(kIconFill);
      // A separator is a line in the icon column's colour, from the column's edge to 2 pixels
      // short of the right side.
      painter.drawLine(kIconColumn, box.center().y(), box.right() - 2, box.center().y());
      continue;
    }
    const bool lit = i == highlighted_;
    if (lit) {
      painter.fillRect(box.adjusted(1, 0, -1, -1), kHighlight);
      painter.setPen(kHighlightBorder);
      painter.drawRect(box.adjusted(1, 0, -2, -1));
    }
    // Icons are 16 by 16, set 6 pixels in from the left and centred in the row; the text starts at
    // 32 pixels.
    paintIcon(painter, item.icon, lit, QRect(6, box.top() + (box.height() - 16) / 2, 16, 16));
    painter.setPen(Qt::black);
    painter.drawText(QRect(32, box.top(), box.width() - 34, box.height()), Qt::AlignVCenter | Qt::AlignLeft, item.text);
  }
}

void TrayMenu::paintIcon(QPainter& painter, int icon, bool lit, QRect box) const {
  // The menu's seven icons; a highlighted item shows its brighter twin (icon + 7).
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = lit ? QColor(20, 60, 170) : QColor(40, 60, 110);
  painter.setPen(QPen(ink, 1.4));
  painter.setBrush(Qt::NoBrush);
  const QRectF b = QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5);
  // Icon numbers 1 to 7 pick a drawing; 0 and any other number draw nothing, which leaves the icon
  // column blank.
  switch (icon) {
    case 1:  // about: an "i" in a circle
      painter.drawEllipse(b);
      painter.drawLine(QPointF(b.center().x(), b.top() + 6), QPointF(b.center().x(), b.bottom() - 3));
      painter.drawPoint(QPointF(b.center().x(), b.top() + 3.5));
      break;
    case 2:  // mini window: a strip
      painter.drawRect(b.adjusted(0, 4, 0, -4));
      painter.drawLine(QPointF(b.left() + 4, b.center().y()), QPointF(b.right() - 3, b.center().y()));
      break;
    case 3: {  // monitor: a pulse line
      QPainterPath pulse;
      pulse.moveTo(b.left(), b.center().y());
      pulse.lineTo(b.left() + 4, b.center().y());
      pulse.lineTo(b.left() + 6, b.top() + 2);
      pulse.lineTo(b.left() + 9, b.bottom() - 2);
      pulse.lineTo(b.left() + 11, b.center().y());
      pulse.lineTo(b.right(), b.center().y());
      painter.drawPath(pulse);
      break;
    }
    case 4:  // settings: a cog
      painter.drawEllipse(b.center(), 3, 3);
      for (int tooth = 0; tooth < 8; ++tooth) {
        // Eight teeth at 45-degree steps, each a short spoke from radius 4.5 to 6.5 around the
        // ring of radius 3.
        const double a = tooth * M_PI / 4;
        painter.drawLine(b.center() + QPointF(std::cos(a), std::sin(a)) * 4.5,
                         b.center() + QPointF(std::cos(a), std::sin(a)) * 6.5);
      }
      break;
    case 5:  // scope: a chip
      painter.drawRect(b.adjusted(3, 3, -3, -3));
      for (int pin = 0; pin < 3; ++pin) {
        const double x = b.left() + 4.5 + pin * 2.5;
        painter.drawLine(QPointF(x, b.top()), QPointF(x, b.top() + 3));
        painter.drawLine(QPointF(x, b.bottom() - 3), QPointF(x, b.bottom()));
      }
      break;
    case 6:  // change server: two arrows
      painter.drawLine(QPointF(b.left(), b.top() + 4), QPointF(b.right(), b.top() + 4));
      painter.drawLine(QPointF(b.right() - 3, b.top() + 1), QPointF(b.right(), b.top() + 4));
      painter.drawLine(QPointF(b.left(), b.bottom() - 4), QPointF(b.right(), b.bottom() - 4));
      painter.drawLine(QPointF(b.left() + 3, b.bottom() - 1), QPointF(b.left(), b.bottom() - 4));
      break;
    case 7:  // exit: the power sign
      // Qt measures arcs in sixteenths of a degree: starting at 120 degrees and sweeping 300
      // leaves a 60-degree gap centred on the top, where the vertical stroke comes in.
      painter.drawArc(b.adjusted(1, 1, -1, -1), 120 * 16, 300 * 16);
      painter.drawLine(QPointF(b.center().x(), b.top()), QPointF(b.center().x(), b.center().y()));
      break;
    default: break;
  }
  painter.restore();
}

}  // namespace osm::console
