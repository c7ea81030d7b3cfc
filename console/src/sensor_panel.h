// The sensor detail panel of the board view: a floating box over the main
// window with a page for temperatures and voltages and a page for fans. It
// shows the sensor's reading and its last hour as a plot, lets the user change
// its thresholds and four alert actions (and a fan's duty), and sends the
// changes to the engine. While it is up, its update timer refreshes the
// reading every 5 s and a fan's picture turns with the fan's speed.
#pragma once

#include <QFrame>
#include <QTimer>

#include <array>
#include <functional>

#include "console_locks.h"
#include "console_state.h"
#include "engine_client.h"
#include "reading_history.h"
#include "sensor_table.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace osm::console {

class FanPicture;
class FlatButton;
class HistoryPlot;

struct PanelContext {
  EngineClient& engine;
  SensorTable& table;
  ConsoleState& state;
  std::function<ConsoleLocks&()> locks;
  std::function<bool()> monitoringOn;
  // A window-thread read of one sensor into its display text; the result.
  std::function<int(int slot, double& value)> readOneSensor;
  const ReadingHistory& history;
};

// The two bytes SetFanPWMByNum takes for each duty slider position.
struct DutyBytes {
  std::uint8_t first, second;
};
inline constexpr std::array<DutyBytes, 6> kDutyPositions{{{2, 0}, {2, 15}, {1, 40}, {1, 98}, {2, 150}, {3, 220}}};

// Frame interval of the turning fan for a speed (30000 / rpm, at least 1 ms).
int fanFrameInterval(double rpm);

class SensorPanel : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 260, kHeight = 330;
  static constexpr int kUpdateMs = 5000;

  SensorPanel(PanelContext context, QWidget* parent);

  // Opens the panel for `slot` with its top-left corner at `pointer` (in the
  // parent's coordinates), kept inside the parent.
  void showSensorPanel(int slot, QPoint pointer);
  void hideSensorPanel();
  void confirm();
  void updateTick();
  void spinFAN2();

  bool animationRunning() const { return animation_.isActive(); }
  int slot() const { return slot_; }
  bool fanPageShown() const;
  bool sliderArmed() const { return sliderArmed_; }
  QTimer& updateTimer() { return update_; }
  QTimer& animationTimer() { return animation_; }
  int frame() const { return pic2Index_; }

  // Controls, for the tests and the screenshots.
  QLineEdit* upperBox() const { return upper_; }
  QLineEdit* lowerBox() const;
  QLabel* readingLabel() const;
  QLabel* titleLabel() const;
  QLabel* unitLabel() const { return unit_; }
  QCheckBox* flagBox(int which) const;  // 0 beep, 1 e-mail, 2 reboot, 3 power-down
  QSlider* dutySlider() const { return slider_; }
  FlatButton* confirmButton() const { return confirm_; }
  FlatButton* cancelButton() const { return cancel_; }
  HistoryPlot* plot() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Page {
    QWidget* widget = nullptr;
    QLabel* title = nullptr;
    QLabel* reading = nullptr;
    QLineEdit* lower = nullptr;
    std::array<QCheckBox*, 4> flags{};
    HistoryPlot* plot = nullptr;
  };
  void buildPage(Page& page, bool fan);
  const Page& page() const { return fanPageShown() ? fan_ : temperature_; }
  void dutySliderChanged(int position);
  void refreshPlot();
  AlertFlags checkedFlags() const;
  void showFlags(const AlertFlags& flags);
  void setFlagsAndConfirmEnabled(bool enabled);
  void confirmTemperatureOrVoltage(SensorSlot& sensor);
  void confirmFan(SensorSlot& sensor);
  // The number in a threshold box, or a message and nothing.
  std::optional<double> thresholdIn(const QLineEdit* box, const SensorSlot& sensor);

  PanelContext context_;
  Page temperature_, fan_;
  QLineEdit* upper_ = nullptr;
  QLabel* unit_ = nullptr;
  QSlider* slider_ = nullptr;
  FanPicture* fanPicture_ = nullptr;
  FlatButton* confirm_ = nullptr;
  FlatButton* cancel_ = nullptr;
  QTimer update_;
  QTimer animation_;
  int slot_ = 0;
  bool shownOnce_ = false;
  bool sliderArmed_ = false;
  int pic2Index_ = 0;
};

}  // namespace osm::console
