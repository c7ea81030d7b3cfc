// The metrics endpoint of a running osmdataengine on simulated boards, checked
// by Prometheus's own tools: promtool on the exposition, and the Prometheus
// server scraping two engines and answering queries through its HTTP API.
// Everything listens on loopback ports the kernel picks.
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include <regex>

#include "boardsim_process.h"
#include "child_process.h"
#include "engine_process.h"
#include "http_get.h"
#include "promtool_check.h"
#include "testing/wait_until.h"

namespace osm::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using boardsim::testing::BoardSimProcess;
using testing::EngineProcess;
using testing::httpGet;
using ::osm::testing::waitUntil;

// A free loopback port for a peer that cannot report the one it picked:
// bound and released at once (nothing else on this machine asks for one of
// these in between but the kernel's other callers).
uint16_t freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// One simulated board with its engine serving metrics on a port of its own.
struct MonitoredBoard {
  BoardSimProcess sim;
  EngineProcess engine;
  uint16_t port = 0;
};

class MetricsDaemonTest : public ::testing::Test {
 protected:
  MetricsDaemonTest() {
    std::string pattern = (fs::temp_directory_path() / "osm-metrics-e2e-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~MetricsDaemonTest() override {
    boards_.clear();
    fs::remove_all(dir_);
  }

  MonitoredBoard& startBoard(const std::string& model, const fs::path& engineBinary = OSM_ENGINE_BINARY) {
    const fs::path home = dir_ / (model + "-" + std::to_string(boards_.size()));
    const fs::path data = home / "data";
    fs::create_directories(data);
    fs::copy_file(fs::path(OSM_BOARDS_DIR) / model / "mbconfig.txt", data / "mbconfig.txt");
    fs::copy_file(fs::path(OSM_BOARDS_DIR) / "mbconf", data / "mbconf");
    BoardSimProcess sim = BoardSimProcess::fromFile(fs::path(OSM_BOARDS_DIR) / model / "board.sim");
    std::vector<std::string> env = {"OSM_ACTIONS_RECORD=" + (home / "actions.log").string(),
                                    "LD_LIBRARY_PATH=" + (engineBinary.parent_path().parent_path() / "lib").string(),
                                    "OSM_SMB_DEVICE=" + sim.deviceSetting()};
    EngineProcess engine(engineBinary, data, home / "engine.log", env, {"--metrics", "127.0.0.1:0"});
    boards_.push_back(std::make_unique<MonitoredBoard>(MonitoredBoard{std::move(sim), std::move(engine)}));
    MonitoredBoard& board = *boards_.back();
    const std::regex announced(R"(metrics at http://127\.0\.0\.1:(\d+)/metrics)");
    std::smatch match;
    const bool listening = waitUntil([&] {
      const std::string log = board.engine.log();
      if (!std::regex_search(log, match, announced)) return false;
      board.port = static_cast<uint16_t>(std::stoi(match[1].str()));
      return true;
    });
    EXPECT_TRUE(listening) << board.engine.log();
    return board;
  }

  static std::string scrape(const MonitoredBoard& board) {
    const auto answer = httpGet(board.port, "/metrics");
    return answer && answer->status == 200 ? answer->body : std::string();
  }
  static bool waitForScrape(const MonitoredBoard& board, const std::string& text) {
    return waitUntil([&] { return scrape(board).find(text) != std::string::npos; });
  }

  fs::path dir_;
  std::vector<std::unique_ptr<MonitoredBoard>> boards_;
};

TEST_F(MetricsDaemonTest, Brd15ExpositionPassesPromtoolAndFollowsTheBoard) {
  MonitoredBoard& board = startBoard("BRD15");
  ASSERT_TRUE(waitForScrape(board, "osm_temperature_celsius{sensor=\"CPU1 Temp\",number=")) << board.engine.log();
  const std::string text = scrape(board);
  for (const char* family : {"osm_voltage_volts{sensor=\"Vcore\"", "osm_fan_rpm{sensor=\"CPU1 Fan\"",
                             "osm_temperature_upper_critical_celsius{sensor=\"CPU1 Temp\"", "osm_engine_mode 2\n",
                             "osm_board_model 26\n", "osm_mail_queue_depth 0\n", "osm_last_successful_poll_timestamp_seconds "}) {
    EXPECT_NE(text.find(family), std::string::npos) << family << "\n" << text;
  }
  const auto checked = testing::promtoolCheckMetrics(text);
  EXPECT_EQ(checked.exitStatus, 0) << checked.output << "\n" << text;

  // A reading past its upper critical threshold shows in the next scrapes.
  board.sim.ctlText({"set", "CPU1 Temp", "95"});
  const std::regex hot(R"(osm_temperature_celsius\{sensor="CPU1 Temp",number="\d+"\} 95\n)");
  const std::regex crossed(R"(osm_sensor_threshold_crossed\{sensor="CPU1 Temp",number="\d+",threshold="upper_critical"\} 1\n)");
  EXPECT_TRUE(waitUntil([&] { return std::regex_search(scrape(board), crossed); })) << scrape(board);
  EXPECT_TRUE(std::regex_search(scrape(board), hot)) << scrape(board);
  EXPECT_EQ(board.engine.stop(), 0);
}

TEST_F(MetricsDaemonTest, ScrapesAreAnsweredWhileTheMonitorIsInsideTheHardwareLibrary) {
  // An engine whose hardware library takes 50 s to hand over its records.
  fs::create_directories(dir_ / "bin");
  fs::create_directories(dir_ / "lib");
  fs::copy_file(OSM_ENGINE_BINARY, dir_ / "bin" / "osmdataengine");
  fs::copy_file(OSM_FAKE_SLOW_LIBRARY, dir_ / "lib" / "libkvsmdll.so");
  MonitoredBoard& board = startBoard("BRD15", dir_ / "bin" / "osmdataengine");
  ASSERT_TRUE(board.engine.waitForLog("fake kvsmdll: reading record 2")) << board.engine.log();
  const auto answer = httpGet(board.port, "/metrics");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_NE(answer->body.find("osm_engine_mode 2\n"), std::string::npos);
  EXPECT_NE(answer->body.find("osm_polls_total 0\n"), std::string::npos);
  EXPECT_EQ(board.engine.stop(), 0);
}

TEST_F(MetricsDaemonTest, AFloodOfScrapesLeavesTheMonitorPolling) {
  MonitoredBoard& board = startBoard("BRD15");
  ASSERT_TRUE(waitForScrape(board, "osm_polls_total ")) << board.engine.log();
  // Connections that only hold a slot, and clients scraping back to back.
  std::vector<int> idle;
  for (int i = 0; i < 24; ++i) idle.push_back(testing::connectLoopback(board.port));
  std::atomic<bool> flooding{true};
  std::atomic<int> served{0};
  std::vector<std::jthread> clients;
  for (int i = 0; i < 4; ++i) {
    clients.emplace_back([&] {
      while (flooding) {
        if (const auto answer = httpGet(board.port, "/metrics"); answer && answer->status == 200) ++served;
      }
    });
  }
  // The monitor goes on reading CPU1's temperature once a cycle.
  const std::string read = "SmbusReadByte slave=0x30 ";
  const size_t seen = board.sim.requestCount(read);
  EXPECT_TRUE(board.sim.waitForRequests(read, seen + 3, 60s)) << board.engine.log();
  // This address's share is held by the idle connections; once they go, the
  // scrapers are served again.
  for (const int fd : idle) ::close(fd);
  EXPECT_TRUE(waitUntil([&] { return served.load() > 0; }));
  flooding = false;
  clients.clear();
  EXPECT_EQ(board.engine.stop(), 0);
}

// The series Prometheus holds for a query, as its HTTP API answers.
std::string prometheusQuery(uint16_t port, const std::string& encodedQuery) {
  const auto answer = httpGet(port, "/api/v1/query?query=" + encodedQuery);
  return answer && answer->status == 200 ? answer->body : std::string();
}

TEST_F(MetricsDaemonTest, PrometheusScrapesTwoEnginesAndAnswersQueries) {
  MonitoredBoard& brd15 = startBoard("BRD15");
  MonitoredBoard& brd20 = startBoard("BRD20");
  const std::string target15 = "127.0.0.1:" + std::to_string(brd15.port);
  const std::string target20 = "127.0.0.1:" + std::to_string(brd20.port);
  std::ofstream(dir_ / "prometheus.yml") << "global:\n"
                                            "  scrape_interval: 1s\n"
                                            "  evaluation_interval: 1s\n"
                                            "scrape_configs:\n"
                                            "  - job_name: osm\n"
                                            "    static_configs:\n"
                                            "      - targets: ['" << target15 << "', '" << target20 << "']\n"
                                            "rule_files: ['" OSM_FLEET_RULES "']\n";
  const uint16_t prometheusPort = freeLoopbackPort();
  mailpeers::ChildProcess prometheus(
      {"/usr/bin/prometheus", "--config.file=" + (dir_ / "prometheus.yml").string(),
       "--storage.tsdb.path=" + (dir_ / "tsdb").string(), "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort)},
      (dir_ / "prometheus.log").string());
  const auto prometheusLog = [&] {
    std::ifstream in(dir_ / "prometheus.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  // Both engines' System Temp, each under its own instance.
  const std::string systemTemp = "osm_temperature_celsius%7Bsensor%3D%22System%20Temp%22%7D";
  ASSERT_TRUE(waitUntil([&] {
    const std::string series = prometheusQuery(prometheusPort, systemTemp);
    return series.find("\"instance\":\"" + target15 + "\"") != std::string::npos &&
           series.find("\"instance\":\"" + target20 + "\"") != std::string::npos;
  })) << prometheusQuery(prometheusPort, systemTemp) << prometheusLog();
  EXPECT_NE(prometheusQuery(prometheusPort, "up").find("\"value\":["), std::string::npos);

  // A change on one board reaches Prometheus for that board only: past its
  // upper critical threshold (70 °C), which the fleet's alert rule mirrors.
  brd20.sim.ctlText({"set", "System Temp", "75"});
  const std::string brd20Temp = "osm_temperature_celsius%7Bsensor%3D%22System%20Temp%22%2Cinstance%3D%22" + target20 + "%22%7D";
  EXPECT_TRUE(waitUntil([&] { return prometheusQuery(prometheusPort, brd20Temp).find("\"75\"]") != std::string::npos; }))
      << prometheusQuery(prometheusPort, brd20Temp);
  const std::string brd15Temp = "osm_temperature_celsius%7Bsensor%3D%22System%20Temp%22%2Cinstance%3D%22" + target15 + "%22%7D";
  EXPECT_EQ(prometheusQuery(prometheusPort, brd15Temp).find("\"75\"]"), std::string::npos);
  const std::string firing = "ALERTS%7Balertname%3D%22OsmUpperCritical%22%2Calertstate%3D%22firing%22%7D";
  EXPECT_TRUE(waitUntil([&] {
    return prometheusQuery(prometheusPort, firing).find("\"instance\":\"" + target20 + "\"") != std::string::npos;
  })) << prometheusQuery(prometheusPort, firing) << prometheusLog();
  EXPECT_EQ(prometheusQuery(prometheusPort, firing).find("\"instance\":\"" + target15 + "\""), std::string::npos);
  // Every scrape was taken whole: no target is down.
  EXPECT_NE(prometheusQuery(prometheusPort, "min(up)").find("\"1\"]"), std::string::npos);
}

}  // namespace
}  // namespace osm::engine
