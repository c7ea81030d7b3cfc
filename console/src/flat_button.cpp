/*
 * A QAbstractButton that paints itself. The fill is the pressed colour while the button is held
 * down, otherwise the hover colour while the mouse is over it, otherwise the normal colour, and a
 * fixed grey pair replaces fill and text when the button is disabled. The hover state comes from
 * the enter and leave events.
 */
#include "flat_button.h"

#include <QPainter>

namespace osm::console {

FlatButton::FlatButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
  setText(caption);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void FlatButton::setColours(QColor normal, QColor hover, QColor pressed, QColor text) {
  normal_ = normal;
  hover_ = hover;
  pressed_ = pressed;
  text_ = text;
  update();
}

QSize FlatButton::sizeHint() const {
  const QFontMetrics metrics(font());
  // The caption is padded by 16 px across and 8 px down, so text 60 px wide with a 15 px line
  // gives 76 by 23.
  return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
}

void FlatButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void FlatButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor fill = isDown() ? pressed_ : (hovered_ ? hover_ : normal_);
  QColor ink = text_;
  if (!isEnabled()) {
    fill = QColor(150, 156, 168);
    ink = QColor(224, 226, 230);
  }
  painter.fillRect(rect(), fill);
  painter.setPen(fill.darker(140));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // Focus shows as a dotted frame inset 2 px, drawn in the text colour so it stays visible on any
  // fill.
  if (hasFocus()) {
    painter.setPen(QPen(ink, 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
  }
  painter.setPen(ink);
  painter.setFont(font());
  painter.drawText(rect().adjusted(6, 0, -6, 0), static_cast<int>(alignment_ | Qt::AlignVCenter), text());
}

}  // namespace osm::console
