// libosmextension.so against a real osmdataengine on the simulated BRD15
// board: logon results, refusals before any procedure runs, every procedure
// end to end, recovery after an engine restart and certificate pinning.
#include <gtest/gtest.h>

#include <memory>
#include <signal.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <map>

#include "testing/readable_copies.h"
#include "testing/wait_until.h"
#include "engine_harness.h"
#include "osmextension.h"
#include "testing/command_output.h"

namespace osm::client::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kFailed = 5;
constexpr int kSensorCount = 12;

using ::osm::testing::waitUntil;

// One engine for the whole suite (starting one costs a second); tests that
// restart or kill it leave it running again.
class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    harness_ = std::make_unique<EngineHarness>();
    harness_->start();
  }
  static void TearDownTestSuite() { harness_.reset(); }

  void SetUp() override { ASSERT_EQ(logOnAdmin(), 1) << harness_->log(); }

  static int logOnAdmin() { return SetServer("admin", ".", "secret", harness_->server().c_str()); }

  // The sensor indexes by name, once the engine has read its records.
  std::map<std::string, int> sensorsByName() {
    EXPECT_TRUE(waitUntil([] { return GetSdrEntryCount() == kSensorCount; })) << harness_->log();
    std::map<std::string, int> byName;
    for (int index = 1; index <= kSensorCount; ++index) {
      char name[32];
      int length = sizeof(name);
      EXPECT_EQ(GetSensorNamebyNum(index, name, &length), 1);
      byName[std::string(name, static_cast<std::size_t>(length))] = index;
    }
    return byName;
  }

  static std::unique_ptr<EngineHarness> harness_;
};

std::unique_ptr<EngineHarness> EndToEnd::harness_;

TEST_F(EndToEnd, LogonResultsInTheirOrderOfTests) {
  struct Case {
    const char* user;
    const char* domain;
    const char* password;
    int expected;
  };
  const Case cases[] = {
      {"admin", ".", "secret", 1},
      {"admin", nullptr, "secret", 1},     // no domain: this machine
      {"admin", ".", "wrong", 3},
      {"nobody", ".", "secret", 3},
      {"admin", "elsewhere.example", "wrong", 3},  // the password is tested before the domain
      {"admin", "elsewhere.example", "secret", 5},
      // A valid user who is not an administrator is refused before SetServer runs.
      {"plain", ".", "plainpw", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetServer(c.user, c.domain, c.password, harness_->server().c_str()), c.expected)
        << c.user << " " << (c.domain ? c.domain : "(none)") << " " << c.password;
  }
}

TEST_F(EndToEnd, RefusedCallersReachNoProcedure) {
  ASSERT_EQ(SetServer("plain", ".", "plainpw", harness_->server().c_str()), 0);
  EXPECT_EQ(SetMonitorRate(7), kFailed);
  EXPECT_EQ(ClearAlertLogFile(), kFailed);

  // No credentials at all over the network: the binding is made, every call refused.
  ASSERT_EQ(SetServer(nullptr, nullptr, nullptr, harness_->server().c_str()), 1);
  EXPECT_EQ(GetSdrEntryCount(), kFailed);
  EXPECT_EQ(KivoReboot(), kFailed);

  ASSERT_EQ(SetServer("admin", ".", "wrong", harness_->server().c_str()), 3);
  EXPECT_EQ(KivoShutdown(), kFailed);
  EXPECT_EQ(harness_->actions().find("poweroff"), std::string::npos);
  EXPECT_EQ(harness_->actions().find("reboot"), std::string::npos);
}

