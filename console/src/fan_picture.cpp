/*
 * Paints a fan in a rounded square frame, with five blades turned by the frame index that
 * showFrame sets. Each frame adds 12 degrees, so frames 0 to 5 turn the blades through one
 * 72-degree pitch, and a step from frame 5 back to 0 continues the same motion.
 */
#include "fan_picture.h"

#include <QPainter>
#include <QPainterPath>

namespace osm::console {
namespace {

constexpr int kBlades = 5;

}  // namespace

FanPicture::FanPicture(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("PictureFan")); }

void FanPicture::showFrame(int frame) {
  frame_ = frame;
  update();
}

void FanPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The picture is sized by the shorter side less two pixels, so it stays square in any widget
  // shape; after the translate, every coordinate is relative to the centre.
  const double side = std::min(width(), height()) - 2;
  painter.translate(width() / 2.0, height() / 2.0);
  // The frame: a rounded square with its four screw holes.
  painter.setPen(QPen(QColor(40, 44, 52), 1));
  painter.setBrush(QColor(58, 62, 70));
  painter.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), side / 8, side / 8);
  painter.setBrush(QColor(25, 27, 31));
  painter.drawEllipse(QPointF(0, 0), side * 0.46, side * 0.46);
  for (const QPointF corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)}) {
    painter.setBrush(QColor(190, 194, 200));
    // Holes at 0.4 of the side from the centre sit inside the square's edge, which lies at 0.5.
    painter.drawEllipse(corner * side * 0.4, side * 0.04, side * 0.04);
  }
  // The blades, turned by one sixth of a blade pitch per frame.
  painter.rotate(frame_ * 360.0 / kBlades / kFrames);
  painter.setBrush(QColor(120, 150, 200));
  painter.setPen(QPen(QColor(70, 95, 140), 1));
  for (int blade = 0; blade < kBlades; ++blade) {
    QPainterPath path;
    path.moveTo(0, 0);
    path.cubicTo(side * 0.10, -side * 0.18, side * 0.34, -side * 0.20, side * 0.42, -side * 0.06);
    path.cubicTo(side * 0.30, side * 0.02, side * 0.14, side * 0.04, 0, 0);
    painter.drawPath(path);
    // Every blade uses the same path, and the rotation adds up, placing the blades 72 degrees
    // apart.
    painter.rotate(360.0 / kBlades);
  }
  painter.setBrush(QColor(200, 205, 212));
  painter.drawEllipse(QPointF(0, 0), side * 0.12, side * 0.12);
}

}  // namespace osm::console
