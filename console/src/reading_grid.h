// The three-column grid of one reading tab (name, reading, unit). Rows are
// numbered as the grid numbers them: row 0 is the header, sensors from 1.
// The grid remembers its current row, which decides the colour the cyclic
// refresh gives its first row.
#pragma once

#include <QColor>
#include <QTableWidget>

namespace osm::console {

inline const QColor kSelectedRow(255, 223, 4);

enum class RowPainting {
  kRebuild,  // odd (128,128,255), even (96,128,255)
  kClick,    // odd (96,128,255), even (128,128,255)
  kCyclic,   // by the parity of the row current before: odd (112,128,255), even (128,128,255)
};

class ReadingGrid : public QTableWidget {
  Q_OBJECT

 public:
  explicit ReadingGrid(QWidget* parent = nullptr);

  // Format string, widths and rows = sensors + 1 (the header); current row 0.
  void reset(int sensorRows);
  // Writes data row `row` (from 1) and makes it the current row.
  void writeRow(int row, const QString& name, const QString& reading, const QString& unit, RowPainting painting,
                bool selected);
  void paintRow(int row, const QColor& colour);
  QColor rowColour(int row) const;
  QString cellText(int row, int column) const;
  int currentGridRow() const { return currentRow_; }
  void setCurrentGridRow(int row) { currentRow_ = row; }
  int rows() const { return rowCount() + 1; }
  // As tall as its rows need, up to `maxHeight`, and as wide as its columns
  // (with room for the scroll bar when the rows do not fit).
  void fitToRows(int maxHeight);

  static QColor colourFor(RowPainting painting, int row, int previousRow);

 private:
  int currentRow_ = 0;
};

}  // namespace osm::console
