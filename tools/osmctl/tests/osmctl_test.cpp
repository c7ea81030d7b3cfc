// osmctl against a real engine on the simulated board: logon from a password
// file or the environment, table and JSON output, changes, confirmations and
// the exit codes that tell failures apart.
#include <gtest/gtest.h>

#include <memory>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "boardsim_process.h"
#include "engine_harness.h"
#include "testing/command_output.h"

namespace osm::ctl {
namespace {

using client::testing::EngineHarness;

// Result of one osmctl run through the shell.
struct Outcome {
  int exitCode;
  std::string output;  // stdout and stderr
};

// The full unwinder: OpenSSL has no frame pointers, and the suppression names a
// frame below its allocator.
constexpr const char* kLeakCheckOptions =
    "LSAN_OPTIONS=print_suppressions=0:fast_unwind_on_malloc=0:suppressions=" OSM_LSAN_SUPPRESSIONS;

// One engine harness is shared by every test in the suite, so settings changed by one test stay
// for the tests after it.
class OsmctlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    harness_ = std::make_unique<EngineHarness>();
    harness_->start();
    // Written once for the whole suite. The trailing newline is dropped when osmctl reads the
    // line.
    std::ofstream(passwordFile()) << "secret\n";
  }
  static void TearDownTestSuite() { harness_.reset(); }
  static std::string passwordFile() { return (harness_->configHome() / "password").string(); }

  // osmctl with the admin's credentials unless `login` says otherwise; stdin is not a terminal.
  static Outcome osmctl(const std::string& arguments, const std::string& login = "") {
    // A non-empty login replaces the whole logon, so the caller must give the server and user as
    // well.
    const std::string logon =
        login.empty() ? "--server " + harness_->server() + " --user admin --password-file " + passwordFile() : login;
    // Merging stderr into stdout lets tests search error messages in output. The leak-check
    // options go first as an environment assignment for osmctl.
    const std::string command = std::string(kLeakCheckOptions) + " " OSM_OSMCTL " " + logon + " " +
                                arguments + " </dev/null 2>&1";
    osm::testing::CommandOutcome ran = osm::testing::runCommand(command);
    return Outcome{ran.exitCode, std::move(ran.output)};
  }

  // On a mismatch, the failure message shows both the arguments and everything osmctl printed.
  static void expectExit(const std::string& arguments, int exitCode) {
    const Outcome outcome = osmctl(arguments);
    EXPECT_EQ(outcome.exitCode, exitCode) << "osmctl " << arguments << "\n" << outcome.output;
  }

  static std::unique_ptr<EngineHarness> harness_;
};

std::unique_ptr<EngineHarness> OsmctlTest::harness_;

// The table must have its heading row and units. JSON output must be an array with name and unit
// adjacent, and board output must match exactly, trailing newline included.
TEST_F(OsmctlTest, ListsSensorsAsATableAndAsJson) {
  Outcome table;
  // The sensor may not show up in the list at once, so the command is retried up to 100 times
  // until "CPU1 Fan" appears.
  for (int i = 0; i < 100 && table.output.find("CPU1 Fan") == std::string::npos; ++i) table = osmctl("sensors");
  EXPECT_EQ(table.exitCode, 0) << table.output;
  EXPECT_NE(table.output.find("SENSOR"), std::string::npos) << table.output;
  EXPECT_NE(table.output.find("RPM"), std::string::npos);
  const Outcome json = osmctl("--json sensors");
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.output.front(), '[');
  EXPECT_NE(json.output.find("\"name\":\"CPU1 Temp\",\"unit\":\"C\""), std::string::npos) << json.output;
  const Outcome board = osmctl("--json board");
  // Exact match, so key order, spacing and the final newline all matter.
  EXPECT_EQ(board.output, "{\"board_model\":26,\"sensors\":12}\n");
}

