// Screen 3, the board view: the picture of the server's board with a
// hotspot over each sensor's place. A click on a hotspot asks for the
// sensor's detail panel; the pointer over the bare picture sends it away.
#pragma once

#include <QWidget>

#include <array>

#include "screens.h"
#include "sensor_table.h"

class QLabel;

namespace osm::console {

// A transparent click area with a thin border over one sensor.
class Hotspot : public QWidget {
  Q_OBJECT
 public:
  Hotspot(int slot, QWidget* parent);
  int slot() const { return slot_; }

 signals:
  void clicked(int slot, QPoint globalPointer);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int slot_;
  bool hovered_ = false;
};

class BoardViewScreen : public StripScreen {
  Q_OBJECT

 public:
  // Where picture pixel (0, 0) lies on the screen.
  static constexpr QPoint kPictureOrigin{1, 47};

  explicit BoardViewScreen(QWidget* parent = nullptr);
  // The board picture named by the model id, from the installed data directory.
  void loadBoardPicture(const QString& boardModelId);
  // Every slot with a position gets its hotspot; the others stay hidden.
  void placeHotspots(const SensorTable& table);
  QLabel* picture() const { return picture_; }
  Hotspot* hotspot(int slot) const { return hotspots_.at(static_cast<std::size_t>(slot)); }

 signals:
  void hotspotClicked(int slot, QPoint globalPointer);
  void bareBackgroundHovered();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* picture_ = nullptr;
  std::array<Hotspot*, kSensorSlots> hotspots_{};
};

// Where the installed board pictures are: share/osm/boards beside bin/.
QString boardPictureDirectory();
// The picture file of a board (SVG, PNG or JPEG), or nothing.
QString boardPictureFile(const QString& boardModelId);

}  // namespace osm::console
