// The turning fan of the detail panel's fan page: six frames, drawn.
#pragma once

#include <QWidget>

namespace osm::console {

class FanPicture : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFrames = 6;
  explicit FanPicture(QWidget* parent = nullptr);
  void showFrame(int frame);
  int frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int frame_ = 0;
};

}  // namespace osm::console
