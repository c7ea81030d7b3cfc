// Which alert actions a status change calls for, and what they leave behind.
#include "sensor_evaluation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_hardware.h"

namespace osm::engine {
namespace {

using testing::FakeHardware;

// Sensor number that the constructor gives a full record named "CPU Temp"; tests that switch to
// another number evaluate a sensor with no record.
constexpr uint8_t kSensor = 0x21;
// Base time in epoch seconds; it fits in 32 bits, which the checks against the uint32_t
// lastMailTime depend on.
constexpr int64_t kStart = 1'800'000'000;

class EvaluationTest : public ::testing::Test {
 protected:
  EvaluationTest()
      : dir_(std::filesystem::temp_directory_path() / ("osm-eval-" + std::to_string(::getpid()))),
        log_((std::filesystem::create_directories(dir_), (dir_ / "osmalert.log").string()), alertLogLock_),
        actions_(testing::fakeActionEntries()),
        records_(recordLock_),
        alerts_(records_, log_, actions_, [] { return HostIdentity{"srv", "10.0.0.5"}; }) {
    // Routes the action library and mail calls to fake_. The destructor body uninstalls it, which
    // runs before fake_ itself is destroyed.
    testing::installFake(&fake_);
    records_.add(testing::fullRecord(kSensor, "CPU Temp"));
    // With both address and server set, an alert sends a mail; one test clears the server to see
    // the line written without a mail.
    mail_.emailAddress = "ops@example.test";
    mail_.smtpServer = "mail.example.test";
    state_.sensorNumber = kSensor;
  }
  ~EvaluationTest() override {
    testing::installFake(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // One poll: the sensor reads `status`, then is evaluated.
  void poll(uint16_t status, int64_t now) {
    // evaluateSensor compares the new state against this copy, so it must be taken before the
    // reading changes.
    const SensorState before = state_;
    // The status word is split little-endian into reading bytes 2 and 3. For example, 0x1000
    // stores 0x00 and 0x10.
    state_.reading = {100, 0xC0, static_cast<uint8_t>(status), static_cast<uint8_t>(status >> 8)};
    EvaluationContext context{.actions = actions_, .alerts = alerts_, .mail = mail_, .gates = gates_};
    context.now = now;
    // A declining offer makes the fan test's sensor skipped unless the duty gate or a full duty of
    // 0xFF overrules it.
    if (fanSkips_) context.fanControllerOffer = [](SensorState&) { return false; };
    // The comma expression stores the chosen duty through the reference and then reports success.
    if (fanDuty_) context.fanDuty = [this](uint8_t, uint8_t& duty) { return duty = *fanDuty_, true; };
    evaluateSensor(state_, before, context);
  }

  // Keeps the second tab-separated field of each line, the action in the alert line layout. A
  // missing log file gives an empty list.
  std::vector<std::string> logActions() {
    std::ifstream in(dir_ / "osmalert.log");
    std::vector<std::string> actions;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string time, action;
      std::getline(fields, time, '\t');
      std::getline(fields, action, '\t');
      actions.push_back(action);
    }
    return actions;
  }

  std::filesystem::path dir_;
  // Declared before log_ and records_, which take them by reference, so they exist first.
  std::mutex alertLogLock_, recordLock_;
  AlertLog log_;
  ActionLibraryBinding actions_;
  RecordList records_;
  AlertComposer alerts_;
  EngineSettings mail_;
  EvaluationGates gates_;
  bool fanSkips_ = false;
  // Empty means no fanDuty callback is installed at all.
  std::optional<uint8_t> fanDuty_;
  SensorState state_;
  FakeHardware fake_;
};

using Actions = std::vector<std::string>;

// One case sets the four action masks, polls with `before` and then with `after`, and checks only
// the second poll.
struct TransitionCase {
  const char* name;
  uint16_t beep, mail, powerDown, reboot;
  uint16_t before, after;
  Actions calls;      // action library calls of the second poll
  Actions logLines;   // alert log actions of the second poll
  size_t mails;
};

// With mail mask 0x12, going from 0x00 to 0x10 enters a masked bit and mails First. A change to
// 0x01, outside the mask, still counts as a recovery and mails Recover. An unchanged 0x12 with
// every mask set only beeps again.
TEST_F(EvaluationTest, TransitionsWithTheFourMasks) {
  const TransitionCase cases[] = {
      {"occur", 0, 0x12, 0, 0, 0x00, 0x10, {}, {"Email(First)"}, 1},
      {"recover", 0, 0x12, 0, 0, 0x10, 0x00, {}, {"Email(Recover)"}, 1},
      {"quiet change also recovers", 0, 0x12, 0, 0, 0x00, 0x01, {}, {"Email(Recover)"}, 1},
      {"quiet unchanged", 0, 0x12, 0, 0, 0x01, 0x01, {}, {}, 0},
      {"critical to worse counts as change", 0x12, 0x12, 0x12, 0x12, 0x10, 0x12,
       {"KivoBeep(4)", "KivoShutdown", "KivoReboot"}, {"Email(First)", "Power down", "Reboot"}, 1},
      {"masked state continuing beeps only", 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, {"KivoBeep(4)"}, {}, 0},
      {"power-down and reboot on change into masked state", 0, 0, 0x12, 0x12, 0x00, 0x02,
       {"KivoShutdown", "KivoReboot"}, {"Power down", "Reboot"}, 0},
      {"leaving a masked state does not power down", 0, 0, 0x12, 0x12, 0x02, 0x00, {}, {}, 0},
      {"non-critical bit is outside the masks", 0x12, 0x12, 0x12, 0x12, 0x00, 0x08, {}, {"Email(Recover)"}, 1},
      {"high status byte counts for change and mask", 0x1000, 0x1000, 0, 0, 0x0000, 0x1000,
       {"KivoBeep(4)"}, {"Email(First)"}, 1},
  };
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so each starts from an empty log and a fresh state with
    // lastMailTime back at zero.
    std::filesystem::remove(dir_ / "osmalert.log");
    state_ = SensorState{.sensorNumber = kSensor};
    state_.beepMask = c.beep;
    state_.mailMask = c.mail;
    state_.powerDownMask = c.powerDown;
    state_.rebootMask = c.reboot;
    poll(c.before, kStart);
    // Clears the log and the fake's records of the first poll, so only the actions of the
    // transition remain.
    std::filesystem::remove(dir_ / "osmalert.log");
    fake_.calls.clear();
    fake_.mails.clear();
    poll(c.after, kStart + 1);
    EXPECT_EQ(fake_.calls, c.calls);
    EXPECT_EQ(logActions(), c.logLines);
    EXPECT_EQ(fake_.mails.size(), c.mails);
  }
}

// The first mail goes out at +0. Polls at +300 are not more than 300 s later and stay silent. +301
// repeats and restarts the clock, +601 is again only 300 s later, and +602 repeats. That makes
// three mails, with the last time kept.
TEST_F(EvaluationTest, RepeatMailOnlyAfterMoreThan300Seconds) {
  state_.mailMask = kCriticalMask;
  poll(0x10, kStart);
  poll(0x10, kStart + 300);
  poll(0x10, kStart + 301);
  poll(0x10, kStart + 601);
  poll(0x10, kStart + 602);
  EXPECT_EQ(logActions(), (Actions{"Email(First)", "Email(Repeat)", "Email(Repeat)"}));
  ASSERT_EQ(fake_.mails.size(), 3u);
  EXPECT_NE(fake_.mails[1].find("ALERT Repeat MESSAGE"), std::string::npos);
  EXPECT_EQ(state_.lastMailTime, static_cast<uint32_t>(kStart + 602));
}

TEST_F(EvaluationTest, OccurMailCarriesTheSensorPartAndSettings) {
  state_.mailMask = kCriticalMask;
  poll(0x10, kStart);
  ASSERT_EQ(fake_.mails.size(), 1u);
  // The expected string joins address, body and SMTP server with '|'.
  EXPECT_EQ(fake_.mails[0],
            "ops@example.test|\r\nOrlan System Monitor ALERT Occur MESSAGE:\r\n"
            "CPU Temp: Reading(100.000C), Status(>= upper critical threshold)\r\n|mail.example.test");
  EXPECT_EQ(state_.lastMailTime, static_cast<uint32_t>(kStart));
}

// Without an SMTP server, the Email line is still logged and lastMailTime still set, so repeat
// timing runs as if a mail had gone out.
TEST_F(EvaluationTest, WithoutMailSettingsTheLineIsWrittenAndTheRepeatClockRuns) {
  mail_.smtpServer.clear();
  state_.mailMask = kCriticalMask;
  poll(0x10, kStart);
  EXPECT_EQ(logActions(), (Actions{"Email(First)"}));
  EXPECT_TRUE(fake_.mails.empty());
  EXPECT_EQ(state_.lastMailTime, static_cast<uint32_t>(kStart));
}

// Sensor 0x44 has no record: beep and reboot still reach the action library, but no log line or
// mail is produced.
TEST_F(EvaluationTest, SensorWithoutRecordStillActsButWritesNothing) {
  state_.sensorNumber = 0x44;
  state_.mailMask = state_.beepMask = state_.rebootMask = kCriticalMask;
  poll(0x10, kStart);
  EXPECT_EQ(fake_.calls, (Actions{"KivoBeep(4)", "KivoReboot"}));
  EXPECT_TRUE(logActions().empty());
  EXPECT_TRUE(fake_.mails.empty());
}

// While the gate is closed, 0x51 and 0x8A raise nothing and 0x52 is evaluated. With the gate open,
// all three act, and the reading is stored in every case.
TEST_F(EvaluationTest, SkipListedSensorsRaiseNothingWhileTheGateIsClosed) {
  for (uint8_t number : {uint8_t{0x51}, uint8_t{0x8A}, uint8_t{0x52}}) {
    for (bool gate : {false, true}) {
      fake_.calls.clear();
      state_ = SensorState{.sensorNumber = number, .beepMask = kCriticalMask};
      gates_.skipListedGate = gate;
      poll(0x10, kStart);
      const bool silenced = !gate && number != 0x52;
      EXPECT_EQ(fake_.calls.empty(), silenced) << int(number) << " gate " << gate;
      EXPECT_EQ(state_.reading[2], 0x10);  // the reading is kept either way
    }
  }
}

// Here the fan controller always declines. The sensor is still evaluated only when the duty gate
// is open or the reported duty is 0xFF. No duty callback, or 0x80, leaves it skipped.
TEST_F(EvaluationTest, FanControllerSkipIsOverruledByGateOrFullDuty) {
  struct Case {
    bool fanDutyGate;
    std::optional<uint8_t> duty;
    bool evaluated;
  };
  const Case cases[] = {{false, std::nullopt, false}, {false, uint8_t{0x80}, false}, {false, uint8_t{0xFF}, true},
                        {true, std::nullopt, true}};
  for (const Case& c : cases) {
    fake_.calls.clear();
    state_ = SensorState{.sensorNumber = kSensor, .beepMask = kCriticalMask};
    gates_.autoFanActive = true;
    gates_.fanDutyGate = c.fanDutyGate;
    fanSkips_ = true;
    fanDuty_ = c.duty;
    poll(0x10, kStart);
    EXPECT_EQ(!fake_.calls.empty(), c.evaluated) << "gate " << c.fanDutyGate;
  }
}

// Calls evaluateSensor directly because poll() always binds the fixture's library. A default
// binding leaves no log line and no mail time, even with the masks set.
TEST_F(EvaluationTest, NothingIsEvaluatedWithoutTheActionLibrary) {
  ActionLibraryBinding absent;
  state_.mailMask = state_.beepMask = kCriticalMask;
  const SensorState before = state_;
  state_.reading = {1, 0, 0x10, 0};
  EvaluationContext context{.actions = absent, .alerts = alerts_, .mail = mail_, .gates = gates_};
  evaluateSensor(state_, before, context);
  EXPECT_TRUE(logActions().empty());
  EXPECT_EQ(state_.lastMailTime, 0u);
}

}  // namespace
}  // namespace osm::engine
