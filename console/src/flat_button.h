// The console's push button: flat and painted by us, with a caption, a font,
// hover and press colours, an enabled state and one click event.
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace osm::console {

class FlatButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit FlatButton(const QString& caption, QWidget* parent = nullptr);

  void setColours(QColor normal, QColor hover, QColor pressed, QColor text);
  // Where the caption sits (the drop-down button shows its arrow at the right).
  void setCaptionAlignment(Qt::Alignment alignment) { alignment_ = alignment; update(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QColor normal_{58, 88, 150}, hover_{82, 120, 196}, pressed_{36, 58, 104}, text_{Qt::white};
  Qt::Alignment alignment_ = Qt::AlignCenter;
  bool hovered_ = false;
};

}  // namespace osm::console
