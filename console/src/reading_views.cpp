/*
 * Puts a tab bar and three stacked panels, each with a grid and a gauge, over one shared sensor
 * table; a sensor belongs to a tab by exact unit match. setupTypeGrids counts sensors per tab.
 * showTab rebuilds a grid with kRebuild colours, and freshTypeMsGrid rewrites it with kCyclic
 * colours. gridClicked changes the selection that decides the yellow row and the gauge's sensor.
 * selectedSlot_ and selectedTab_ are shared by all of these.
 */
#include "reading_views.h"

#include <QCoreApplication>
#include <QTabBar>

#include "flat_button.h"
#include "gauge.h"
#include "reading_grid.h"

namespace osm::console {
namespace {

constexpr int kTabStripX = 10;
constexpr int kTabStripY = 4;
constexpr int kPanelTop = 34;
constexpr int kPanelOffset = 3;  // the panel sits 3 units right of the tab strip's left edge
constexpr int kPanelWidth = 570;
constexpr int kPanelHeight = 420;
constexpr int kGridWidth = 249 + 18;  // three columns, frame and room for a scroll bar

}  // namespace

QString ReadingViews::unitOfTab(int tab) {
  // `tab` is not range-checked here; it must be 0..2.
  static const char* const kUnits[kTabs] = {"RPM", "V", "C"};
  return QString::fromLatin1(kUnits[tab]);
}

ReadingViews::ReadingViews(SensorTable& table, Hooks hooks, QWidget* parent)
    : QWidget(parent), table_(table), hooks_(std::move(hooks)) {
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("TabReadings"));
  tabs_->addTab(QStringLiteral("FAN"));
  tabs_->addTab(QStringLiteral("Voltage"));
  tabs_->addTab(QStringLiteral("Temperature"));
  tabs_->setExpanding(false);
  tabs_->move(kTabStripX, kTabStripY);
  tabs_->resize(tabs_->sizeHint());
  for (int tab = 0; tab < kTabs; ++tab) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FrameTab%1").arg(tab));
    // All panels share one rectangle, so only the one shown is seen.
    panel->setGeometry(kTabStripX + kPanelOffset, kPanelTop, kPanelWidth, kPanelHeight);
    auto* grid = new ReadingGrid(panel);
    grid->setObjectName(QStringLiteral("GridTab%1").arg(tab));
    grid->setGeometry(1, 1, kGridWidth, kPanelHeight - 2);
    auto* gauge = new Gauge(gaugeScale(tab), panel);
    gauge->setObjectName(QStringLiteral("GaugeTab%1").arg(tab));
    gauge->setGeometry(kGridWidth + 20, 1, 240, kPanelHeight - 2);
    // cellClicked gives a 0-based row; +1 turns it into the grid's numbering, where row 1 is the
    // first sensor.
    connect(grid, &QTableWidget::cellClicked, this, [this, tab](int row, int) { gridClicked(tab, row + 1); });
    panels_[static_cast<std::size_t>(tab)] = panel;
    grids_[static_cast<std::size_t>(tab)] = grid;
    gauges_[static_cast<std::size_t>(tab)] = gauge;
  }
  refresh_ = new FlatButton(QStringLiteral("Refresh"), this);
  refresh_->setObjectName(QStringLiteral("CmdRefresh"));
  refresh_->setGeometry(kTabStripX + kPanelOffset + kPanelWidth - 90, kPanelTop + kPanelHeight + 8, 90, 26);
  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int tab) {
    if (tab >= 0) showTab(tab);
  });
  // Refresh rebuilds whatever tab is current.
  connect(refresh_, &QAbstractButton::clicked, this, [this] { showTab(tabs_->currentIndex()); });
}

int ReadingViews::currentTab() const { return tabs_->currentIndex(); }

void ReadingViews::setupTypeGrids() {
  // Sensors whose unit is not RPM, V or C count on no tab and appear nowhere.
  counts_.fill(0);
  for (int slot = 0; slot < table_.count; ++slot) {
    for (int tab = 0; tab < kTabs; ++tab) {
      if (table_[slot].unit == unitOfTab(tab)) ++counts_[static_cast<std::size_t>(tab)];
    }
  }
  // The selection starts on the tab of its sensor, so that no gauge shows a
  // sensor of another unit.
  selectedTab_ = 0;
  // If the selected slot is out of range or matches no unit, selectedTab_ stays 0.
  for (int tab = 0; tab < kTabs; ++tab) {
    if (selectedSlot_ < table_.count && table_[selectedSlot_].unit == unitOfTab(tab)) selectedTab_ = tab;
  }
  for (int tab = 0; tab < kTabs; ++tab) {
    panel(tab)->setVisible(tab == 0);
    panel(tab)->setEnabled(tab == 0);
    // Grids are left empty here and filled when a tab is shown.
    grid(tab)->reset(0);
  }
  placePanel(0);
}