TEST_F(EndToEnd, LocalCallerWithItsOwnLogonUsesTheLocalSocket) {
  // This test runs as root, an administrator by its uid.
  ASSERT_EQ(SetServer(nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(waitUntil([] { return GetSdrEntryCount() == kSensorCount; }));
  int model = 0;
  EXPECT_EQ(GetBoardModel(&model), 1);
  EXPECT_EQ(model, 26);
  ASSERT_EQ(SetServer("", "", "", "localhost"), 1);
  EXPECT_EQ(GetSdrEntryCount(), kSensorCount);
}

// Another local user, in the socket's group, without a password: admitted
// only when its uid belongs to an administrator.
TEST_F(EndToEnd, LocalSocketAdmitsByTheCallersUid) {
  ASSERT_TRUE(waitUntil([] { return GetSdrEntryCount() == kSensorCount; }));
  ::osm::testing::ReadableCopies copies;
  const std::string helper = copies.add(OSM_CALL_EXPORT).string() + " " + copies.add(OSM_EXTENSION_LIBRARY).string();
  const auto callAs = [&](int uid) {
    const std::string command = std::string("env " OSM_HELPER_PREFIX " OSM_RUN_DIR=") + harness_->runDir().string() +
                                " setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) +
                                " --groups=2000 /usr/bin/python3 " + helper + " LocalCount 2>&1";
    return osm::testing::commandOutput(command);
  };
  EXPECT_EQ(callAs(1001), "1\n12\n");
  EXPECT_EQ(callAs(1002), "1\n5\n");
}

TEST_F(EndToEnd, ReadingProceduresOnTheSimulatedBoard) {
  const auto sensors = sensorsByName();
  ASSERT_EQ(sensors.size(), static_cast<std::size_t>(kSensorCount));
  int model = 0;
  EXPECT_EQ(GetBoardModel(&model), 1);
  EXPECT_EQ(model, 26);

  struct Expected {
    const char* name;
    const char* unit;
    double value;
    double tolerance;
  };
  const Expected expected[] = {
      {"-12V", "V", -12.0, 0.3},   {"+12V", "V", 12.1, 0.3},   {"CPU1 Temp", "C", 45, 1},
      {"System Temp", "C", 38, 1}, {"CPU1 Fan", "RPM", 4500, 300},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(sensors.count(e.name));
    const int index = sensors.at(e.name);
    double value = 0;
    ASSERT_TRUE(waitUntil([&] { return GetSensorValueByNum(index, &value) == 1 && value != 0; }));
    EXPECT_NEAR(value, e.value, e.tolerance);
    char unit[8];
    int length = sizeof(unit);
    EXPECT_EQ(GetSensorUnitbyNum(index, unit, &length), 1);
    EXPECT_EQ(std::string(unit, static_cast<std::size_t>(length)), e.unit);
  }

  const int minus12 = sensors.at("-12V");
  double upper = 0, lower = 0;
  EXPECT_EQ(GetSensorLimitbyNum(minus12, &upper, &lower), 1);
  EXPECT_NEAR(upper, -10.8, 0.2);
  EXPECT_NEAR(lower, -13.2, 0.2);
  int a = -1, b = -1, c = -1, d = -1;
  EXPECT_EQ(GetSensorPosByNum(minus12, &a, &b, &c, &d), 1);
  unsigned char duty = 0xEE, pwm = 0xEE;
  EXPECT_EQ(GetFanDutyByNum(sensors.at("CPU1 Fan"), &duty), 1);
  EXPECT_NE(GetSensorPwmByNum(sensors.at("CPU1 Fan"), &pwm), kFailed);

  // Indexes outside 1..count fail and leave the outputs alone.
  for (int bad : {0, -1, kSensorCount + 1}) {
    double untouched = 1234.5;
    EXPECT_EQ(GetSensorValueByNum(bad, &untouched), 0);
    EXPECT_EQ(untouched, 1234.5);
    char name[32] = "keep";
    int length = sizeof(name);
    EXPECT_EQ(GetSensorNamebyNum(bad, name, &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof(name)));
  }
  // A capacity smaller than the name is refused with nothing written.
  char tiny[2] = {'x', 'y'};
  int tinyLength = sizeof(tiny);
  EXPECT_EQ(GetSensorNamebyNum(sensors.at("CPU1 Temp"), tiny, &tinyLength), 0);
  EXPECT_EQ(tiny[0], 'x');
  EXPECT_EQ(GetSensorNamebyNum(1, tiny, nullptr), 0);
}

TEST_F(EndToEnd, SettingProceduresChangeWhatTheEngineServes) {
  const auto sensors = sensorsByName();
  const int index = sensors.at("-12V");
  EXPECT_EQ(SetSensorLimitbyNum(index, -11.0, -13.0), 1);
  double upper = 0, lower = 0;
  EXPECT_EQ(GetSensorLimitbyNum(index, &upper, &lower), 1);
  EXPECT_NEAR(upper, -11.0, 0.15);
  EXPECT_NEAR(lower, -13.0, 0.15);
  EXPECT_EQ(CommitSDR(), 1);

  EXPECT_EQ(SetSensorFlagByNum(index, 1, 0, 1, 0), 1);
  int beep = -1, mail = -1, reboot = -1, powerDown = -1;
  EXPECT_EQ(GetSensorFlagByNum(index, &beep, &mail, &reboot, &powerDown), 1);
  EXPECT_EQ((std::array{beep, mail, reboot, powerDown}), (std::array{1, 0, 1, 0}));

  EXPECT_EQ(GetWatchdog(), 1);
  EXPECT_EQ(SetWatchdog(300, 1), 1);
  EXPECT_EQ(PutWatchdog(), 1);
  EXPECT_NE(SetFanPWMByNum(sensors.at("CPU1 Fan"), 1, 200), kFailed);
  EXPECT_EQ(SetMonitorRate(1), 1);
  int value = -7;
  EXPECT_EQ(CustomCmdWithInt(1, &value), 0);

  EXPECT_EQ(SetAutoPwm(123, 1), 0);
  int on = -1, onToo = -1;
  EXPECT_EQ(GetAutoPwm(123, &on), 0);
  EXPECT_EQ(GetAutoPwm(0, &onToo), 0);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(onToo, 1);
  EXPECT_EQ(SetAutoPwm(0, 0), 0);

  const std::string address = "ops@alerts.test", server = "mx.alerts.test";
  EXPECT_EQ(SetEmailAddress(address.c_str(), static_cast<int>(address.size()), server.c_str(),
                            static_cast<int>(server.size())),
            1);
  char gotAddress[64], gotServer[64];
  int addressLength = sizeof(gotAddress), serverLength = sizeof(gotServer);
  EXPECT_EQ(GetEmailAddress(gotAddress, &addressLength, gotServer, &serverLength), 1);
  EXPECT_EQ(addressLength, static_cast<int>(address.size() + 1));
  EXPECT_STREQ(gotAddress, address.c_str());
  EXPECT_STREQ(gotServer, server.c_str());
  int tooSmall = 4;
  EXPECT_EQ(GetEmailAddress(gotAddress, &tooSmall, gotServer, &serverLength), 0);
  EXPECT_EQ(tooSmall, 4);
  EXPECT_EQ(TestEmailSetting("", 0, "", 0), 0);
  EXPECT_EQ(SetEmailAddress(address.c_str(), -1, server.c_str(), 2), 0);
}

TEST_F(EndToEnd, CommandsNameTheCallerAndTheAlertLogIsCopiedLocally) {
  ASSERT_EQ(ClearAlertLogFile(), 1);
  EXPECT_EQ(KivoReboot(), 1);
  EXPECT_EQ(KivoShutdown(), 1);
  EXPECT_TRUE(waitUntil([] { return harness_->actions().find("poweroff") != std::string::npos; }));
  EXPECT_NE(harness_->actions().find("reboot\n"), std::string::npos);

  char path[512];
  int length = -1;
  ASSERT_EQ(GetAlertLogFromFile(path, &length), 1);
  const std::string localPath(path, static_cast<std::size_t>(length));
  EXPECT_EQ(localPath, (harness_->configHome() / "osm" / "osmalert.log").string());
  const std::string copy = readWhole(localPath);
  EXPECT_EQ(copy, readWhole(harness_->dataDir() / "osmalert.log"));
  EXPECT_NE(copy.find("Reboot command from OSM\t\t"), std::string::npos) << copy;
  EXPECT_NE(copy.find("\\admin\r\n"), std::string::npos) << copy;
  EXPECT_NE(copy.find("Power down command from OSM"), std::string::npos);

  ASSERT_EQ(ClearAlertLogFile(), 1);
  length = -1;
  ASSERT_EQ(GetAlertLogFromFile(path, &length), 1);
  EXPECT_EQ(readWhole(std::string(path, static_cast<std::size_t>(length))), "");
}

TEST_F(EndToEnd, PasswordsNeverReachTheEngineLog) {
  SetServer("admin", ".", "wrong-password-text", harness_->server().c_str());
  ASSERT_EQ(logOnAdmin(), 1);
  EXPECT_EQ(harness_->log().find("wrong-password-text"), std::string::npos);
  EXPECT_EQ(harness_->log().find("secret"), std::string::npos);
}

TEST_F(EndToEnd, InFlightCallsFailAfterARestartAndTheNextCallSucceeds) {
  ASSERT_TRUE(waitUntil([] { return GetSdrEntryCount() == kSensorCount; }));
  harness_->pause();
  // After its last reply the client may still send a few flow-control frames
  // (window updates, a ping acknowledgement: a few dozen bytes). Unread bytes
  // beyond those are the calls below.
  constexpr std::size_t kFlowControlBytes = 64;
  const std::size_t before = harness_->unreadBytes();
  constexpr int kCallers = 8;
  std::vector<std::future<int>> inFlight;
  for (int i = 0; i < kCallers; ++i) {
    inFlight.push_back(std::async(std::launch::async, [] {
      double value = 0;
      return GetSensorValueByNum(1, &value);
    }));
  }
  // Only a call whose bytes reached the engine is surely in flight; on a busy
  // machine some may still be on their way when the engine goes.
  const bool reachedEngine =
      waitUntil([&] { return harness_->unreadBytes() > before + kFlowControlBytes; }, 10s);
  harness_->restart();
  // Calls on the broken connection fail; one still queued in the client when
  // the connection broke may go to the new engine instead, and then succeeds.
  int failed = 0;
  for (auto& call : inFlight) {
    const int result = call.get();
    EXPECT_TRUE(result == kFailed || result == 1) << result;
    failed += result == kFailed ? 1 : 0;
  }
  // A call whose bytes reached the engine before it died cannot have succeeded.
  if (reachedEngine) {
    EXPECT_GE(failed, 1);
  }
  // One recovery rebound; the next call of any thread works.
  EXPECT_TRUE(waitUntil([] { return GetSdrEntryCount() == kSensorCount; })) << harness_->log();
  int model = 0;
  EXPECT_EQ(GetBoardModel(&model), 1);
}

TEST_F(EndToEnd, CallsWithoutAnEngineFailAndRecoverWhenItIsBack) {
  harness_->kill();
  EXPECT_EQ(GetSdrEntryCount(), kFailed);
  EXPECT_EQ(GetSdrEntryCount(), kFailed);
  harness_->start();
  EXPECT_TRUE(waitUntil([] { return GetSdrEntryCount() == kSensorCount; })) << harness_->log();
}

TEST_F(EndToEnd, ASecondEngineCannotShareThePort) {
  const auto [status, log] = harness_->runSecondEngine(60s);
  EXPECT_NE(log.find("cannot listen on " + harness_->server()), std::string::npos) << log;
  // The first one goes on serving.
  EXPECT_TRUE(waitUntil([] { return GetSdrEntryCount() == kSensorCount; }));
}

TEST_F(EndToEnd, AChangedCertificateIsRefused) {
  harness_->kill();
  std::filesystem::remove(harness_->dataDir() / "osmdataengine.crt");
  std::filesystem::remove(harness_->dataDir() / "osmdataengine.key");
  harness_->start();  // a new certificate
  EXPECT_EQ(logOnAdmin(), 0);
  EXPECT_EQ(GetSdrEntryCount(), kFailed);
  // Forgetting the old one (what the message tells the user to do) lets it in.
  std::filesystem::remove(harness_->configHome() / "osm" / "known_engines");
  EXPECT_EQ(logOnAdmin(), 1);
}

}  // namespace
}  // namespace osm::client::testing
