// The main window's OEC switch, its sampling at the monitor tick and the
// thresholds it sets at the end of a run.
#include <QApplication>
#include <QDateTime>

#include <mutex>

#include "main_window.h"
#include "settings_pages.h"
#include "timed_message.h"

namespace osm::console {

void MainWindow::oecSwitchClicked() {
  if (oec_.running()) {
    stopOec();
    return;
  }
  const double target = OecRun::targetCycles(settings_.oecHours, settings_.oecMinutes, settings_.monitorPeriod);
  // A period of 0 with a nonzero duration gets its own message instead of "No Duration Setted!".
  if (settings_.monitorPeriod <= 0 && (settings_.oecHours != 0 || settings_.oecMinutes != 0)) {
    showTimedMessage(this, 5000, QStringLiteral("OEC samples at the monitor period, which is 0. Set a period first."),
                     QMessageBox::Warning);
    return;
  }
  // Written as !(target > 0), so zero, negative and NaN targets are all rejected.
  if (!(target > 0)) {
    showTimedMessage(this, 5000, QStringLiteral("No Duration Setted!"), QMessageBox::Warning);
    return;
  }
  // start records whether monitoring was on, so stopOec can put it back.
  if (!oec_.start(settings_.oecFileName, target, monitoring_)) {
    showMessage(this, QStringLiteral("The OEC file ") + settings_.oecFileName +
                          QStringLiteral(" cannot be written. OEC has not started."),
                QMessageBox::Warning);
    return;
  }
  showTimedMessage(this, 5000,
                   QStringLiteral("OEC is starting... It will run ") + QString::number(settings_.oecHours) +
                       QStringLiteral(" hour and ") + QString::number(settings_.oecMinutes) +
                       QStringLiteral(" minutes .The data will be written into ") + settings_.oecFileName +
                       (settings_.oecAutomaticThresholds != 0
                            ? QStringLiteral("After this, new threshold will be set automatically  without any message.")
                            : QStringLiteral("New threshold will not be set automatically with your OEC setting.")),
                   QMessageBox::Information);
  // OEC samples on the monitor tick, so monitoring is switched on, and the Monitor switch is
  // locked while the run lasts.
  if (!monitoring_) comEnableMonitorClick();
  strips_.setSwitch(HeaderSwitch::kOec, true);
  strips_.setSwitchEnabled(HeaderSwitch::kMonitor, false);
  settingsPages().setOecControlsEnabled(false, settings_.oecAutomaticThresholds != 0);
}

void MainWindow::stopOec() {
  showTimedMessage(this, 5000,
                   QStringLiteral("OEC has run ") + QString::number(oec_.readTimesNum()) +
                       QStringLiteral(" monitor cycle .") + QStringLiteral(" The data has been written into ") +
                       settings_.oecFileName,
                   QMessageBox::Information);
  strips_.setSwitch(HeaderSwitch::kOec, false);
  strips_.setSwitchEnabled(HeaderSwitch::kMonitor, true);
  oec_.stop();
  settingsPages().setOecControlsEnabled(true, settings_.oecAutomaticThresholds != 0);
  // Monitoring is switched off only if OEC switched it on.
  if (!oec_.monitoringWasOn() && monitoring_) comEnableMonitorClick();
}

void MainWindow::oecSample() {
  // The due check comes first: once the target is reached, the run stops and thresholds are set,
  // with no sample on that tick.
  if (oec_.due()) {
    stopOec();
    autoSetThreshold();
    return;
  }
  if (!oec_.sample(QDateTime::currentDateTime(), table_)) {
    showMessage(this, QStringLiteral("The OEC file ") + settings_.oecFileName +
                          QStringLiteral(" cannot be written any more. OEC has stopped."),
                QMessageBox::Warning);
    stopOec();
  }
}

void MainWindow::autoSetThreshold() {
  // Thresholds change only when the setting is exactly 1 and at least one cycle ran; slots with no
  // samples are skipped.
  if (settings_.oecAutomaticThresholds == 1 && oec_.readTimesNum() != 0) {
    for (int slot = 0; slot < table_.count; ++slot) {
      if (oec_.samples(slot) == 0) continue;
      SensorSlot& sensor = table_[slot];
      const OecLimits limits = oecLimits(oec_.average(slot), settings_.thresholdPercentage,
                                         sensor.unit == QLatin1String("RPM"), state_.automaticFan.load());
      {
        // Waits up to 3 s for mutex4Alarm; if it is not free by then, this slot's limits stay
        // unchanged.
        std::unique_lock lock(locks_->mutex4Alarm, std::chrono::milliseconds(3000));
        if (lock.owns_lock()) {
          sensor.workingUpper = limits.workingUpper;
          if (limits.workingLower) sensor.workingLower = *limits.workingLower;
          if (limits.sent) engine_.setSensorLimit(sensor.engineNumber, limits.sent->first, limits.sent->second);
        }
      }
      // Events are processed between slots so the window keeps responding during the loop.
      QApplication::processEvents();
    }
    engine_.commitSdr();
    showMessage(this, QStringLiteral("New threshold has been setted!"));
  }
  // The samples are dropped whether or not thresholds were set.
  oec_.forgetSamples();
}

}  // namespace osm::console
