// The picture menu at the main window's left edge: one picture with five
// click areas stacked top to bottom (1 about, 2 monitor, 3 settings,
// 4 Kivoscope, 5 exit). Entries 1 to 4 swap the picture for its clip, the
// same picture with that entry lit, so the menu shows the current screen.
// Everything here is painted.
#pragma once

#include <QWidget>

namespace osm::console {

class PictureMenu : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 118;
  static constexpr int kEntries = 5;

  explicit PictureMenu(QWidget* parent = nullptr);

  // Clip 0..3 (entries 1..4), or -1 for the plain picture.
  void showClip(int clip);
  int clip() const { return clip_; }
  QRect entryArea(int entry) const;  // 1..5

 signals:
  void entryClicked(int entry);
  void entryReleased(int entry);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int entryAt(QPoint point) const;
  void paintGlyph(class QPainter& painter, int entry, QRectF box) const;

  int clip_ = -1;
  int hovered_ = 0;
};

}  // namespace osm::console
