/*
 * Shows the board picture at kPictureOrigin, with one Hotspot child per sensor slot above it.
 * placeHotspots positions and shows the hotspots from a SensorTable, each hotspot's click is
 * forwarded as hotspotClicked, and mouse moves that reach the picture label itself become
 * bareBackgroundHovered.
 */
#include "board_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "header_strip.h"

namespace osm::console {

Hotspot::Hotspot(int slot, QWidget* parent) : QWidget(parent), slot_(slot) {
  setObjectName(QStringLiteral("ImageHotspot%1").arg(slot));
  setToolTip(QStringLiteral("Click "));
  setCursor(Qt::WhatsThisCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  hide();
}

void Hotspot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(hovered_ ? QColor(255, 214, 64) : QColor(255, 255, 255, 150), 1));
  // Shrinking the rectangle by one pixel keeps the right and bottom edges of the one-pixel pen
  // inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Hotspot::mouseReleaseEvent(QMouseEvent* event) {
  // Fires only when the left button is released inside the hotspot, so a press dragged out is
  // dropped; the pointer is sent in screen coordinates.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked(slot_, event->globalPosition().toPoint());
}

void Hotspot::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void Hotspot::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

BoardViewScreen::BoardViewScreen(QWidget* parent) : StripScreen(parent) {
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("PictureBoard"));
  picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture_->setGeometry(kPictureOrigin.x(), kPictureOrigin.y(), 600, 512);
  // Mouse tracking gives the label moves with no button held; moves over a hotspot go to the
  // hotspot instead, so only the bare picture raises the signal.
  picture_->setMouseTracking(true);
  picture_->installEventFilter(this);
  setMouseTracking(true);
  for (int slot = 0; slot < kSensorSlots; ++slot) {
    auto* spot = new Hotspot(slot, this);
    connect(spot, &Hotspot::clicked, this, &BoardViewScreen::hotspotClicked);
    hotspots_[static_cast<std::size_t>(slot)] = spot;
  }
}

bool BoardViewScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_ && event->type() == QEvent::MouseMove) emit bareBackgroundHovered();
  return StripScreen::eventFilter(watched, event);
}

void BoardViewScreen::placeHotspots(const SensorTable& table) {
  for (int slot = 0; slot < kSensorSlots; ++slot) {
    Hotspot* spot = hotspot(slot);
    const QRect place = table[slot].hotspot;
    // A left edge of zero or less counts as no position; a spot at picture (100, 200) is shown at
    // screen (101, 247).
    if (slot < table.count && place.left() > 0) {
      spot->setGeometry(place.translated(kPictureOrigin));
      spot->raise();
      spot->show();
    } else {
      spot->hide();
    }
  }
}

QString boardPictureDirectory() {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/osm/boards"));
}

QString boardPictureFile(const QString& boardModelId) {
  // Extensions are tried in this order, so an SVG wins over a PNG or JPEG of the same board.
  for (const char* extension : {".svg", ".png", ".jpg"}) {
    const QString file = boardPictureDirectory() + u'/' + boardModelId + QString::fromLatin1(extension);
    if (QFileInfo::exists(file)) return file;
  }
  return {};
}

void BoardViewScreen::loadBoardPicture(const QString& boardModelId) {
  const QString file = boardPictureFile(boardModelId);
  if (file.isEmpty()) {
    picture_->clear();
    return;
  }
  picture_->setPixmap(QPixmap(file));
}

}  // namespace osm::console
