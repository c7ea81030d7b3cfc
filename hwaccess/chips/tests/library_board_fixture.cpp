/*
 * startBoard starts the simulator from a board's description and copies the board configuration
 * and the built mbconf into a temporary directory named per process and per test. It then points
 * the device at the simulator through an environment variable and initialises the library on that
 * configuration. TearDown releases the library only if initialisation succeeded, then stops the
 * simulator and deletes the directory. The query helpers read sensor numbers through the library's
 * exports, and physical values and the request log through the simulator's control text.
 */
#include "library_board_fixture.h"

#include <cstdlib>
#include <sstream>

#include "kvsmdll.h"

namespace osm::hw::testing {

namespace fs = std::filesystem;

namespace {

// Splits on newlines and drops empty lines, so a trailing newline adds no entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) result.push_back(line);
  }
  return result;
}

}  // namespace

void LibraryOnBoard::startBoard(const std::string& model) {
  const fs::path boardDir = fs::path(OSM_BOARDS_SOURCE_DIR) / model;
  if (!fs::exists(boardDir / "board.sim")) GTEST_SKIP() << model << " has no simulator description yet";
  sim_.emplace(boardsim::testing::BoardSimProcess::fromFile(boardDir / "board.sim"));

  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id and test name keep concurrent runs and different tests apart. A directory left
  // by an earlier run with the same name is removed first.
  dir_ = fs::temp_directory_path() / ("osm-chips-" + std::to_string(::getpid()) + "-" + info->name());
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  fs::copy_file(boardDir / "mbconfig.txt", dir_ / "mbconfig.txt");
  fs::copy_file(fs::path(OSM_BOARDS_BINARY_DIR) / "mbconf", dir_ / "mbconf");

  ::setenv("OSM_SMB_DEVICE", sim_->deviceSetting().c_str(), 1);
  // If this assertion fails it returns from startBoard with initialized_ still false, so TearDown
  // does not call ReleaseDLL.
  ASSERT_EQ(InitDLL((dir_ / "mbconfig.txt").c_str()), 1) << "simulator log: " << sim_->logPath();
  initialized_ = true;
}

void LibraryOnBoard::TearDown() {
  if (initialized_) ReleaseDLL();
  sim_.reset();
  if (!dir_.empty()) fs::remove_all(dir_);
}

std::map<std::string, int> LibraryOnBoard::sensorNumbers() const {
  std::map<std::string, int> numbers;
  const int count = GetSdrEntryCount();
  // Sensor numbers run from 1 to the SDR entry count. A number whose name lookup fails is left
  // out, and a repeated name keeps its first number because emplace does not overwrite.
  for (int number = 1; number <= count; ++number) {
    char name[256] = {};
    int length = 0;
    if (GetSensorNamebyNum(number, name, &length) == 1) numbers.emplace(name, number);
  }
  return numbers;
}

int LibraryOnBoard::sensor(const std::string& name) const {
  const auto numbers = sensorNumbers();
  const auto it = numbers.find(name);
  // 0 means no such sensor, since numbering starts at 1.
  return it == numbers.end() ? 0 : it->second;
}

std::map<std::string, double> LibraryOnBoard::physicalValues() const {
  std::map<std::string, double> values;
  for (const std::string& line : lines(ctl({"sensors"}))) {
    // Each line has the form name = value. rfind takes the last " = ", so a name that contains
    // that text still splits on the value. A value of none is skipped.
    const size_t eq = line.rfind(" = ");
    if (eq == std::string::npos) continue;
    const std::string value = line.substr(eq + 3);
    if (value != "none") values[line.substr(0, eq)] = std::stod(value);
  }
  return values;
}

std::vector<std::string> LibraryOnBoard::requestLog() const { return lines(ctl({"log"})); }

void LibraryOnBoard::clearRequestLog() const { ctl({"log", "clear"}); }

std::vector<std::string> LibraryOnBoard::requestsWith(const std::string& text) const {
  std::vector<std::string> found;
  for (const std::string& line : requestLog()) {
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

std::string LibraryOnBoard::ctl(const std::vector<std::string>& words) const { return sim_->ctlText(words); }

}  // namespace osm::hw::testing
