// The running machine as a board: the HWMON chip, `mkmbconf --host` and the
// engine on it, all over the real libsensors reading fixture hwmon trees in
// this test's own mount namespace (root only; skipped otherwise).
#include <sys/wait.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "engine_process.h"
#include "host_board.h"
#include "http_get.h"
#include "hwmon_chip.h"
#include "hwmon_fixture.h"
#include "kvsmdll.h"
#include "linux_watchdog.h"
#include "smb_device.h"
#include "testing/wait_until.h"
#include "testing/command_output.h"

namespace osm::mkmbconf {
namespace {

namespace fs = std::filesystem;
using hw::HwmonChannel;
using hw::HwmonKind;
using ::osm::testing::waitUntil;
using testing::HwmonFixture;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program with its output in `output`; its exit status.
int run(const std::string& command, std::string& output) {
  osm::testing::CommandOutcome outcome = osm::testing::runCommand(command + " 2>&1");
  output = std::move(outcome.output);
  return outcome.exitCode;
}

class HostBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!fixture_.enter(error)) GTEST_SKIP() << error;
    std::string pattern = (fs::temp_directory_path() / "osm-host-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  HwmonFixture fixture_;
  fs::path dir_;
};

TEST_F(HostBoardTest, ChipReadsEveryKindAtItsScale) {
  testing::addDesktopMachine(fixture_);
  hw::SmbDevice unused;
  hw::HwmonChip chip(unused);
  chip.setId("nct6775-isa-0290");
  ASSERT_EQ(chip.Initialize(), 1);
  struct Case {
    HwmonKind kind;
    uint8_t scale;
    uint8_t number;
    double kernel;  // the value libsensors gives
    double read;    // the value the reading byte stands for
  };
  const std::vector<Case> cases = {
      {HwmonKind::kTemperature, 1, 1, 36.5, 36.5},     // 0.5 °C steps
      {HwmonKind::kTemperature, 0, 1, 36.5, 37},       // 1 °C steps, a half rounded up
      {HwmonKind::kVoltage, 4, 0, 1.2, 1.2},           // 8 mV steps
      {HwmonKind::kVoltage, 6, 1, 3.312, 3.312},       // 16 mV steps
      {HwmonKind::kVoltage, 7, 1, 3.312, 3.32},        // 20 mV steps, rounded
      {HwmonKind::kFan, 1, 1, 20100, 20160},           // 120 rpm steps: 20,000 rpm fits
      {HwmonKind::kFan, 0, 1, 20100, 15240},           // 60 rpm steps end at 15,240 rpm
  };
  for (const Case& c : cases) {
    const HwmonChannel channel{c.kind, c.scale};
    const uint8_t channelByte = hw::encodeHwmonChannel(channel);
    double value = 0;
    ASSERT_EQ(chip.ReadValue(channelByte, c.number, 0, 0, 0, 0, value), 1);
    EXPECT_DOUBLE_EQ(value, c.kernel);
    uint8_t raw = 0;
    ASSERT_EQ(chip.ReadRaw(channelByte, c.number, raw), 1);
    EXPECT_NEAR(hw::hwmonRawToValue(channel, raw), c.read, 1e-9) << int(channelByte);
  }
  uint8_t raw = 0;
  EXPECT_EQ(chip.ReadRaw(hw::encodeHwmonChannel({HwmonKind::kFan, 0}), 9, raw), 0);  // no fan9
  EXPECT_EQ(chip.ReadRaw(0x0F, 1, raw), 0);  // no such kind
}

TEST_F(HostBoardTest, FanDutyTakesManualControlAndGivesItBackAtTheEnd) {
  testing::addDesktopMachine(fixture_);
  const fs::path pwm = "/sys/class/hwmon/hwmon1/pwm1";
  {
    hw::SmbDevice unused;
    hw::HwmonChip chip(unused);
    chip.setId("nct6775-isa-0290");
    ASSERT_EQ(chip.Initialize(), 1);
    uint8_t duty = 0;
    ASSERT_EQ(chip.ReadFanDuty(1, duty), 1);
    EXPECT_EQ(duty, 128);
    ASSERT_EQ(chip.ApplyFanPwm2(1, 0x28, 0, 200), 1);
    EXPECT_EQ(HwmonFixture::read(pwm), "200");
    EXPECT_EQ(HwmonFixture::read(fs::path(pwm.string() + "_enable")), "1");
    ASSERT_EQ(chip.ApplyFanPwm2(1, 0x28, 0, 255), 1);
    EXPECT_EQ(chip.ApplyFanPwm2(0, 0x28, 0, 255), 0);  // a fan without a PWM output
    EXPECT_EQ(chip.ApplyFanPwm2(2, 0x28, 0, 255), 0);  // no pwm2 file
  }
  // Gone with the chip (the engine's stop): the chip's own control again.
  EXPECT_EQ(HwmonFixture::read(fs::path(pwm.string() + "_enable")), "5");
  EXPECT_EQ(HwmonFixture::read(pwm), "255");
}

TEST_F(HostBoardTest, LibraryDrivesAFanAndReleasingItGivesTheFanBack) {
  testing::addDesktopMachine(fixture_);
  std::string output;
  ASSERT_EQ(run(std::string(OSM_MKMBCONF) + " --host " + dir_.string() + " --include '*/fan*'", output), 0) << output;
  ::setenv("OSM_SMB_DEVICE", "host", 1);
  const std::string config = (dir_ / "mbconfig.txt").string();
  ASSERT_EQ(InitDLL(config.c_str()), 1);
  unsigned int board = 0;
  EXPECT_EQ(GetBoardModel(&board), 1);
  EXPECT_EQ(board, 50u);
  // Sensor 1 is fan1 (pwm1), sensor 2 fan2 (no PWM output).
  ASSERT_EQ(SetFanPWMByNum(1, 0, 200), 1);
  unsigned char duty = 0;
  EXPECT_EQ(GetFanDutyByNum(1, &duty), 1);
  EXPECT_EQ(duty, 200);
  EXPECT_EQ(SetFanPWMByNum(2, 0, 200), 0);
  EXPECT_EQ(HwmonFixture::read("/sys/class/hwmon/hwmon1/pwm1_enable"), "1");
  ReleaseDLL();  // what the engine's stop does
  ::unsetenv("OSM_SMB_DEVICE");
  EXPECT_EQ(HwmonFixture::read("/sys/class/hwmon/hwmon1/pwm1_enable"), "5");
}

TEST_F(HostBoardTest, InputsAreNamedFromTheirLabelsAndPickedByRules) {
  testing::addDesktopMachine(fixture_);
  const auto session = hw::SensorsSession::acquire();
  ASSERT_TRUE(session);
  const std::vector<HostInput> inputs = discoverHostInputs(*session);
  struct Case {
    HostRules rules;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      // /etc/sensors3.conf names the nct6775's in0 "Vcore"; the standing fan is left out.
      {{}, {"Package id 0", "Core 0", "Core 1", "temp1", "Vcore", "in1", "fan1"}},
      {{{"coretemp-*/*"}, {}}, {"Package id 0", "Core 0", "Core 1"}},
      {{{}, {"core ?", "*/in1"}}, {"Package id 0", "temp1", "Vcore", "fan1"}},
      {{{"nct6775-isa-0290/fan*"}, {}}, {"fan1", "fan2"}},  // named by a rule, a still fan is taken
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    const std::vector<HostInput> taken = selectHostInputs(inputs, c.rules, notes);
    EXPECT_EQ(hostSensorNames(taken), c.names);
  }
  std::vector<std::string> notes;
  selectHostInputs(inputs, {}, notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("nct6775-isa-0290/fan2"), std::string::npos);
}

TEST(HostSensorNames, ClashingLabelsTakeTheirChipAndStayWithinSixteen) {
  const auto input = [](std::string prefix, std::string label) {
    HostInput i;
    i.chipPrefix = std::move(prefix);
    i.chip = i.chipPrefix + "-isa-0000";
    i.label = std::move(label);
    return i;
  };
  EXPECT_EQ(hostSensorNames({input("nct6775", "temp1"), input("acpitz", "temp1"), input("nvme", "Composite")}),
            (std::vector<std::string>{"nct6775 temp1", "acpitz temp1", "Composite"}));
  EXPECT_EQ(hostSensorNames({input("coretemp", "Package id 0"), input("coretemp", "Package id 0")}),
            (std::vector<std::string>{"coretemp Package", "coretemp Packa~2"}));
  EXPECT_EQ(hostSensorNames({input("x", "a label far longer than sixteen")}),
            (std::vector<std::string>{"a label far long"}));
}

TEST_F(HostBoardTest, GeneratorWritesTheBoardFilesWithTheChipsOwnLimits) {
  testing::addDesktopMachine(fixture_);
  std::string output;
  ASSERT_EQ(run(std::string(OSM_MKMBCONF) + " --host " + dir_.string() + " --exclude '*/in1'", output), 0) << output;
  EXPECT_NE(output.find("board HOST (number 50): 6 sensors on 2 chips"), std::string::npos) << output;
  const std::string config = readFile(dir_ / "mbconfig.txt");
  for (const char* line : {"<MODEL>HOST\n", "<ID>coretemp-isa-0000\n<MODEL>HWMON\n</HWM>\n",
                           "<ID>nct6775-isa-0290\n<MODEL>HWMON\n</HWM>\n",
                           // Core 0: temp2 at 0.5 °C steps (channel 0x10), crit 100, no lower limit.
                           "<SENSOR>\nCore 0\ncoretemp-isa-0000\n16\n&H02\nC\n100.000\n0.000\n5\n64\n15\n1\n0\n1\n0\n0\n0\n0\n0\n0\n",
                           // fan1 at 2 revolutions a second a step, its PWM output, lower limit 600 rpm
                           // (an RPM limit line holds the raw limit times 60).
                           "<SENSOR>\nfan1\nnct6775-isa-0290\n18\n&H01\nRPM\n&H01\n15300\n300\n2\n"}) {
    EXPECT_NE(config.find(line), std::string::npos) << line << "\nin:\n" << config;
  }
  EXPECT_TRUE(fs::exists(dir_ / "mbconf"));
}

class HostWatchdogTest : public HostBoardTest {
 protected:
  void SetUp() override {
    HostBoardTest::SetUp();
    if (IsSkipped()) return;
    // A stand-in for /dev/watchdog1: a file that shows every pat and the magic close.
    device_ = dir_ / "watchdog1";
    HwmonFixture::write(device_, "");
    fs::resize_file(device_, 0);
    fs::create_directories("/sys/class/watchdog/watchdog1");
    HwmonFixture::write("/sys/class/watchdog/watchdog1/nowayout", "0");
    ::setenv("OSM_WATCHDOG_DEVICE", device_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("OSM_WATCHDOG_DEVICE");
    HostBoardTest::TearDown();
  }
  std::string written() const { return readFile(device_); }

  fs::path device_;
};

TEST_F(HostWatchdogTest, ArmedOnlyBySetPattedBySetAndDisarmedByPut) {
  hw::LinuxWatchdog watchdog(hw::linuxWatchdogDevice());
  EXPECT_EQ(watchdog.Get(), 1);
  EXPECT_EQ(written(), "");  // looking does not open (and so arm) it
  EXPECT_EQ(watchdog.Set(5, 1), 1);
  EXPECT_EQ(watchdog.Set(5, 1), 1);
  EXPECT_EQ(written(), std::string("\0\0", 2));
  EXPECT_EQ(watchdog.Put(), 1);
  EXPECT_EQ(written(), std::string("\0\0V", 3));
  EXPECT_EQ(watchdog.Set(0, 1), 1);  // a zero count disarms: nothing is open
  EXPECT_EQ(written(), std::string("\0\0V", 3));
}

TEST_F(HostWatchdogTest, AWatchdogThatCannotBeDisarmedIsRefused) {
  HwmonFixture::write("/sys/class/watchdog/watchdog1/nowayout", "1");
  hw::LinuxWatchdog watchdog(hw::linuxWatchdogDevice());
  EXPECT_EQ(watchdog.Get(), 0);
  EXPECT_EQ(watchdog.Set(5, 1), 0);
  EXPECT_EQ(written(), "");
  fs::remove_all("/sys/class/watchdog/watchdog1");  // state unknown: refused as well
  EXPECT_EQ(watchdog.Get(), 0);
}

TEST_F(HostWatchdogTest, GeneratedBoardNamesItAndTheEngineProbesIt) {
  testing::addDesktopMachine(fixture_);
  std::string output;
  ASSERT_EQ(run(std::string(OSM_MKMBCONF) + " --host " + dir_.string(), output), 0) << output;
  EXPECT_NE(readFile(dir_ / "mbconfig.txt").find("\n<WD>LINUX\n"), std::string::npos);
  const fs::path engineBinary = OSM_ENGINE_BINARY;
  engine::testing::EngineProcess engine(
      engineBinary, dir_, dir_ / "engine.log",
      {"OSM_SMB_DEVICE=host", "OSM_WATCHDOG_DEVICE=" + device_.string(),
       "OSM_ACTIONS_RECORD=" + (dir_ / "actions.log").string(),
       "LD_LIBRARY_PATH=" + (engineBinary.parent_path().parent_path() / "lib").string()});
  ASSERT_TRUE(engine.waitForLog("started in engine mode 2, board model 50")) << engine.log();
  // The start-up probe: armed, patted once, disarmed.
  EXPECT_EQ(written(), std::string("\0V", 2));
  EXPECT_EQ(engine.log().find("watchdog is not available"), std::string::npos) << engine.log();
  EXPECT_EQ(engine.stop(), 0);
}

TEST_F(HostBoardTest, MachineWithoutSensorsIsSaidSoAndNothingWritten) {
  std::string output;
  EXPECT_EQ(run(std::string(OSM_MKMBCONF) + " --host " + dir_.string(), output), 3);
  EXPECT_NE(output.find("no temperature, voltage or fan"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(dir_ / "mbconfig.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "mbconf"));
}

TEST_F(HostBoardTest, EngineWatchesTheHostAndFollowsAChipThatGoesAndComesBack) {
  testing::addDesktopMachine(fixture_);
  std::string output;
  ASSERT_EQ(run(std::string(OSM_MKMBCONF) + " --host " + dir_.string(), output), 0) << output;
  const fs::path engineBinary = OSM_ENGINE_BINARY;
  engine::testing::EngineProcess engine(
      engineBinary, dir_, dir_ / "engine.log",
      {"OSM_SMB_DEVICE=host", "OSM_ACTIONS_RECORD=" + (dir_ / "actions.log").string(),
       "LD_LIBRARY_PATH=" + (engineBinary.parent_path().parent_path() / "lib").string()},
      {"--metrics", "127.0.0.1:0"});
  ASSERT_TRUE(engine.waitForLog("started in engine mode 2, board model 50")) << engine.log();
  // The record order of a generated board has no fan-control roles.
  EXPECT_NE(engine.log().find("board HOST: its fans keep their own control"), std::string::npos);
  uint16_t port = 0;
  ASSERT_TRUE(waitUntil([&] {
    const std::string log = engine.log();
    std::smatch match;
    if (!std::regex_search(log, match, std::regex(R"(metrics at http://127\.0\.0\.1:(\d+)/metrics)"))) return false;
    port = static_cast<uint16_t>(std::stoi(match[1].str()));
    return true;
  }));
  const auto scrape = [&] {
    const auto answer = engine::testing::httpGet(port, "/metrics");
    return answer ? answer->body : std::string();
  };
  const auto scrapeHas = [&](const std::string& pattern) {
    return waitUntil([&] { return std::regex_search(scrape(), std::regex(pattern)); });
  };
  ASSERT_TRUE(scrapeHas(R"(osm_temperature_celsius\{sensor="Core 0",number="\d+"\} 45\n)")) << scrape();
  const std::string text = scrape();
  for (const char* pattern : {R"(osm_temperature_celsius\{sensor="Core 1",number="\d+"\} 46\n)",  // 46.125 at 0.5 steps
                              R"(osm_temperature_upper_critical_celsius\{sensor="Core 0",number="\d+"\} 100\n)",
                              R"(osm_voltage_volts\{sensor="Vcore",number="\d+"\} 1.2\n)",
                              // in0_max 1.5 V at the 8 mV steps the 1.2 V reading chose: the nearest step.
                              R"(osm_voltage_upper_critical_volts\{sensor="Vcore",number="\d+"\} 1.504\n)",
                              R"(osm_fan_rpm\{sensor="fan1",number="\d+"\} 20160\n)", R"(osm_board_model 50\n)"}) {
    EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << pattern << "\n" << text;
  }

  // Past the chip's critical limit: the engine's status bits.
  HwmonFixture::write("/sys/class/hwmon/hwmon0/temp2_input", "101000");
  EXPECT_TRUE(scrapeHas(R"(osm_sensor_threshold_crossed\{sensor="Core 0",number="\d+",threshold="upper_critical"\} 1\n)"))
      << scrape();

  // The Super-I/O chip's driver goes away, then comes back.
  fixture_.removeChip("nct6775", 0x290);
  ASSERT_TRUE(engine.waitForLog("gives no reading")) << engine.log();
  EXPECT_TRUE(scrapeHas(R"(osm_sensor_reading_available\{sensor="Vcore",number="\d+"\} 0\n)")) << scrape();
  fixture_.addChip("nct6775", 0x290, {{"in0_input", "1100"}, {"in0_max", "1500"}});
  EXPECT_TRUE(engine.waitForLog("reads again")) << engine.log();
  EXPECT_TRUE(scrapeHas(R"(osm_voltage_volts\{sensor="Vcore",number="\d+"\} 1.104\n)")) << scrape();
  EXPECT_EQ(engine.stop(), 0);
}

}  // namespace
}  // namespace osm::mkmbconf
