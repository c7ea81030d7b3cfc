/*
 * Builds a read-only three-column table and colours its data rows in alternating blues. reset sets
 * the headings, column widths and row count. writeRow fills one row and paints it with colourFor,
 * using and then updating currentRow_. The other accessors use the grid's numbering, so data row n
 * is table row n-1.
 */
#include "reading_grid.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

#include "twips.h"

namespace osm::console {
namespace {

const QColor kLavender(128, 128, 255);
const QColor kDeepBlue(96, 128, 255);
const QColor kMidBlue(112, 128, 255);

// Only ItemIsEnabled is set, so a cell can be neither selected nor edited; black text keeps it
// readable over every row colour.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(alignment | Qt::AlignVCenter);
  item->setFlags(Qt::ItemIsEnabled);
  item->setForeground(Qt::black);
  return item;
}

}  // namespace

ReadingGrid::ReadingGrid(QWidget* parent) : QTableWidget(parent) {
  setColumnCount(3);
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setDefaultSectionSize(22);
  setShowGrid(true);
  setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #404880; background: #dfe4f4; }"
                               "QHeaderView::section { background: #c8d0e8; color: #101830; font-weight: bold;"
                               " border: 1px solid #404880; padding: 2px; }"));
  // Starts with headings and no data rows.
  reset(0);
}

void ReadingGrid::reset(int sensorRows) {
  // "^Name|^Reading|^Unit|": three centred headings.
  setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Reading"), QStringLiteral("Unit")});
  setColumnWidth(0, px(1800));
  setColumnWidth(1, px(1200));
  setColumnWidth(2, px(700));
  // currentRow_ goes back to 0, so after a reset the first cyclic write takes the even colour,
  // kLavender.
  setRowCount(sensorRows);
  currentRow_ = 0;
}

// Height is the header plus 22 per row plus both frame edges. For example, a 24-pixel header, 10
// rows and a 1-pixel frame give 24+220+2=246. The scroll bar's width is added only when that
// exceeds maxHeight.
void ReadingGrid::fitToRows(int maxHeight) {
  const int frame = 2 * frameWidth();
  const int wanted = horizontalHeader()->height() + rowCount() * verticalHeader()->defaultSectionSize() + frame;
  const int columns = columnWidth(0) + columnWidth(1) + columnWidth(2) + frame;
  const bool scrolls = wanted > maxHeight;
  resize(columns + (scrolls ? verticalScrollBar()->sizeHint().width() : 0), std::min(wanted, maxHeight));
}

// kRebuild and kClick give opposite colours to the same row parity. kCyclic ignores `row` and uses
// the previous row's parity, so with previousRow 3 it gives kMidBlue.
QColor ReadingGrid::colourFor(RowPainting painting, int row, int previousRow) {
  switch (painting) {
    case RowPainting::kRebuild: return row % 2 == 1 ? kLavender : kDeepBlue;
    case RowPainting::kClick: return row % 2 == 1 ? kDeepBlue : kLavender;
    case RowPainting::kCyclic: return previousRow % 2 == 1 ? kMidBlue : kLavender;
  }
  // Reached only for a value outside the enum.
  return kLavender;
}

void ReadingGrid::writeRow(int row, const QString& name, const QString& reading, const QString& unit,
                           RowPainting painting, bool selected) {
  // Rows outside 1..rowCount() are ignored and leave currentRow_ unchanged.
  if (row < 1 || row > rowCount()) return;
  // The colour is chosen before currentRow_ moves, so kCyclic follows the row written just before.
  // After a reset, rows 1, 2, 3 get their colours from 0, 1 and 2: lavender, mid blue, lavender.
  const QColor colour = selected ? kSelectedRow : colourFor(painting, row, currentRow_);
  currentRow_ = row;
  setItem(row - 1, 0, cell(name, Qt::AlignLeft));
  setItem(row - 1, 1, cell(reading, Qt::AlignRight));
  setItem(row - 1, 2, cell(unit, Qt::AlignCenter));
  paintRow(row, colour);
}

void ReadingGrid::paintRow(int row, const QColor& colour) {
  for (int column = 0; column < 3; ++column) {
    // Cells without an item are skipped.
    if (QTableWidgetItem* item = this->item(row - 1, column)) item->setBackground(colour);
  }
}

QColor ReadingGrid::rowColour(int row) const {
  const QTableWidgetItem* item = this->item(row - 1, 0);
  // Gives an invalid QColor when the row has no first-column item.
  return item ? item->background().color() : QColor();
}

QString ReadingGrid::cellText(int row, int column) const {
  const QTableWidgetItem* item = this->item(row - 1, column);
  return item ? item->text() : QString();
}

}  // namespace osm::console
