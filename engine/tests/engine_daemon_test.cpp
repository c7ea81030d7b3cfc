// The osmdataengine program end to end: the board simulator with BRD15, the
// real hardware access and action libraries, a real SMTP server and DNS server
// in this test's own network namespace, and the engine's own data directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "testing/wait_until.h"
#include "engine_process.h"
#include "boardsim_process.h"
#include "dns_peer.h"
#include "smtp_peer.h"

namespace osm::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using boardsim::testing::BoardSimProcess;
using testing::EngineProcess;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

using ::osm::testing::waitUntil;

class EngineDaemonTest : public ::testing::Test {
 protected:
  EngineDaemonTest() {
    std::string pattern = (fs::temp_directory_path() / "osm-engine-e2e-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    data_ = dir_ / "data";
    fs::create_directories(data_);
    fs::copy_file(fs::path(OSM_BRD15_DIR) / "mbconfig.txt", data_ / "mbconfig.txt");
    fs::copy_file(OSM_MBCONF_FILE, data_ / "mbconf");
    writeFile(data_ / "osmde.cfg", "emailaddr=ops@alerts.test\nsmtpserver=alerts.test\n");
  }
  ~EngineDaemonTest() override { fs::remove_all(dir_); }

  EngineProcess startEngine(const fs::path& binary = OSM_ENGINE_BINARY, std::vector<std::string> env = {}) {
    env.push_back("OSM_ACTIONS_RECORD=" + (dir_ / "actions.log").string());
    // The directory the engine's RUNPATH names. A sanitizer build needs it spelled
    // out: its dlopen interceptor is the caller the loader sees, and that has no RUNPATH.
    env.push_back("LD_LIBRARY_PATH=" + (binary.parent_path().parent_path() / "lib").string());
    if (sim_) env.push_back("OSM_SMB_DEVICE=" + sim_->deviceSetting());
    return EngineProcess(binary, data_, dir_ / "engine.log", env);
  }
  void startSimulator() { sim_.emplace(BoardSimProcess::fromFile(fs::path(OSM_BRD15_DIR) / "board.sim")); }
  std::string alertLog() const { return readFile(data_ / "osmalert.log"); }
  // Returns once the engine has polled the sensor on the processor thermal chip
  // at this SMBus address (0x30: CPU1, 0x32: CPU2) `count` more times, seen in the
  // simulator's request log: one read of its temperature register per cycle. The
  // cycle before the last of them has then acted on what it read.
  void waitForPolls(const std::string& chip, size_t count) {
    const std::string read = "SmbusReadByte slave=" + chip + " ";
    const size_t seen = sim_->requestCount(read);
    ASSERT_TRUE(sim_->waitForRequests(read, seen + count, 60s)) << sim_->ctlText({"log"});
  }
  std::string actions() const { return readFile(dir_ / "actions.log"); }
  // The engine binary alone in a directory of its own, so that its RUNPATH
  // ($ORIGIN/../lib) finds only the libraries a test puts beside it.
  fs::path isolatedEngine() {
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "lib");
    fs::copy_file(OSM_ENGINE_BINARY, dir_ / "bin" / "osmdataengine");
    return dir_ / "bin" / "osmdataengine";
  }
  // Sets the four alert flag lines of one sensor (not a fan: no PWM line) in
  // the board configuration: its 12th to 15th lines after the name.
  void setAlertFlags(const std::string& sensor, const std::string& flags) {
    std::istringstream in(readFile(data_ / "mbconfig.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto name = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(sensor, 0) == 0 && l.find_first_not_of(" \r", sensor.size()) == std::string::npos;
    });
    ASSERT_NE(name, lines.end());
    for (size_t k = 0; k < 4; ++k) *(name + 11 + static_cast<long>(k)) = flags.substr(k, 1);
    std::string config;
    for (const std::string& line : lines) config += line + "\n";
    writeFile(data_ / "mbconfig.txt", config);
  }

  fs::path dir_, data_;
  std::optional<BoardSimProcess> sim_;
};

