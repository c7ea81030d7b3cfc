/*
 * Draws a vertical menu of five entries entirely in paintEvent, with no child widgets. Entries are
 * numbered 1 to 5 and stacked in 84-px bands below a 96-px mark. entryAt maps a point to its band,
 * and the mouse handlers emit that number on press and release. Mouse tracking keeps hovered_
 * current, and showClip marks the entry of the open screen, counting from 0.
 */
#include "picture_menu.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace osm::console {
namespace {

constexpr int kTop = 96;
constexpr int kEntryHeight = 84;
// Indexed by entry number minus 1.
const char* const kCaptions[PictureMenu::kEntries] = {"About", "Monitor", "Settings", "Kivoscope", "Exit"};

}  // namespace

PictureMenu::PictureMenu(QWidget* parent) : QWidget(parent) {
  setFixedWidth(kWidth);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
}

void PictureMenu::showClip(int clip) {
  clip_ = clip;
  update();
}

// Entry 1 covers y 96 to 179, and entry 5 covers y 432 to 515.
QRect PictureMenu::entryArea(int entry) const { return {0, kTop + (entry - 1) * kEntryHeight, kWidth, kEntryHeight}; }

int PictureMenu::entryAt(QPoint point) const {
  for (int entry = 1; entry <= kEntries; ++entry) {
    if (entryArea(entry).contains(point)) return entry;
  }
  // 0 means no entry, as above the first band; press and release then emit nothing.
  return 0;
}

void PictureMenu::mousePressEvent(QMouseEvent* event) {
  if (const int entry = entryAt(event->position().toPoint())) emit entryClicked(entry);
}

void PictureMenu::mouseReleaseEvent(QMouseEvent* event) {
  if (const int entry = entryAt(event->position().toPoint())) emit entryReleased(entry);
}

void PictureMenu::mouseMoveEvent(QMouseEvent* event) {
  const int entry = entryAt(event->position().toPoint());
  // Repaints only when the pointer crosses into another entry.
  if (entry != hovered_) {
    hovered_ = entry;
    update();
  }
}

void PictureMenu::leaveEvent(QEvent*) {
  hovered_ = 0;
  update();
}

void PictureMenu::paintGlyph(QPainter& painter, int entry, QRectF box) const {
  const QPointF c = box.center();
  const double r = box.width() / 2;
  // Save and restore keep the brush set for the dot in case 1 from leaking into the caller's
  // painting; the pen comes from the caller.
  painter.save();
  painter.setBrush(Qt::NoBrush);
  switch (entry) {
    case 1: {  // a letter i in a ring
      painter.drawEllipse(c, r, r);
      painter.drawLine(QPointF(c.x(), c.y() - r * 0.1), QPointF(c.x(), c.y() + r * 0.55));
      painter.setBrush(painter.pen().color());
      painter.drawEllipse(QPointF(c.x(), c.y() - r * 0.45), 1.8, 1.8);
      break;
    }
    case 2: {  // a dial with a needle
      // Angles are in sixteenths of a degree, so 180 × 16 is the upper half circle.
      painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 0, 180 * 16);
      for (int i = 0; i <= 4; ++i) {
        // Five ticks at 0°, 45° and so on to 180°; y is subtracted because screen y grows
        // downward.
        const double a = M_PI * i / 4;
        painter.drawLine(QPointF(c.x() + std::cos(a) * r * 0.75, c.y() - std::sin(a) * r * 0.75),
                         QPointF(c.x() + std::cos(a) * r, c.y() - std::sin(a) * r));
      }
      painter.drawLine(c, QPointF(c.x() + r * 0.55, c.y() - r * 0.55));
      painter.drawLine(QPointF(c.x() - r, c.y() + r * 0.35), QPointF(c.x() + r, c.y() + r * 0.35));
      break;
    }
    case 3: {  // a cog
      QPainterPath cog;
      // 16 points alternating between the full radius and 0.72 of it give a cog of eight teeth.
      for (int i = 0; i < 16; ++i) {
        const double a = 2 * M_PI * i / 16;
        const double radius = (i % 2 == 0) ? r : r * 0.72;
        const QPointF p(c.x() + std::cos(a) * radius, c.y() + std::sin(a) * radius);
        if (i == 0) cog.moveTo(p); else cog.lineTo(p);
      }
      cog.closeSubpath();
      painter.drawPath(cog);
      painter.drawEllipse(c, r * 0.3, r * 0.3);
      break;
    }
    case 4: {  // a board with a chip and traces
      painter.drawRoundedRect(QRectF(c.x() - r, c.y() - r * 0.75, 2 * r, 1.5 * r), 2, 2);
      painter.drawRect(QRectF(c.x() - r * 0.35, c.y() - r * 0.35, r * 0.7, r * 0.7));
      for (int i = -1; i <= 1; ++i) {
        painter.drawLine(QPointF(c.x() + i * r * 0.2, c.y() - r * 0.35), QPointF(c.x() + i * r * 0.2, c.y() - r * 0.6));
        painter.drawLine(QPointF(c.x() + i * r * 0.2, c.y() + r * 0.35), QPointF(c.x() + i * r * 0.2, c.y() + r * 0.6));
      }
      painter.drawLine(QPointF(c.x() - r * 0.35, c.y()), QPointF(c.x() - r * 0.85, c.y()));
      break;
    }
    case 5: {  // power
      // Starting at 120° and running 300°, the arc ends at 60°, which leaves a gap at the top for
      // the stroke.
      painter.drawArc(QRectF(c.x() - r * 0.85, c.y() - r * 0.8, 1.7 * r, 1.7 * r), 120 * 16, 300 * 16);
      painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() - r * 0.1));
      break;
    }
    default: break;
  }
  painter.restore();
}

void PictureMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient panel(0, 0, 0, height());
  panel.setColorAt(0, QColor(18, 34, 74));
  panel.setColorAt(1, QColor(36, 66, 132));
  painter.fillRect(rect(), panel);

  // The product mark at the top: a ring with a rising trace.
  painter.setPen(QPen(QColor(120, 190, 255), 2.5));
  painter.drawEllipse(QPointF(kWidth / 2.0, 40), 24, 24);
  QPainterPath trace;
  trace.moveTo(kWidth / 2.0 - 18, 46);
  trace.lineTo(kWidth / 2.0 - 8, 46);
  trace.lineTo(kWidth / 2.0 - 2, 28);
  trace.lineTo(kWidth / 2.0 + 5, 54);
  trace.lineTo(kWidth / 2.0 + 10, 40);
  trace.lineTo(kWidth / 2.0 + 18, 40);
  painter.drawPath(trace);
  QFont markFont = font();
  markFont.setPointSize(8);
  markFont.setBold(true);
  painter.setFont(markFont);
  painter.setPen(QColor(200, 220, 255));
  painter.drawText(QRect(0, 68, kWidth, 18), Qt::AlignCenter, QStringLiteral("ORLAN OSM"));

  QFont captionFont = font();
  captionFont.setPointSize(9);
  captionFont.setBold(true);
  painter.setFont(captionFont);
  for (int entry = 1; entry <= kEntries; ++entry) {
    const QRect area = entryArea(entry).adjusted(8, 6, -8, -6);
    // clip_ counts from 0 and entries from 1, so clip 0 lights entry 1; lit takes precedence over
    // hovered in the plate colour.
    const bool lit = clip_ == entry - 1;
    QColor plate = lit ? QColor(250, 200, 40) : (hovered_ == entry ? QColor(70, 110, 190) : QColor(44, 76, 146));
    QLinearGradient shine(area.topLeft(), area.bottomLeft());
    shine.setColorAt(0, plate.lighter(125));
    shine.setColorAt(1, plate);
    painter.setPen(QPen(plate.darker(150), 1));
    painter.setBrush(shine);
    painter.drawRoundedRect(area, 8, 8);
    const QColor ink = lit ? QColor(40, 30, 0) : QColor(230, 238, 255);
    painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    // A 28-px square centred across the plate, 8 px below its top and above the caption.
    paintGlyph(painter, entry, QRectF(area.center().x() - 14, area.top() + 8, 28, 28));
    painter.drawText(QRect(area.left(), area.bottom() - 26, area.width(), 22), Qt::AlignCenter,
                     QString::fromLatin1(kCaptions[entry - 1]));
    if (lit) {  // a pointer towards the screen it opened
      QPainterPath arrow;
      arrow.moveTo(kWidth, area.center().y() - 9);
      arrow.lineTo(kWidth - 9, area.center().y());
      arrow.lineTo(kWidth, area.center().y() + 9);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(236, 240, 248));
      painter.drawPath(arrow);
    }
  }
}

}  // namespace osm::console