TEST_F(OsmctlTest, PasswordFromTheEnvironmentNeverFromTheCommandLine) {
  const std::string viaEnvironment = "--server " + harness_->server() + " --user admin";
  // std::system returns a wait status, and 0 here means osmctl exited with 0 after reading the
  // password from OSM_PASSWORD.
  EXPECT_EQ(std::system((std::string(kLeakCheckOptions) + " OSM_PASSWORD=secret " OSM_OSMCTL " " +
                         viaEnvironment +
                         " board >/dev/null 2>&1").c_str()),
            0);
  // Passing login replaces the password-file logon, so only --password carries the secret here,
  // and osmctl must refuse it with usage code 2.
  const Outcome argv = osmctl("board", viaEnvironment + " --password secret");
  EXPECT_EQ(argv.exitCode, 2);
  EXPECT_NE(argv.output.find("never taken from the command line"), std::string::npos);
}

TEST_F(OsmctlTest, ExitCodesTellFailuresApart) {
  // A second file with a different password, used to provoke a failed logon.
  std::ofstream(harness_->configHome() / "wrong") << "wrong\n";
  const std::string wrong = "--server " + harness_->server() + " --user admin --password-file " +
                            (harness_->configHome() / "wrong").string();
  // A logon that is refused must give 3, kept apart from usage errors (2), a server that cannot be
  // reached (4) and a failed operation (5).
  EXPECT_EQ(osmctl("board", wrong).exitCode, 3);
  expectExit("frobnicate", 2);
  // Bad arguments to a known command count as usage errors, just like an unknown command.
  expectExit("set-flags 1 2 0 0 0", 2);
  expectExit("set-limits 99 1 0", 5);  // no such sensor
  // Nothing is expected to listen on port 1, so the connection fails and the run gives 4.
  EXPECT_EQ(osmctl("board", "--server 127.0.0.1:1 --user admin --password-file " + passwordFile()).exitCode, 4);
}

// Each change is expected to succeed. Mail and auto-fan settings are read back as exact JSON to
// show they were stored.
TEST_F(OsmctlTest, ChangesSettingsAndAsksBeforeARebootWhenNoOneCanAnswer) {
  expectExit("monitor-period 1", 0);
  expectExit("set-flags 1 1 1 0 0", 0);
  expectExit("commit", 0);
  expectExit("mail set ops@alerts.test mx.alerts.test", 0);
  EXPECT_EQ(osmctl("--json mail").output, "{\"addresses\":\"ops@alerts.test\",\"server\":\"mx.alerts.test\"}\n");
  expectExit("auto-fan on", 0);
  EXPECT_EQ(osmctl("--json auto-fan").output, "{\"auto_fan\":true}\n");
  expectExit("auto-fan off", 0);
  expectExit("watchdog set 5", 0);
  expectExit("watchdog stop", 0);

  expectExit("alert-log clear", 0);
  // stdin is /dev/null, so the reboot question cannot be answered. osmctl must stop with 6, and
  // the harness must record no reboot.
  expectExit("reboot", 6);
  EXPECT_EQ(harness_->actions().find("reboot"), std::string::npos);
  // --yes skips the question. The reboot then shows up as an entry in the alert log, which was
  // cleared just above.
  expectExit("--yes reboot", 0);
  const Outcome log = osmctl("alert-log show");
  EXPECT_EQ(log.exitCode, 0);
  EXPECT_NE(log.output.find("Reboot command from OSM"), std::string::npos) << log.output;
}

}  // namespace
}  // namespace osm::ctl

