// The console's own tray menu: a drawn pop-up list with an icon column, a
// highlighted item under the pointer and a soft shadow, opened by a right
// click on the tray icon or on the mini window. It closes as soon as neither
// it nor its shadow is the active window, or when an item is clicked.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>

namespace osm::console {

struct TrayMenuItem {
  int icon = 0;  // 1 to 7; 0 for a separator
  QString text;
  bool separator = false;
  std::function<void()> action;
};

// The drop shadow under the menu.
class TrayMenuShadow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kOffset = 5;
  static constexpr double kOpacity = 100.0 / 255.0;
  explicit TrayMenuShadow(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TrayMenu : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconColumn = 24;
  static constexpr int kTop = 3;
  static constexpr int kSeparatorHeight = 9;

  TrayMenu(QString menuName, QVector<TrayMenuItem> items);
  ~TrayMenu() override;

  // Places the menu at `pointer`, kept on the screen as the desktop allows, and shows it with its shadow.
  void popUp(QPoint pointer, QRect screen);
  // Where a menu of `size` opens for a pointer on `screen`.
  static QPoint placeFor(QPoint pointer, QSize size, QRect screen);

  const QVector<TrayMenuItem>& items() const { return items_; }
  int itemHeight(int index) const;
  QRect itemRect(int index) const;
  int itemAt(QPoint point) const;  // -1 outside every item
  int highlighted() const { return highlighted_; }
  void setHighlighted(int index);
  // A click on item `index`: the menu closes and the item's action runs.
  void activate(int index);
  TrayMenuShadow* shadow() const { return shadow_; }

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void paintIcon(class QPainter& painter, int icon, bool lit, QRect box) const;

  QString menuName_;
  QVector<TrayMenuItem> items_;
  QPointer<TrayMenuShadow> shadow_;
  QTimer highlightCheck_, activeCheck_;
  int highlighted_ = -1;
};

}  // namespace osm::console
