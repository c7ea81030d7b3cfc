// osmctl against a real engine on the simulated board: logon from a password
// file or the environment, table and JSON output, changes, confirmations and
// the exit codes that tell failures apart.
#include <gtest/gtest.h>

#include <memory>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine_harness.h"

namespace osm::ctl {
namespace {

using client::testing::EngineHarness;

struct Outcome {
  int exitCode;
  std::string output;  // stdout and stderr
};

class OsmctlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    harness_ = std::make_unique<EngineHarness>();
    harness_->start();
    std::ofstream(passwordFile()) << "secret\n";
  }
  static void TearDownTestSuite() { harness_.reset(); }
  static std::string passwordFile() { return (harness_->configHome() / "password").string(); }

  // The full unwinder: OpenSSL has no frame pointers, and the suppression names a
  // frame below its allocator.
  static constexpr const char* kLeakCheckOptions =
      "LSAN_OPTIONS=print_suppressions=0:fast_unwind_on_malloc=0:suppressions=" OSM_LSAN_SUPPRESSIONS;

  // osmctl with the admin's credentials unless `login` says otherwise; stdin is not a terminal.
  static Outcome osmctl(const std::string& arguments, const std::string& login = "") {
    const std::string logon =
        login.empty() ? "--server " + harness_->server() + " --user admin --password-file " + passwordFile() : login;
    const std::string command = std::string(kLeakCheckOptions) + " " OSM_OSMCTL " " + logon + " " +
                                arguments + " </dev/null 2>&1";
    Outcome outcome{-1, {}};
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) outcome.output += buffer;
      const int status = ::pclose(pipe);
      outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcome;
  }

  static void expectExit(const std::string& arguments, int exitCode) {
    const Outcome outcome = osmctl(arguments);
    EXPECT_EQ(outcome.exitCode, exitCode) << "osmctl " << arguments << "\n" << outcome.output;
  }

  static std::unique_ptr<EngineHarness> harness_;
};

std::unique_ptr<EngineHarness> OsmctlTest::harness_;

TEST_F(OsmctlTest, ListsSensorsAsATableAndAsJson) {
  Outcome table;
  for (int i = 0; i < 100 && table.output.find("CPU1 Fan") == std::string::npos; ++i) table = osmctl("sensors");
  EXPECT_EQ(table.exitCode, 0) << table.output;
  EXPECT_NE(table.output.find("SENSOR"), std::string::npos) << table.output;
  EXPECT_NE(table.output.find("RPM"), std::string::npos);
  const Outcome json = osmctl("--json sensors");
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.output.front(), '[');
  EXPECT_NE(json.output.find("\"name\":\"CPU1 Temp\",\"unit\":\"C\""), std::string::npos) << json.output;
  const Outcome board = osmctl("--json board");
  EXPECT_EQ(board.output, "{\"board_model\":26,\"sensors\":12}\n");
}

TEST_F(OsmctlTest, PasswordFromTheEnvironmentNeverFromTheCommandLine) {
  const std::string viaEnvironment = "--server " + harness_->server() + " --user admin";
  EXPECT_EQ(std::system((std::string(kLeakCheckOptions) + " OSM_PASSWORD=secret " OSM_OSMCTL " " +
                         viaEnvironment +
                         " board >/dev/null 2>&1").c_str()),
            0);
  const Outcome argv = osmctl("board", viaEnvironment + " --password secret");
  EXPECT_EQ(argv.exitCode, 2);
  EXPECT_NE(argv.output.find("never taken from the command line"), std::string::npos);
}

TEST_F(OsmctlTest, ExitCodesTellFailuresApart) {
  std::ofstream(harness_->configHome() / "wrong") << "wrong\n";
  const std::string wrong = "--server " + harness_->server() + " --user admin --password-file " +
                            (harness_->configHome() / "wrong").string();
  EXPECT_EQ(osmctl("board", wrong).exitCode, 3);
  expectExit("frobnicate", 2);
  expectExit("set-flags 1 2 0 0 0", 2);
  expectExit("set-limits 99 1 0", 5);  // no such sensor
  EXPECT_EQ(osmctl("board", "--server 127.0.0.1:1 --user admin --password-file " + passwordFile()).exitCode, 4);
}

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
  expectExit("reboot", 6);
  EXPECT_EQ(harness_->actions().find("reboot"), std::string::npos);
  expectExit("--yes reboot", 0);
  const Outcome log = osmctl("alert-log show");
  EXPECT_EQ(log.exitCode, 0);
  EXPECT_NE(log.output.find("Reboot command from OSM"), std::string::npos) << log.output;
}

}  // namespace
}  // namespace osm::ctl