namespace osm::ctl {
namespace {

// Five records in a BMC's repository (the first five full sensor records of the
// sample BMC board): the sensor count is the client library's failure value.
std::string fiveSensorBmc() {
  // Builds a board description holding only a BMC, for a test where the sensor count itself is the
  // value under check.
  std::ifstream in(OSM_SOURCE_DIR "/boards/BMC01/board.sim");
  std::string text = "bmc\n", line;
  int records = 0;
  while (std::getline(in, line) && records < 7)
    if (line.rfind("sdr ", 0) == 0 && ++records > 2) text += line + "\n";  // skip the two locators
  return text;
}

// A count of five must come through as five sensors in both the board summary and the sensor list.
TEST(OsmctlFiveSensors, FiveSensorsAreACountNotAFailure) {
  EngineHarness harness(fiveSensorBmc());
  harness.start();
  std::ofstream(harness.configHome() / "password") << "secret\n";
  const std::string command = std::string(kLeakCheckOptions) + " " OSM_OSMCTL " --server " + harness.server() + " --user admin --password-file " +
                              (harness.configHome() / "password").string() + " --json ";
  const auto run = [&](const std::string& what) {
    return osm::testing::commandOutput(command + what + " </dev/null 2>&1");
  };
  // On failure this prints the harness log rather than osmctl's output.
  EXPECT_NE(run("board").find("\"sensors\":5"), std::string::npos) << harness.log();
  const std::string sensors = run("sensors");
  EXPECT_EQ(sensors.front(), '[') << sensors;
  EXPECT_NE(sensors.find("\"name\":\"Ambient Temp\""), std::string::npos) << sensors;
  // The list must reach index 5, so the last record is listed and not dropped.
  EXPECT_NE(sensors.find("\"index\":5"), std::string::npos) << sensors;
}

}  // namespace
}  // namespace osm::ctl

namespace osm::ctl {
namespace {

// Runs osmctl with the given environment assignments in front. The echo adds "exit=N" to the
// output, so a test can check the exit status in the same string.
std::string runLocal(const std::string& environment, const std::string& arguments) {
  return osm::testing::commandOutput(environment + " " + kLeakCheckOptions + " " OSM_OSMCTL " " + arguments +
                                     " </dev/null 2>&1; echo \"exit=$?\"");
}

// The update commands on the BMC server itself, against the simulated BMC.
TEST(OsmctlBmcUpdates, SdrFruAndFirmwareThroughTheUpdateLibrary) {
  // This test needs no engine. osmctl talks straight to a simulated BMC through the device named
  // in OSM_IPMI.
  auto sim = boardsim::testing::BoardSimProcess::fromFile(OSM_SOURCE_DIR "/boards/BMC01/board.sim");
  // OSM_FWBURN_SETTLE_MS=0 sets the firmware settle time to zero for this run.
  const std::string environment = "OSM_IPMI=" + sim.deviceSetting() + " OSM_FWBURN_SETTLE_MS=0";
  const std::string dir = ::testing::TempDir();

  // The repository file is written with CRLF line endings. After the update, the simulator must
  // hold exactly the one data line.
  std::ofstream(dir + "sdr.txt") << "_SDR\r\n_SDR_TYPE 02\r\n_REC_LEN 00 10\r\n"
                                    "01 00 51 C0 0B 01 02 03 04 05 06 07 08 09 0A 0B\r\n";
  EXPECT_EQ(runLocal(environment, "--json sdr update " + dir + "sdr.txt"), "{\"done\":true,\"result\":1}\nexit=0\n");
  EXPECT_EQ(sim.ctlText({"bmc", "sdr"}), "01 00 51 C0 0B 01 02 03 04 05 06 07 08 09 0A 0B\n");

  // The FRU update must land in the simulator, which is then checked by reading 4 bytes through
  // its control interface.
  std::ofstream(dir + "fru.txt") << "_SEE_PRODUCT\r\n01 00 19 C3 'ABC' C1\r\n";
  EXPECT_EQ(runLocal(environment, "fru update " + dir + "fru.txt"), "the FRU update done (result 1)\nexit=0\n");
  EXPECT_EQ(sim.ctlText({"bmc", "fru", "8", "4"}), "01 02 19 C3\n");

  // Opened in binary mode so the CRLF endings reach the file unchanged.
  std::ofstream image(dir + "image.s19", std::ios::binary);
  image << "S00F00007A6972636F6E2E62696E0045\r\nS3150000400000112233445566778899AABBCCDDEEFF00\r\nS70500000000FA\r\n";
  image.close();
  // The flash result is checked through the JSON output and by reading back the first four data
  // bytes of the S3 record from simulator flash.
  EXPECT_EQ(runLocal(environment, "--json firmware flash " + dir + "image.s19"),
            "{\"done\":true,\"result\":122}\nexit=0\n");
  EXPECT_EQ(sim.ctlText({"bmc", "flash", "0xF04000", "4"}), "00 11 22 33\n");

  // With OSM_IPMI empty there is no device to reach, so the flash must fail with 5.
  EXPECT_NE(runLocal("OSM_IPMI=", "firmware flash " + dir + "image.s19").find("exit=5"), std::string::npos);
  // sdr update without a file argument is a usage error, 2.
  EXPECT_NE(runLocal(environment, "sdr update").find("exit=2"), std::string::npos);
}

}  // namespace
}  // namespace osm::ctl

