// The engine with in-process stand-ins for its libraries: start-up order and
// modes, every missing-library case, the monitor cycle, settings and stop.
#include "engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/wait_until.h"
#include "engine_service.h"
#include "fake_hardware.h"

namespace osm::engine {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::FakeHardware;

using ::osm::testing::waitUntil;

// Reads the whole file as bytes. A missing file yields an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test starts from the same fake board. The third record is hand-written bytes that the
// engine must not count as a sensor. The fake is installed before any engine exists, because the
// fake exports reach it through fake().
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : dir_(std::filesystem::temp_directory_path() / ("osm-engine-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    testing::installFake(&fake_);
    fake_.records = {testing::fullRecord(0x10, "CPU Temp"), testing::fullRecord(0x11, "Vcore", 2, 4),
                     std::vector<uint8_t>{0, 0, 0x51, 0x12, 3, 0, 0, 0x20}, testing::compactRecord(0x12, "Board")};
    // Readings are keyed by sensor number. Byte 0 is the value the tests change and check.
    fake_.readings = {{0x10, {40, 0xC0, 0, 0}}, {0x11, {100, 0xC0, 0, 0}}, {0x12, {30, 0xC0, 0, 0}}};
    // Flags arrive in the order beep, mail, reboot, power-down: 0x10 beeps and mails, 0x11 reboots
    // and powers down, and 0x12 has no flags at all.
    fake_.flags = {{0x10, {1, 1, 0, 0}}, {0x11, {0, 0, 1, 1}}};
  }
  // The service was built on the engine, so it goes first. The fake is uninstalled only after both
  // are gone.
  ~EngineTest() override {
    service_.reset();
    engine_.reset();
    testing::installFake(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Replaces any earlier engine, which lets one test loop over cases. An empty path means the
  // fixture's directory.
  Engine& makeEngine(std::filesystem::path dataDir = {}) {
    engine_ = std::make_unique<Engine>(EngineEnvironment{
        .dataDir = (dataDir.empty() ? dir_ : dataDir).string(), .loader = loader_, .clock = clock_, .log = log_,
        .hostLookup = [] { return HostIdentity{"srv", std::nullopt}; }});
    return *engine_;
  }
  // Runs start-up on the test thread with no worker thread, for tests that only inspect the state
  // after start-up.
  Engine& started() {
    makeEngine().startup();
    return *engine_;
  }
  // Starts the engine on its worker thread and waits for the first completed cycle.
  Engine& running() {
    makeEngine();
    service_ = std::make_unique<EngineService>(*engine_);
    EXPECT_TRUE(service_->start());
    // The work word is 0 both before start-up asks for the first reload and after
    // the first cycle; records read tell the two apart.
    EXPECT_TRUE(waitUntil(
        [&] { return fake_.count("InitDLL") > 0 && !engine_->records().empty() && engine_->workWord() == 0; }));
    return *engine_;
  }
  void stop() {
    service_->requestStop();
    EXPECT_TRUE(service_->waitForEnd(10s));
  }

  std::filesystem::path dir_;
  FakeHardware fake_;
  testing::FakeLoader loader_;
  testing::FixedClock clock_;
  testing::CapturingLog log_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<EngineService> service_;
};

// The hardware library loads before the action library. The call list shows the order: InitDLL,
// the three-step watchdog probe, then custom commands 1 and 2. Start-up leaves both a reload and a
// poll requested.
TEST_F(EngineTest, HardwareLibraryModeWithWatchdogProbeAndBoardModel) {
  Engine& engine = started();
  EXPECT_EQ(engine.mode(), EngineMode::kHardwareLibrary);
  EXPECT_EQ(loader_.loadOrder, (std::vector<std::string>{"libkvsmdll.so", "libkvact.so"}));
  EXPECT_EQ(fake_.initPath, (dir_ / "mbconfig.txt").string());
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"InitDLL", "GetWatchdog", "SetWatchdog(255,1)", "PutWatchdog",
                                                   "CustomCmdWithInt(1)", "CustomCmdWithInt(2)"}));
  EXPECT_TRUE(engine.watchdogAvailable());
  EXPECT_EQ(engine.boardModel(), 15u);
  EXPECT_EQ(engine.workWord(), kWorkReloadSdr | kWorkPoll);
  // Commands the library does not answer leave the gates at their defaults.
  EXPECT_TRUE(engine.gates().skipListedGate);
  EXPECT_FALSE(engine.gates().fanDutyGate);
}

