// Runs the hardware access library (its C exports) against the board simulator
// on one of the sample boards: the board's configuration and the built record
// file in a private directory, the simulator on the board's description, the
// device pointed at the simulator.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boardsim_process.h"

namespace osm::hw::testing {

class LibraryOnBoard : public ::testing::Test {
 protected:
  void TearDown() override;

  // Starts the simulator on boards/MODEL/board.sim and initialises the library;
  // skips the test when the board has no simulator description yet.
  void startBoard(const std::string& model);

  // Sensor numbers by name, from GetSensorNamebyNum.
  std::map<std::string, int> sensorNumbers() const;
  int sensor(const std::string& name) const;
  // The simulator's physical values by sensor name ("sensors").
  std::map<std::string, double> physicalValues() const;

  std::vector<std::string> requestLog() const;
  void clearRequestLog() const;
  // Log lines containing `text`.
  std::vector<std::string> requestsWith(const std::string& text) const;
  std::string ctl(const std::vector<std::string>& words) const;

  std::optional<boardsim::testing::BoardSimProcess> sim_;
  std::filesystem::path dir_;
  bool initialized_ = false;
};

}  // namespace osm::hw::testing
