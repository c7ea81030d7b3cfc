// Automatic fan control inside the engine, with in-process stand-ins for the
// libraries: the fans driven by level with the duty gate off and on, the
// divisor codes of fan 0x52, thresholds lowered and put back across on and
// off, fans kept out of evaluation, full drive at stop, the start-up thread,
// and a board with too few records for the feature.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine.h"
#include "fake_hardware.h"
#include "testing/wait_until.h"

namespace osm::engine {
namespace {

using namespace std::chrono_literals;
using testing::FakeHardware;
using ::osm::testing::waitUntil;

constexpr uint8_t kTempA = 0x10, kTempB = 0x11, kTempC = 0x12;
constexpr uint8_t kFan1 = 0x52, kFan2 = 0x31, kFan3 = 0x32;
constexpr uint8_t kLowerCritical = 40;

std::vector<uint8_t> fanRecord(uint8_t number, const std::string& name, uint8_t lowerCritical) {
  auto record = testing::fullRecord(number, name, 4, 18);
  record[kLowerCritical] = lowerCritical;
  return record;
}

class FanControlTest : public ::testing::Test {
 protected:
  FanControlTest() : dir_(std::filesystem::temp_directory_path() / ("osm-fans-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    testing::installFake(&fake_);
    // Reading order; the record list runs from the last one read, so the three
    // temperatures are positions 0-2 and the fans positions 9, 8 and 7.
    fake_.records = {testing::fullRecord(0x20, "-12V", 2, 4), testing::fullRecord(0x21, "VBAT", 2, 4),
                     fanRecord(kFan1, "CPU1 Fan", 100), fanRecord(kFan2, "CPU2 Fan", 90),
                     fanRecord(kFan3, "System Fan", 80), testing::fullRecord(0x22, "+12V", 2, 4),
                     testing::fullRecord(0x23, "+5V", 2, 4), testing::fullRecord(0x24, "+3.3V", 2, 4),
                     testing::fullRecord(0x25, "Vcore", 2, 4), testing::fullRecord(kTempC, "System Temp"),
                     testing::fullRecord(kTempB, "CPU2 Temp"), testing::fullRecord(kTempA, "CPU1 Temp")};
    for (const auto& record : fake_.records) fake_.readings[record[7]] = {60, 0xC0, 0, 0};
    setTemperatures(70, 60, 60);
    fake_.fanDuty = {{kFan1, 0xFF}, {kFan2, 0xFF}, {kFan3, 0xFF}};
  }
  ~FanControlTest() override {
    engine_.reset();
    testing::installFake(nullptr);
    std::filesystem::remove_all(dir_);
  }

  Engine& started(FanControlWaits waits = {}) {
    engine_ = std::make_unique<Engine>(EngineEnvironment{.dataDir = dir_.string(),
                                                         .loader = loader_,
                                                         .clock = clock_,
                                                         .log = log_,
                                                         .hostLookup = [] { return HostIdentity{"srv", std::nullopt}; },
                                                         .fanControlWaits = waits});
    engine_->startup();
    EXPECT_EQ(engine_->reloadNow(), 0);
    return *engine_;
  }
  void setTemperatures(uint8_t a, uint8_t b, uint8_t c) {
    std::lock_guard guard(fake_.mutex);
    fake_.readings[kTempA][0] = a;
    fake_.readings[kTempB][0] = b;
    fake_.readings[kTempC][0] = c;
  }
  std::vector<std::string> fanCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : fake_.callsSnapshot()) {
      if (call.starts_with("SetFanPWMByNum")) calls.push_back(call);
    }
    return calls;
  }
  void clearCalls() {
    std::lock_guard guard(fake_.mutex);
    fake_.calls.clear();
  }
  // The record of `number` as the engine holds it.
  std::vector<uint8_t> engineRecord(uint8_t number) {
    for (const auto& record : engine_->records()) {
      if (record[7] == number) return record;
    }
    return {};
  }
  std::vector<uint8_t> committed(uint8_t number) {
    std::lock_guard guard(fake_.mutex);
    for (const auto& record : fake_.committedRecords) {
      if (record[7] == number) return record;
    }
    return {};
  }