// Each case refuses one watchdog step: get answers 0, set answers -1, put answers 0. The probe
// stops at that step. CustomCmdWithInt is hidden, so the call list ends with the watchdog calls.
TEST_F(EngineTest, WatchdogProbeStopsAtTheFirstRefusal) {
  struct Case {
    int get, set, put;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, 1, 1, {"InitDLL", "GetWatchdog"}},
      {1, -1, 1, {"InitDLL", "GetWatchdog", "SetWatchdog(255,1)"}},
      {1, 1, 0, {"InitDLL", "GetWatchdog", "SetWatchdog(255,1)", "PutWatchdog"}},
  };
  loader_.missingExports = {"CustomCmdWithInt"};
  for (const Case& c : cases) {
    fake_.calls.clear();
    fake_.getWatchdogResult = c.get;
    fake_.setWatchdogResult = c.set;
    fake_.putWatchdogResult = c.put;
    Engine& engine = started();
    EXPECT_EQ(fake_.calls, c.calls);
    EXPECT_FALSE(engine.watchdogAvailable());
    EXPECT_EQ(engine.mode(), EngineMode::kHardwareLibrary);
  }
}

// Missing exports produce no calls at all, so exports are checked before InitDLL. Only a refused
// InitDLL leads to ReleaseDLL. In every case, no work is requested.
TEST_F(EngineTest, WithoutAUsableHardwareLibraryTheEngineRunsInModeZero) {
  struct Case {
    const char* name;
    std::set<std::string> missingLibraries, missingExports;
    unsigned char initResult;
    std::vector<std::string> calls;
    const char* logged;
  };
  const Case cases[] = {
      {"library missing", {"libkvsmdll.so"}, {}, 1, {}, "libkvsmdll.so"},
      {"first export missing", {}, {"InitDLL"}, 1, {}, "lacks the export InitDLL"},
      {"last export missing", {}, {"GetFanDutyByNum"}, 1, {}, "lacks the export GetFanDutyByNum"},
      {"configuration refused", {}, {}, 0, {"InitDLL", "ReleaseDLL"}, "refused the board configuration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.calls.clear();
    loader_.missingLibraries = c.missingLibraries;
    loader_.missingExports = c.missingExports;
    fake_.initResult = c.initResult;
    Engine& engine = started();
    EXPECT_EQ(engine.mode(), EngineMode::kNone);
    EXPECT_EQ(engine.workWord(), 0u);
    EXPECT_FALSE(engine.watchdogAvailable());
    EXPECT_EQ(fake_.calls, c.calls);
    EXPECT_TRUE(log_.contains(c.logged));
  }
}

// customCmdValues would flip both gates (see the next test), but with CustomCmdWithInt hidden it
// is never called, so the defaults stay.
TEST_F(EngineTest, OptionalExportsMissingLeaveOnlyThemAbsent) {
  loader_.missingExports = {"SetSensorFlagByNum", "CustomCmdWithInt"};
  fake_.customCmdValues = {{1, 0}, {2, 1}};
  Engine& engine = started();
  EXPECT_EQ(engine.mode(), EngineMode::kHardwareLibrary);
  EXPECT_EQ(fake_.count("CustomCmdWithInt(1)"), 0);
  EXPECT_TRUE(engine.gates().skipListedGate);
  EXPECT_FALSE(engine.gates().fanDutyGate);
}

// Command 1 answering 0 clears skipListedGate, and command 2 answering 1 sets fanDutyGate.
TEST_F(EngineTest, CapabilityProbeSetsTheGates) {
  fake_.customCmdValues = {{1, 0}, {2, 1}};
  Engine& engine = started();
  EXPECT_FALSE(engine.gates().skipListedGate);
  EXPECT_TRUE(engine.gates().fanDutyGate);
}

TEST_F(EngineTest, FirstCycleLoadsRecordsAndPollsAtOnce) {
  Engine& engine = running();
  const std::vector<SensorState> states = engine.sensorStates();
  ASSERT_EQ(states.size(), 3u);  // two full and one compact record; the other record is no sensor
  EXPECT_EQ(engine.records().size(), 4u);
  // Index 1 is the first sensor read.
  EXPECT_EQ(states[0].sensorNumber, 0x10);
  EXPECT_EQ(states[2].sensorNumber, 0x12);
  // The masks follow the flags set in the fixture: 0x10 beeps and mails, 0x11 reboots and powers
  // down, and 0x12 does nothing.
  EXPECT_EQ(states[0].beepMask, kCriticalMask);
  EXPECT_EQ(states[0].mailMask, kCriticalMask);
  EXPECT_EQ(states[0].rebootMask, 0);
  EXPECT_EQ(states[1].rebootMask, kCriticalMask);
  EXPECT_EQ(states[1].powerDownMask, kCriticalMask);
  EXPECT_EQ(states[2].beepMask, 0);
  EXPECT_EQ(states[1].reading, (std::array<uint8_t, 4>{100, 0xC0, 0, 0}));
  stop();
}

// Reading record 3 fails every time until the fake is changed. The work word keeps both bits after
// the failure, so the next cycle tries the reload again.
TEST_F(EngineTest, FailedReloadKeepsItsRequestAndIsRetried) {
  fake_.refuseRecordIndex = 3;
  makeEngine();
  service_ = std::make_unique<EngineService>(*engine_);
  engine_->setMonitorRate(0);
  ASSERT_TRUE(service_->start());
  ASSERT_TRUE(waitUntil([&] { return log_.contains("reading the sensor records failed (error 13)"); }));
  EXPECT_EQ(engine_->workWord(), kWorkReloadSdr | kWorkPoll);
  {
    // The worker thread is running, so the change is made under the fake's mutex.
    std::lock_guard guard(fake_.mutex);
    fake_.refuseRecordIndex = 0;
  }
  EXPECT_TRUE(waitUntil([&] { return engine_->workWord() == 0; }));
  EXPECT_EQ(engine_->sensorStates().size(), 3u);
  stop();
}

// Sensor 0x11 answers with a "no reading" value, and 0x12 is refused outright. Both keep their
// earlier readings, and each gets a log line with its decimal number (17 and 18). The change to
// 0x10 shows that polling went on.
TEST_F(EngineTest, PollKeepsTheLastReadingOfASensorThatStopsAnswering) {
  Engine& engine = running();
  engine.setMonitorRate(0);
  {
    std::lock_guard guard(fake_.mutex);
    fake_.readings[0x11] = {0xFF, 0, 0x10, 0};  // "no reading"
    fake_.refusedReadings.insert(0x12);
    fake_.readings[0x10] = {41, 0xC0, 0, 0};
  }
  ASSERT_TRUE(waitUntil([&] { return engine.sensorStates()[0].reading[0] == 41; }));
  ASSERT_TRUE(waitUntil([&] { return log_.contains("sensor 18 gives no reading"); }));
  const auto states = engine.sensorStates();
  EXPECT_EQ(states[1].reading, (std::array<uint8_t, 4>{100, 0xC0, 0, 0}));
  EXPECT_EQ(states[2].reading, (std::array<uint8_t, 4>{30, 0xC0, 0, 0}));
  EXPECT_TRUE(log_.contains("sensor 17 gives no reading"));
  stop();
}

// Status bits in the third reading byte trigger the flagged actions. The beep repeats on every
// poll, so at least five beeps are waited for, while reboot and shutdown run only once for the
// single change of status.
TEST_F(EngineTest, MaskedStatusBeepsOnEveryPollAndActsOnceOnChange) {
  Engine& engine = running();
  engine.setMonitorRate(0);
  {
    std::lock_guard guard(fake_.mutex);
    fake_.readings[0x10] = {90, 0xC0, 0x10, 0};  // beep + mail masks
    fake_.readings[0x11] = {10, 0xC0, 0x02, 0};  // reboot + power-down masks
  }
  ASSERT_TRUE(waitUntil([&] { return fake_.count("KivoBeep(4)") >= 5; }));
  stop();
  EXPECT_EQ(fake_.count("KivoReboot"), 1);
  EXPECT_EQ(fake_.count("KivoShutdown"), 1);
  // Alert lines are tab-separated and end in CRLF. Vcore was built with type 2 and unit 4, and it
  // is shown in volts.
  const std::string log = readFile(dir_ / "osmalert.log");
  EXPECT_NE(log.find("\tEmail(First)\t\tCPU Temp: Reading(90.000C), Status(>= upper critical threshold)\t\tsrv\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("\tPower down\t\tVcore: Reading(10.000V), Status(<= lower critical threshold)"),
            std::string::npos);
  EXPECT_NE(log.find("\tReboot\t\tVcore:"), std::string::npos);
}

// missingExports applies to both fake libraries. Hiding one action export leaves the hardware
// library working, but nothing is raised and no alert log is created, not even for a reboot
// command.
TEST_F(EngineTest, WithoutTheActionLibraryReadingsAreTakenButNothingRaised) {
  loader_.missingExports = {"KivoShutdown"};
  fake_.readings[0x10] = {90, 0xC0, 0x10, 0};
  Engine& engine = running();
  EXPECT_EQ(engine.mode(), EngineMode::kHardwareLibrary);
  EXPECT_EQ(engine.sensorStates()[0].reading[0], 90);
  EXPECT_EQ(fake_.count("KivoBeep(4)"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "osmalert.log"));
  engine.rebootCommand(CallerAccount{"d", "u"});
  EXPECT_EQ(fake_.count("KivoReboot"), 0);
  stop();
}

TEST_F(EngineTest, ModeZeroStartsIdlesAndStops) {
  loader_.missingLibraries = {"libkvsmdll.so", "libkvact.so"};
  Engine& engine = makeEngine();
  service_ = std::make_unique<EngineService>(engine);
  engine.setMonitorRate(0);
  ASSERT_TRUE(service_->start());
  // If waiting for the end times out, the service is still running while idle with no libraries.
  EXPECT_FALSE(service_->waitForEnd(200ms));
  EXPECT_EQ(engine.mode(), EngineMode::kNone);
  EXPECT_TRUE(engine.sensorStates().empty());
  stop();
}

// With 1000 records at 20 ms each, a full reload would take 20 s. Stopping after three records
// must end within 3 s, and the library is still released exactly once.
TEST_F(EngineTest, StopDuringASlowReloadEndsPromptly) {
  fake_.records.assign(1000, testing::fullRecord(0x10, "CPU Temp"));
  fake_.recordDelay = 20ms;  // a whole reload would take 20 s
  makeEngine();
  service_ = std::make_unique<EngineService>(*engine_);
  ASSERT_TRUE(service_->start());
  ASSERT_TRUE(waitUntil([&] { return engine_->records().size() >= 3; }));
  service_->requestStop();
  EXPECT_TRUE(service_->waitForEnd(3s));
  EXPECT_LT(engine_->records().size(), 1000u);
  EXPECT_EQ(fake_.count("ReleaseDLL"), 1);
}

TEST_F(EngineTest, CommandLinesNameTheCaller) {
  Engine& engine = started();
  engine.powerDownCommand(CallerAccount{"HOST", "admin"});
  EXPECT_EQ(fake_.count("KivoShutdown"), 1);
  const std::string log = readFile(dir_ / "osmalert.log");
  EXPECT_NE(log.find("\tPower down\t\tPower down command from OSM\t\tHOST\\admin\r\n"), std::string::npos);
}

// A file with mail settings is rewritten at start with only the known keys. A file without mail
// settings is left as it is until stop, when comments are dropped. A binary file is left at start
// and reads back empty after stop. After the loop, the empty file gives default settings.
TEST_F(EngineTest, SettingsAreReadAtStartRewrittenWhenTheyHoldMailAndWrittenAtStop) {
  struct Case {
    std::string file;
    std::string afterStart;  // "" = left as it was
    std::string afterStop;
  };
  const Case cases[] = {
      {"emailaddr=abc\nautopwm=1\nnoise\n", "emailaddr=abc\nautopwm=1\n", "emailaddr=abc\nautopwm=1\n"},
      {"autopwm=1\n# kept until stop\n", "", "autopwm=1\n"},
      {"\0\x01\x02" "binary\xff\n\x80"s, "", ""},
  };
  const auto path = dir_ / "osmde.cfg";
  for (const Case& c : cases) {
    // Binary mode writes the NUL and high bytes as given.
    std::ofstream(path, std::ios::binary) << c.file;
    Engine& engine = started();
    EXPECT_EQ(readFile(path), c.afterStart.empty() ? c.file : c.afterStart);
    engine.shutdown();
    EXPECT_EQ(readFile(path), c.afterStop);
  }
  started();
  EXPECT_EQ(engine_->settings(), (EngineSettings{"", "", false}));
}

// Mail settings that cannot be saved are refused and not kept in memory (they
// would vanish at the next start); automatic fan control, which answers no
// failure, stays in effect with an error saying it is not saved.
TEST_F(EngineTest, MissingDataDirectoryRefusesMailSettingsItCannotSave) {
  // The engine still starts when the data directory is absent, and only logs that it does not
  // exist.
  Engine& engine = makeEngine(dir_ / "absent");
  engine.startup();
  EXPECT_TRUE(log_.contains("does not exist"));
  EXPECT_FALSE(engine.setMailSettings("ops@example.test", "mx"));
  EXPECT_TRUE(log_.contains("the change is refused"));
  EXPECT_EQ(engine.settings().emailAddress, "");
  engine.fanControl().setAutoPwm(true);
  EXPECT_TRUE(log_.contains("in effect but not saved"));
  EXPECT_TRUE(engine.settings().autoPwm);
  engine.shutdown();
}

}  // namespace
}  // namespace osm::engine