TEST_F(EngineDaemonTest, OverTemperatureMailsBeepsAndRecovers) {
  mailpeers::DnsPeer dns({{"alerts.test", "mx.alerts.test", 10}}, {{"mx.alerts.test", "127.0.0.2"}});
  mailpeers::SmtpPeer smtp({});
  startSimulator();
  EngineProcess engine = startEngine();
  ASSERT_TRUE(engine.waitForLog("started in engine mode 2, board model 26")) << engine.log();

  sim_->ctlText({"set", "CPU1 Temp", "95"});
  ASSERT_TRUE(waitUntil([&] { return alertLog().find("Email(First)") != std::string::npos; })) << engine.log();
  EXPECT_TRUE(std::regex_search(
      alertLog(), std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\tEmail\(First\)\t\tCPU1 Temp: Reading\(95\.000C\), )"
                             R"(Status\(>= upper critical threshold\)\t\t[^\t\r\n]+\r\n)")))
      << alertLog();
  auto mails = smtp.waitForMessages(1, 30s);
  ASSERT_EQ(mails.size(), 1u) << engine.log();
  EXPECT_EQ(mails[0].rcptTo, std::vector<std::string>{"ops@alerts.test"});
  EXPECT_NE(mails[0].data.find("Orlan System Monitor ALERT Occur MESSAGE:\r\n"
                               "CPU1 Temp: Reading(95.000C), Status(>= upper critical threshold)"),
            std::string::npos)
      << mails[0].data;
  // A beep on every poll while the status stays masked.
  ASSERT_TRUE(waitUntil([&] { return countOf(actions(), "beep 4\n") >= 3; }));

  sim_->ctlText({"set", "CPU1 Temp", "45"});
  ASSERT_TRUE(waitUntil([&] { return alertLog().find("Email(Recover)") != std::string::npos; }));
  EXPECT_NE(alertLog().find("\tEmail(Recover)\t\tCPU1 Temp: Reading(45.000C), Status(The sensor reading is OK)\t\t"),
            std::string::npos);
  mails = smtp.waitForMessages(2, 30s);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_NE(mails[1].data.find("ALERT Recorver MESSAGE:\r\nCPU1 Temp: Reading(45.000C)"), std::string::npos);
  const size_t beeps = countOf(actions(), "beep 4\n");
  waitForPolls("0x30", 2);
  EXPECT_EQ(countOf(actions(), "beep 4\n"), beeps);
  EXPECT_EQ(engine.stop(), 0);
  EXPECT_EQ(countOf(alertLog(), "Email("), 2u);
}

TEST_F(EngineDaemonTest, PowerDownAndRebootOncePerChangeIntoAMaskedState) {
  setAlertFlags("CPU2 Temp", "0011");
  startSimulator();
  EngineProcess engine = startEngine();
  ASSERT_TRUE(engine.waitForLog("started in engine mode 2"));

  sim_->ctlText({"set", "CPU2 Temp", "95"});
  ASSERT_TRUE(waitUntil([&] { return actions().find("reboot") != std::string::npos; })) << engine.log();
  waitForPolls("0x32", 2);  // more polls in the same state
  sim_->ctlText({"set", "CPU2 Temp", "97"});
  waitForPolls("0x32", 2);
  EXPECT_EQ(actions(), "poweroff\nreboot\n");

  sim_->ctlText({"set", "CPU2 Temp", "45"});
  waitForPolls("0x32", 2);
  sim_->ctlText({"set", "CPU2 Temp", "95"});
  ASSERT_TRUE(waitUntil([&] { return countOf(actions(), "reboot") == 2; }));
  EXPECT_EQ(actions(), "poweroff\nreboot\npoweroff\nreboot\n");
  EXPECT_EQ(countOf(alertLog(), "\tPower down\t\tCPU2 Temp: Reading(95.000C)"), 2u);
  EXPECT_EQ(countOf(alertLog(), "\tReboot\t\tCPU2 Temp: Reading(95.000C)"), 2u);
  EXPECT_EQ(engine.stop(), 0);
}

TEST_F(EngineDaemonTest, ChipThatStopsAnsweringIsLoggedAndMonitoringGoesOn) {
  startSimulator();
  EngineProcess engine = startEngine();
  ASSERT_TRUE(engine.waitForLog("started in engine mode 2"));
  sim_->ctlText({"chip", "cpu1", "off"});
  ASSERT_TRUE(engine.waitForLog("gives no reading")) << engine.log();
  sim_->ctlText({"chip", "cpu1", "on"});
  EXPECT_TRUE(engine.waitForLog("reads again")) << engine.log();
  EXPECT_EQ(engine.stop(), 0);
  EXPECT_EQ(readFile(data_ / "osmde.cfg"), "emailaddr=ops@alerts.test\nsmtpserver=alerts.test\n");
}

// A simulator restarted under the running engine: the outage and the recovery
// are logged once each, and readings (and the alerts they raise) resume.
TEST_F(EngineDaemonTest, ReadingsResumeAfterTheSimulatorIsRestarted) {
  setAlertFlags("CPU2 Temp", "0011");
  startSimulator();
  EngineProcess engine = startEngine();
  ASSERT_TRUE(engine.waitForLog("started in engine mode 2"));
  waitForPolls("0x32", 1);
  sim_->stop();
  ASSERT_TRUE(engine.waitForLog("no sensor gives a reading")) << engine.log();
  sim_->startAgain();
  ASSERT_TRUE(engine.waitForLog("readings resume")) << engine.log();
  sim_->ctlText({"set", "CPU2 Temp", "95"});
  EXPECT_TRUE(waitUntil([&] { return actions().find("reboot") != std::string::npos; })) << engine.log();
  EXPECT_EQ(countOf(engine.log(), "no sensor gives a reading"), 1u);
  EXPECT_EQ(countOf(engine.log(), "readings resume"), 1u);
  EXPECT_EQ(countOf(engine.log(), "gives no reading: keeping its last one"), 0u) << engine.log();
  EXPECT_EQ(engine.stop(), 0);
}