  std::filesystem::path dir_;
  FakeHardware fake_;
  testing::FakeLoader loader_;
  testing::FixedClock clock_;
  testing::CapturingLog log_;
  std::unique_ptr<Engine> engine_;
};

std::string pwm(uint8_t fan, int code, int duty) {
  return "SetFanPWMByNum(" + std::to_string(fan) + "," + std::to_string(code) + "," + std::to_string(duty) + ")";
}

TEST_F(FanControlTest, OnLowersTheFanThresholdsAndOffPutsThemBackAtFullDrive) {
  Engine& engine = started();
  EXPECT_EQ(engine.fanControl().setAutoPwm(true), 0);
  EXPECT_TRUE(engine.fanControl().active());
  EXPECT_TRUE(engine.settings().autoPwm);
  for (auto [fan, lowered] : {std::pair{kFan1, 50}, {kFan2, 50}, {kFan3, 15}}) {
    EXPECT_EQ(committed(fan)[kLowerCritical], lowered);
    EXPECT_EQ(engineRecord(fan)[kLowerCritical], lowered);
  }
  // Each temperature record names the fans it drives in bytes 44-46.
  const auto fanBytes = [&](uint8_t sensor) {
    const std::vector<uint8_t> record = committed(sensor);
    return std::vector<uint8_t>(record.begin() + 44, record.begin() + 47);
  };
  EXPECT_EQ(fanBytes(kTempA), (std::vector<uint8_t>{kFan1, kFan2, kFan3}));
  EXPECT_EQ(fanBytes(kTempB), (std::vector<uint8_t>{0, kFan2, kFan3}));
  EXPECT_EQ(fanBytes(kTempC), (std::vector<uint8_t>{kFan1, 0, kFan3}));
  // A record reload while active prepares again without losing what is to be put back.
  EXPECT_EQ(engine.reloadNow(), 0);
  engine.fanControl().recordsReloaded();

  clearCalls();
  EXPECT_EQ(engine.fanControl().setAutoPwm(false), 0);
  EXPECT_FALSE(engine.fanControl().active());
  EXPECT_FALSE(engine.settings().autoPwm);
  for (auto [fan, original] : {std::pair{kFan1, 100}, {kFan2, 90}, {kFan3, 80}}) {
    EXPECT_EQ(committed(fan)[kLowerCritical], original);
  }
  EXPECT_EQ(fanCalls(), (std::vector<std::string>{pwm(kFan3, 2, 255), pwm(kFan2, 2, 255), pwm(kFan1, 2, 255)}));
  std::ifstream settings(dir_ / "osmde.cfg");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(settings), {}).find("autopwm=1"), std::string::npos);
}