void ReadingViews::placePanel(int tab) {
  // Panels follow the tab bar's x, so moving the strip moves every panel shown after it.
  panel(tab)->move(tabs_->x() + kPanelOffset, kPanelTop);
}

template <typename RowWriter>
void ReadingViews::forEachSensorOfTab(int tab, RowWriter write) {
  // Rows count only matching sensors in slot order. RPM sensors in slots 2 and 5 become rows 1 and
  // 2.
  int row = 0;
  for (int slot = 0; slot < table_.count; ++slot) {
    if (table_[slot].unit != unitOfTab(tab)) continue;
    write(slot, ++row);
  }
}

void ReadingViews::readValuetoTypeGrid(int tab) {
  ReadingGrid* g = grid(tab);
  // Rows must exist before writeRow, which ignores rows beyond rowCount(); fitting uses the new
  // count.
  g->reset(sensorCount(tab));
  g->fitToRows(kPanelHeight - 2);
  forEachSensorOfTab(tab, [&](int slot, int row) {
    // A sensor is read on demand only when both hooks are set and monitoring is off; otherwise the
    // last display text is shown.
    if (hooks_.monitoringOn && !hooks_.monitoringOn() && hooks_.readOneSensor) hooks_.readOneSensor(slot);
    const SensorSlot& sensor = table_[slot];
    g->writeRow(row, sensor.name, sensor.displayText, sensor.unit, RowPainting::kRebuild, slot == selectedSlot_);
  });
}

void ReadingViews::freshTypeMsGrid(int tab) {
  ReadingGrid* g = grid(tab);
  // No reset here, so currentRow_ carries over and the first cyclic colour follows the last row
  // written before.
  if (g->rowCount() != sensorCount(tab)) g->setRowCount(sensorCount(tab));
  forEachSensorOfTab(tab, [&](int slot, int row) {
    // Lets painting and timers run between rows while holding back user input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const SensorSlot& sensor = table_[slot];
    g->writeRow(row, sensor.name, sensor.displayText, sensor.unit, RowPainting::kCyclic, slot == selectedSlot_);
  });
}

void ReadingViews::freshSlider(int tab) {
  Gauge* gauge = this->gauge(tab);
  // Only the selected sensor's tab drives its gauge; on other tabs the title is cleared and the
  // value left as it was.
  if (selectedTab_ != tab || selectedSlot_ >= table_.count) {
    gauge->setTitle({});
    return;
  }
  const SensorSlot& sensor = table_[selectedSlot_];
  gauge->setTitle(sensor.name);
  // The gauge value is the inverse of the position: position 0 gives maximum().
  const int value = gauge->maximum() - gaugePosition(tab, sensor.displayText);
  if (value != gauge->value()) gauge->setValue(value);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ReadingViews::showTab(int tab) {
  if (tab < 0 || tab >= kTabs) return;
  tabs_->setCurrentIndex(tab);
  for (int other = 0; other < kTabs; ++other) {
    if (other == tab) continue;
    panel(other)->hide();
    panel(other)->setEnabled(false);
  }
  panel(tab)->setEnabled(true);
  placePanel(tab);
  panel(tab)->show();
  panel(tab)->update();
  // The panel is shown before its rows are rebuilt, and the gauge follows the rebuilt texts.
  readValuetoTypeGrid(tab);
  freshSlider(tab);
}

void ReadingViews::gridClicked(int tab, int row) {
  ReadingGrid* g = grid(tab);
  // `row` is in grid numbering, so a click on the header cannot arrive here.
  if (row < 1 || row > g->rowCount()) return;
  g->setCurrentGridRow(row);
  const QString name = g->cellText(row, 0);
  g->paintRow(row, kSelectedRow);
  selectedTab_ = tab;
  // The sensor is found by name, and the first slot with that name wins. With no match
  // selectedSlot_ is kept although selectedTab_ changed.
  for (int slot = 0; slot < table_.count; ++slot) {
    if (table_[slot].name == name) {
      selectedSlot_ = slot;
      break;
    }
  }
  // rows() is rowCount()+1, so this covers data rows 1..rowCount(). It repaints every other row in
  // click colours, which previousRow 0 does not affect.
  for (int other = 1; other < g->rows(); ++other) {
    g->paintRow(other, other == row ? kSelectedRow : ReadingGrid::colourFor(RowPainting::kClick, other, 0));
  }
  freshSlider(tab);
}

}  // namespace osm::console