TEST_F(EngineDaemonTest, WithoutLibrariesTheEngineIdlesInModeZeroAndStops) {
  EngineProcess engine = startEngine(isolatedEngine());
  ASSERT_TRUE(engine.waitForLog("started in engine mode 0")) << engine.log();
  EXPECT_NE(engine.log().find("libkvsmdll.so not used"), std::string::npos);
  EXPECT_NE(engine.log().find("libkvact.so not used"), std::string::npos);
  EXPECT_EQ(engine.stop(), 0);
  EXPECT_FALSE(fs::exists(data_ / "osmalert.log"));
  EXPECT_EQ(readFile(data_ / "osmde.cfg"), "emailaddr=ops@alerts.test\nsmtpserver=alerts.test\n");
}

TEST_F(EngineDaemonTest, LibraryMissingOneExportIsNotUsed) {
  const fs::path engineBinary = isolatedEngine();
  fs::copy_file(OSM_FAKE_MISSING_EXPORT_LIBRARY, dir_ / "lib" / "libkvsmdll.so");
  fs::copy_file(fs::path(OSM_LIBRARY_DIR) / "libkvact.so", dir_ / "lib" / "libkvact.so");
  EngineProcess engine = startEngine(engineBinary);
  ASSERT_TRUE(engine.waitForLog("started in engine mode 0")) << engine.log();
  EXPECT_NE(engine.log().find("lacks the export GetSensorReading"), std::string::npos);
  EXPECT_EQ(engine.stop(), 0);
  EXPECT_EQ(readFile(data_ / "osmde.cfg"), "emailaddr=ops@alerts.test\nsmtpserver=alerts.test\n");
}

TEST_F(EngineDaemonTest, RefusedConfigurationLeavesModeZeroAndTheSettings) {
  // Neither the configuration nor a record for the board number: nothing to monitor.
  writeFile(data_ / "mbconfig.txt", "this is no board configuration\n");
  fs::remove(data_ / "mbconf");
  startSimulator();
  EngineProcess engine = startEngine();
  ASSERT_TRUE(engine.waitForLog("started in engine mode 0")) << engine.log();
  EXPECT_NE(engine.log().find("refused the board configuration"), std::string::npos);
  EXPECT_EQ(engine.stop(), 0);
  EXPECT_EQ(readFile(data_ / "osmde.cfg"), "emailaddr=ops@alerts.test\nsmtpserver=alerts.test\n");
}

TEST_F(EngineDaemonTest, CorruptSettingsFileKeepsEveryReadableSetting) {
  writeFile(data_ / "osmde.cfg", std::string("\x7f" "ELF\x02\x01\0\0\n", 9) + "emailaddr=ops@alerts.test\n" +
                                     std::string(300, '\xff') + "\nsmtpserver=alerts.test\n" + std::string(5000, '\0'));
  startSimulator();
  EngineProcess engine = startEngine();
  ASSERT_TRUE(engine.waitForLog("started in engine mode 2")) << engine.log();
  EXPECT_EQ(readFile(data_ / "osmde.cfg"), "emailaddr=ops@alerts.test\nsmtpserver=alerts.test\n");
  EXPECT_EQ(engine.stop(), 0);
  EXPECT_EQ(readFile(data_ / "osmde.cfg"), "emailaddr=ops@alerts.test\nsmtpserver=alerts.test\n");
}

TEST_F(EngineDaemonTest, MissingDataDirectoryIsReportedAndTheEngineStillRuns) {
  startSimulator();
  fs::remove_all(data_);
  EngineProcess engine = startEngine();
  ASSERT_TRUE(engine.waitForLog("started in engine mode 0")) << engine.log();
  EXPECT_NE(engine.log().find("does not exist"), std::string::npos);
  EXPECT_EQ(engine.stop(), 0);
  EXPECT_NE(engine.log().find("cannot write the settings file"), std::string::npos);
}

TEST_F(EngineDaemonTest, StopDuringASlowReloadEndsPromptly) {
  const fs::path engineBinary = isolatedEngine();
  fs::copy_file(OSM_FAKE_SLOW_LIBRARY, dir_ / "lib" / "libkvsmdll.so");
  EngineProcess engine = startEngine(engineBinary);
  ASSERT_TRUE(engine.waitForLog("started in engine mode 2")) << engine.log();
  // Inside a reload of 1000 records at 50 ms each.
  ASSERT_TRUE(engine.waitForLog("fake kvsmdll: reading record 2 of 1000")) << engine.log();
  // Far below the 50 s the reload would take: the stop aborts it.
  EXPECT_EQ(engine.stop(20s), 0) << engine.log();
  EXPECT_NE(engine.log().find("stopped"), std::string::npos);
}

}  // namespace
}  // namespace osm::engine