// Duties and divisor codes as the temperatures move, with the fan duty gate off and on.
TEST_F(FanControlTest, FansFollowTheLevelsOfTheirSensors) {
  struct Step {
    uint8_t a, b, c;
    std::vector<std::string> calls;
  };
  struct Case {
    const char* what;
    bool gateOn;
    std::vector<Step> steps;
  };
  // Gate off: full 0xFF, medium 0x48, low 0x2B; gate on: 0xFF, 5, 3. Fan 0x52's
  // divisor codes are one above the others' (2 and 3 instead of 1 and 2).
  const Case cases[] = {
      {"gate off",
       false,
       {
           // Engaging offers each sensor its stored temperature (0) less one: every
           // sensor falls to low; the first poll's readings then rise within low.
           {70, 60, 60, {pwm(kFan1, 3, 0x2B), pwm(kFan2, 2, 0x2B), pwm(kFan3, 2, 0x2B)}},
           {70, 60, 60, {}},  // unchanged: the fans are at their duty already
           {79, 60, 60, {pwm(kFan1, 2, 0x48), pwm(kFan2, 1, 0x48), pwm(kFan3, 1, 0x48)}},  // A medium
           {85, 60, 60, {pwm(kFan1, 2, 0xFF), pwm(kFan2, 1, 0xFF), pwm(kFan3, 1, 0xFF)}},  // A full
           {84, 70, 60, {}},  // B full too; A falling but above its fall-to-medium
           {70, 70, 60, {pwm(kFan1, 3, 0x2B)}},  // A low, B still full: only fan 1 (A and C) goes low
           {70, 58, 60, {pwm(kFan2, 2, 0x2B), pwm(kFan3, 2, 0x2B)}},  // B low: fans 2 and 3 follow
       }},
      {"gate on",
       true,
       {
           {70, 60, 60, {pwm(kFan1, 3, 3), pwm(kFan2, 2, 3), pwm(kFan3, 2, 3)}},
           {79, 60, 60, {pwm(kFan1, 2, 5), pwm(kFan2, 1, 5), pwm(kFan3, 1, 5)}},
           {79, 60, 69, {pwm(kFan1, 2, 0xFF), pwm(kFan3, 1, 0xFF)}},  // C full: fans 1 and 3
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.customCmdValues = {{2, c.gateOn ? 1 : 0}};
    fake_.fanDuty = {{kFan1, 0xFF}, {kFan2, 0xFF}, {kFan3, 0xFF}};
    std::filesystem::remove(dir_ / "osmde.cfg");  // the case before left the setting on
    Engine& engine = started();
    ASSERT_EQ(engine.gates().fanDutyGate, c.gateOn);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = c.steps[i];
      setTemperatures(step.a, step.b, step.c);
      clearCalls();
      if (i == 0) engine.fanControl().setAutoPwm(true);
      EXPECT_EQ(engine.pollNow(), 0);
      EXPECT_EQ(fanCalls(), step.calls);
    }
  }
}

TEST_F(FanControlTest, WithTheSkipListedGateClosedSensorBMovesNoFan) {
  fake_.customCmdValues = {{1, 0}};
  Engine& engine = started();
  engine.fanControl().setAutoPwm(true);
  EXPECT_EQ(engine.pollNow(), 0);
  clearCalls();
  setTemperatures(70, 90, 60);  // B far past rise-to-full
  EXPECT_EQ(engine.pollNow(), 0);
  EXPECT_EQ(fanCalls(), std::vector<std::string>{});
}

TEST_F(FanControlTest, FansHeldLowRaiseNoAlertButAFanAtFullDutyDoes) {
  fake_.flags = {{kFan1, {1, 0, 0, 0}}, {kFan2, {1, 0, 0, 0}}, {kFan3, {1, 0, 0, 0}}};
  Engine& engine = started();
  for (uint8_t fan : {kFan1, kFan2, kFan3}) fake_.readings[fan] = {20, 0xC0, 0x02, 0};  // below lower critical
  engine.fanControl().setAutoPwm(true);
  EXPECT_EQ(engine.pollNow(), 0);
  EXPECT_EQ(engine.pollNow(), 0);
  EXPECT_EQ(fake_.count("KivoBeep(4)"), 0);
  // Off: the fans are evaluated again and alert.
  engine.fanControl().setAutoPwm(false);
  EXPECT_EQ(engine.pollNow(), 0);
  EXPECT_EQ(fake_.count("KivoBeep(4)"), 3);
}

TEST_F(FanControlTest, StopRestoresFullDriveWhenTheSettingIsOn) {
  Engine& engine = started();
  engine.fanControl().setAutoPwm(true);
  EXPECT_EQ(engine.pollNow(), 0);
  clearCalls();
  engine.shutdown();
  EXPECT_EQ(fanCalls(), (std::vector<std::string>{pwm(kFan3, 2, 255), pwm(kFan2, 2, 255), pwm(kFan1, 2, 255)}));
}

// With no waits the start-up thread may decide before or after the records are
// read; the monitor prepares the thresholds again after every reload, so the
// test does what the monitor does once the thread has decided.
TEST_F(FanControlTest, TheStartupThreadEngagesWhenTheSettingIsOn) {
  std::ofstream(dir_ / "osmde.cfg") << "autopwm=1\n";
  Engine& engine = started({.fullDrive = 0ms, .engage = 0ms});
  EXPECT_TRUE(waitUntil([&] { return log_.contains("automatic fan control engaged"); }));
  EXPECT_TRUE(engine.fanControl().active());
  engine.fanControl().recordsReloaded();
  EXPECT_EQ(engineRecord(kFan3)[kLowerCritical], 15);
  EXPECT_EQ(committed(kFan3)[kLowerCritical], 15);
}

TEST_F(FanControlTest, TheStartupThreadLeavesControlOffWhenTheSettingIsOff) {
  Engine& engine = started({.fullDrive = 0ms, .engage = 0ms});
  EXPECT_TRUE(waitUntil([&] { return log_.contains("automatic fan control is off"); }));
  EXPECT_FALSE(engine.fanControl().active());
  engine.fanControl().recordsReloaded();
  EXPECT_EQ(fake_.count("finalizeSdrEdit"), 0);
}

TEST_F(FanControlTest, FewerThanTenRecordsChangeNoThresholdAndDriveNoFanAtFull) {
  fake_.records.erase(fake_.records.begin(), fake_.records.begin() + 3);  // 9 left
  Engine& engine = started();
  engine.fanControl().setAutoPwm(true);
  EXPECT_EQ(engine.pollNow(), 0);
  engine.fanControl().setAutoPwm(false);
  EXPECT_EQ(fake_.count("finalizeSdrEdit"), 0);
  EXPECT_EQ(fake_.count(pwm(kFan2, 2, 255)), 0);
}

}  // namespace
}  // namespace osm::engine
