// Automatic fan control on the simulated BRD15 board with the engine running:
// switched on and off through the client library, temperatures moved with the
// simulator's control commands, fan duties and simulated fan speeds watched,
// the fans' lower critical thresholds lowered and put back, and no fan alert
// while control holds the fans down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine_harness.h"
#include "osmextension.h"
#include "testing/wait_until.h"

namespace osm::engine {
namespace {

using client::testing::EngineHarness;
using ::osm::testing::waitUntil;
using namespace std::chrono_literals;

// BRD15's sensor indexes (reading order) and the simulator's names for them.
struct Fan {
  int index;
  const char* name;
};
constexpr Fan kFans[] = {{3, "CPU1 Fan"}, {4, "CPU2 Fan"}, {5, "System Fan"}};
constexpr int kFullDuty = 0xFF;

class FanControlDaemonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Full drive and the start-up decision at once, so they are behind us.
    ::setenv("OSM_FAN_CONTROL_WAITS", "0,0", 1);
    harness_ = std::make_unique<EngineHarness>();
    // The board's fan-scale input (bit 1 of port 0x538) set: the engine's fan
    // duty gate stays off, so fans held by control are kept out of evaluation.
    // The gate's other side is covered in process (fan_control_test).
    harness_->simulator().ctlText({"poke", "port", "0x538", "0x02"});
    harness_->start();
    ::unsetenv("OSM_FAN_CONTROL_WAITS");
  }
  static void TearDownTestSuite() { harness_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(waitUntil([] { return harness_->log().find("automatic fan control is off") != std::string::npos; }))
        << harness_->log();
    ASSERT_EQ(SetServer("admin", ".", "secret", harness_->server().c_str()), 1) << harness_->log();
  }

  static void setTemperatures(int cpu1, int cpu2, int system) {
    harness_->simulator().ctlText({"set", "CPU1 Temp", std::to_string(cpu1)});
    harness_->simulator().ctlText({"set", "CPU2 Temp", std::to_string(cpu2)});
    harness_->simulator().ctlText({"set", "System Temp", std::to_string(system)});
  }
  static int duty(const Fan& fan) {
    unsigned char value = 0;
    return GetFanDutyByNum(fan.index, &value) == 1 ? value : -1;
  }
  // Waits until the engine reports these duties for fans 1, 2 and 3.
  static bool dutiesBecome(int fan1, int fan2, int fan3) {
    return waitUntil([&] { return duty(kFans[0]) == fan1 && duty(kFans[1]) == fan2 && duty(kFans[2]) == fan3; });
  }
  // The simulated fan's speed now ("NAME = NOMINAL" or "NAME = NOMINAL (now SPEED)").
  static double simulatedSpeed(const Fan& fan) {
    const std::string text = harness_->simulator().ctlText({"get", fan.name});
    const auto now = text.find("(now ");
    return std::strtod(text.c_str() + (now != std::string::npos ? now + 5 : text.find('=') + 1), nullptr);
  }
  static double lowerLimit(const Fan& fan) {
    double upper = 0, lower = 0;
    EXPECT_EQ(GetSensorLimitbyNum(fan.index, &upper, &lower), 1);
    return lower;
  }

  static std::unique_ptr<EngineHarness> harness_;
};

std::unique_ptr<EngineHarness> FanControlDaemonTest::harness_;

TEST_F(FanControlDaemonTest, FansFollowTheTemperaturesWhileControlIsOn) {
  int gate = -1;
  CustomCmdWithInt(2, &gate);
  ASSERT_EQ(gate, 0);
  const int medium = 0x48, low = 0x2B;
  double nominal[3], limits[3];
  for (int i = 0; i < 3; ++i) {
    nominal[i] = simulatedSpeed(kFans[i]);
    limits[i] = lowerLimit(kFans[i]);
  }
  setTemperatures(45, 47, 38);
  ASSERT_TRUE(dutiesBecome(kFullDuty, kFullDuty, kFullDuty));

  ASSERT_EQ(SetAutoPwm(0, 1), 0);
  int on = 0;
  ASSERT_EQ(GetAutoPwm(0, &on), 0);
  EXPECT_EQ(on, 1);
  // Cool board: every fan low and turning slower; the fans' lower critical
  // thresholds take control's raw values (50, 50, 15).
  ASSERT_TRUE(dutiesBecome(low, low, low)) << duty(kFans[0]) << " " << duty(kFans[1]) << " " << duty(kFans[2]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(simulatedSpeed(kFans[i]), nominal[i] * 0.6) << kFans[i].name;
    EXPECT_NE(lowerLimit(kFans[i]), limits[i]) << kFans[i].name;
  }

  // CPU1 (sensor A, driving all three fans) warms to medium, then to full, then cools.
  setTemperatures(79, 47, 38);
  EXPECT_TRUE(dutiesBecome(medium, medium, medium));
  setTemperatures(85, 47, 38);
  EXPECT_TRUE(dutiesBecome(kFullDuty, kFullDuty, kFullDuty));
  EXPECT_TRUE(waitUntil([&] { return simulatedSpeed(kFans[0]) == nominal[0]; }));
  setTemperatures(70, 47, 38);
  EXPECT_TRUE(dutiesBecome(low, low, low));
  // The system temperature (sensor C) drives fans 1 and 3; on this board fan 3
  // shares fan 2's PWM output, so fan 2 ends up at full speed with it.
  setTemperatures(70, 47, 69);
  EXPECT_TRUE(dutiesBecome(kFullDuty, kFullDuty, kFullDuty));
  EXPECT_TRUE(waitUntil([&] { return simulatedSpeed(kFans[0]) == nominal[0]; }));
  setTemperatures(70, 47, 38);
  EXPECT_TRUE(dutiesBecome(low, low, low));

  // Off: thresholds back as they were, fans at full speed.
  ASSERT_EQ(SetAutoPwm(0, 0), 0);
  EXPECT_TRUE(dutiesBecome(kFullDuty, kFullDuty, kFullDuty));
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(lowerLimit(kFans[i]), limits[i]) << kFans[i].name;
}

TEST_F(FanControlDaemonTest, AStoppedFanRaisesNoAlertWhileControlHoldsItLow) {
  const Fan& fan = kFans[1];
  ASSERT_EQ(SetSensorFlagByNum(fan.index, 1, 0, 0, 0), 1);
  setTemperatures(45, 47, 38);
  ASSERT_EQ(SetAutoPwm(0, 1), 0);
  ASSERT_TRUE(waitUntil([&] { return duty(fan) != kFullDuty && duty(fan) > 0; }));
  const std::string actionsBefore = harness_->actions();
  harness_->simulator().ctlText({"stop", fan.name});
  // A poll evaluates each reading as it stores it: once the engine serves the
  // stopped fan's reading, that poll has decided, and it raised nothing.
  double speed = 1;
  ASSERT_TRUE(waitUntil([&] { return GetSensorValueByNum(fan.index, &speed) == 1 && speed < 100; })) << speed;
  EXPECT_EQ(harness_->actions(), actionsBefore);
  // Off: the fan runs at full duty, is evaluated again, and its alert follows.
  ASSERT_EQ(SetAutoPwm(0, 0), 0);
  EXPECT_TRUE(waitUntil([&] { return harness_->actions() != actionsBefore; })) << harness_->actions();
  harness_->simulator().ctlText({"set", fan.name, "4500"});
  SetSensorFlagByNum(fan.index, 0, 0, 0, 0);
}

}  // namespace
}  // namespace osm::engine
