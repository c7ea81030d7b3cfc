// Where the daemon's settings come from: command line, then OSM_* variables,
// then the configuration file, then the defaults.
#include "engine_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace osm::engine {
namespace {

namespace fs = std::filesystem;

// Each test gets its own configuration file, named after the process ID so that parallel test
// processes never share one. OSM_DATA_DIR and OSM_SMB_DEVICE are cleared on the way in and on the
// way out, so a value left in the runner's environment cannot change a result.
class EngineOptionsTest : public ::testing::Test {
 protected:
  EngineOptionsTest() : config_(fs::temp_directory_path() / ("osm-options-" + std::to_string(::getpid()) + ".conf")) {
    ::unsetenv("OSM_DATA_DIR");
    ::unsetenv("OSM_SMB_DEVICE");
  }
  ~EngineOptionsTest() override {
    fs::remove(config_);
    ::unsetenv("OSM_DATA_DIR");
    ::unsetenv("OSM_SMB_DEVICE");
  }
  // Puts "--config <fixture file>" in front of the test's own arguments, so every resolution reads
  // this fixture's file. The error text is dropped, and callers dereference the result directly.
  std::optional<EngineOptions> resolve(std::vector<std::string> args) {
    args.insert(args.begin(), {"--config", config_.string()});
    std::string error;
    return resolveEngineOptions(args, error);
  }
  fs::path config_;
};

TEST_F(EngineOptionsTest, CommandLineThenEnvironmentThenFileThenDefault) {
  // The leading space, the spaces around '=' and the '#' line check that the parser trims
  // whitespace and skips comment lines.
  std::ofstream(config_) << "# platform settings\n data_dir = /srv/osm \nsmb_device=sim:/run/sim.sock\n";
  EXPECT_EQ(resolve({})->dataDir, "/srv/osm");
  EXPECT_EQ(resolve({})->smbDevice, "sim:/run/sim.sock");
  ::setenv("OSM_DATA_DIR", "/env/osm", 1);
  ::setenv("OSM_SMB_DEVICE", "linux", 1);
  // OSM_* variables now win over the file, which still holds other values.
  EXPECT_EQ(resolve({})->dataDir, "/env/osm");
  EXPECT_EQ(resolve({})->smbDevice, "linux");
  // The command line wins over both OSM_DATA_DIR and the file.
  EXPECT_EQ(resolve({"--data-dir", "/cli/osm"})->dataDir, "/cli/osm");
  EXPECT_EQ(resolve({"--data-dir", "/cli/osm"})->configPath, config_.string());

  // OSM_SMB_DEVICE stays set, but only dataDir is checked below, and with no file and no variable
  // it falls back to the default.
  fs::remove(config_);
  ::unsetenv("OSM_DATA_DIR");
  const auto defaults = resolve({});
  EXPECT_EQ(defaults->dataDir, kDefaultDataDir);
  // A configuration file named on the command line but missing is worth a warning.
  EXPECT_EQ(defaults->problems.size(), 1u);
}

// The metrics address comes from the file, then OSM_METRICS, then --metrics, and each one
// overrides the one before it.
TEST_F(EngineOptionsTest, MetricsAreOffUnlessAskedFor) {
  EXPECT_EQ(resolve({})->metricsListen, "");
  std::ofstream(config_) << "metrics_listen = 127.0.0.1:9353\n";
  EXPECT_EQ(resolve({})->metricsListen, "127.0.0.1:9353");
  ::setenv("OSM_METRICS", "[::1]:9353", 1);
  EXPECT_EQ(resolve({})->metricsListen, "[::1]:9353");
  // Port 0 is passed through unchanged.
  EXPECT_EQ(resolve({"--metrics", "127.0.0.1:0"})->metricsListen, "127.0.0.1:0");
  ::unsetenv("OSM_METRICS");
  // With the file readable and every line valid, there is nothing to warn about.
  EXPECT_TRUE(resolve({})->problems.empty());
}

TEST_F(EngineOptionsTest, BadArgumentsAndConfigurationLines) {
  std::string error;
  // A flag that is missing its value, or an unknown flag, makes the whole resolution fail rather
  // than just add a warning.
  EXPECT_FALSE(resolveEngineOptions({"--data-dir"}, error));
  EXPECT_FALSE(resolveEngineOptions({"--bogus"}, error));
  EXPECT_NE(error.find("--bogus"), std::string::npos);

  // A line without '=' and an unknown key each add one problem, in line order. The valid line
  // after them is still applied.
  std::istringstream in("no equals sign\nshoe_size = 44\ndata_dir=/x\n");
  const EngineConfigFile config = parseEngineConfig(in);
  EXPECT_EQ(config.dataDir, "/x");
  ASSERT_EQ(config.problems.size(), 2u);
  EXPECT_NE(config.problems[0].find("line 1"), std::string::npos);
  EXPECT_NE(config.problems[1].find("shoe_size"), std::string::npos);
}

}  // namespace
}  // namespace osm::engine

namespace osm::engine {
namespace {

// Bad values are warnings, not failures: resolution still succeeds, and both waits fall back to
// 10000 and 110000 together, never half-applied.
TEST(FanControlWaitsOption, TwoMillisecondCountsElseTheDefaultsWithAWarning) {
  const fs::path config = fs::temp_directory_path() / ("osm-fan-waits-" + std::to_string(::getpid()) + ".conf");
  const struct {
    const char* text;
    long fullDrive, engage;
    std::size_t problems;
  } cases[] = {
      {"fan_control_waits = 250, 1000\n", 250, 1000, 0},
      {"", 10000, 110000, 0},
      {"fan_control_waits = 250\n", 10000, 110000, 1},
      {"fan_control_waits = -1,5\n", 10000, 110000, 1},
      {"fan_control_waits = 1,5x\n", 10000, 110000, 1},
  };
  // Each case overwrites the same file, because the ofstream truncates it.
  for (const auto& c : cases) {
    std::ofstream(config) << c.text;
    std::string error;
    const auto options = resolveEngineOptions({"--config", config.string()}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->fanControlWaits.fullDrive.count(), c.fullDrive) << c.text;
    EXPECT_EQ(options->fanControlWaits.engage.count(), c.engage) << c.text;
    EXPECT_EQ(options->problems.size(), c.problems) << c.text;
  }
  ::setenv("OSM_FAN_CONTROL_WAITS", "0,0", 1);
  std::string error;
  // The file still holds the last case's invalid "1,5x", yet the variable wins, and a zero wait is
  // accepted.
  EXPECT_EQ(resolveEngineOptions({"--config", config.string()}, error)->fanControlWaits.engage.count(), 0);
  ::unsetenv("OSM_FAN_CONTROL_WAITS");
  fs::remove(config);
}

}  // namespace
}  // namespace osm::engine