namespace osm::ctl {
namespace {

// The whole sample BMC (records, SEL, FRU) beside BRD15's chips.
std::string sampleBmc() {
  // Keeps every line that starts with bmc, sdr, sel or fru, so the whole BMC description is passed
  // on while all other lines are dropped.
  std::ifstream in(OSM_SOURCE_DIR "/boards/BMC01/board.sim");
  std::string text, line;
  while (std::getline(in, line))
    if (line.rfind("bmc", 0) == 0 || line.rfind("sdr ", 0) == 0 || line.rfind("sel ", 0) == 0 ||
        line.rfind("fru ", 0) == 0)
      text += line + "\n";
  return text;
}

// An engine fed with the full sample BMC must decode event log entries with time, sensor name and
// event text, print FRU fields as labelled lines, and list sensor states.
TEST(OsmctlBmcServer, EventLogInventoryAndStatusAtAGlance) {
  EngineHarness harness(sampleBmc());
  harness.start();
  std::ofstream(harness.configHome() / "password") << "secret\n";
  const std::string logon = "--server " + harness.server() + " --user admin --password-file " +
                            (harness.configHome() / "password").string() + " ";
  // An empty environment string, so only the leak-check options go in front of osmctl.
  const auto run = [&](const std::string& arguments) { return runLocal("", logon + arguments); };

  const std::string sel = run("--json sel");
  EXPECT_NE(sel.find("{\"id\":1,\"time\":\"2026-01-01 00:00:00\",\"sensor\":\"CPU1 Temp\","
                     "\"event\":\"upper critical going high\"}"),
            std::string::npos)
      << sel;
  EXPECT_NE(sel.find("\"sensor\":\"FAN1\",\"event\":\"lower critical going low\""), std::string::npos) << sel;
  EXPECT_NE(sel.find("exit=0"), std::string::npos);

  const std::string fru = run("fru");
  EXPECT_NE(fru.find("chassis part number: CHS-4410\n"), std::string::npos) << fru;
  EXPECT_NE(fru.find("board manufacturing date: 2025/05/04 21:30:00\n"), std::string::npos) << fru;
  EXPECT_NE(fru.find("product asset tag: ASSET-0042\n"), std::string::npos) << fru;

  EXPECT_NE(run("--json sensors").find("\"name\":\"CPU1 Temp\",\"unit\":\"C\""), std::string::npos);
  // The argument list is passed unchanged to the simulator's control interface, and the loop below
  // waits for the threshold text in the sensor list.
  harness.simulator().ctlText({"bmc", "raw", "1", "90"});  // BRD15 has a chip sensor of that name too
  std::string sensors;
  // The new state may not show up at once, so the sensor list is polled up to 200 times until an
  // upper critical crossing appears.
  for (int i = 0; i < 200 && sensors.find(">= upper critical") == std::string::npos; ++i) sensors = run("sensors");
  EXPECT_NE(sensors.find(">= upper non-critical, >= upper critical"), std::string::npos) << sensors;
  // Other sensors must still show an ok state beside the crossed one.
  EXPECT_NE(sensors.find(" ok"), std::string::npos) << sensors;
}

}  // namespace
}  // namespace osm::ctl
