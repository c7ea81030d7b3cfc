// The whole engine in BMC mode over the lan: transport, against OpenIPMI's
// ipmi_sim on loopback: the reload and poll, an alert when the simulator's
// console pushes a temperature past its limit, and the event log and inventory
// served by GetListData, agreeing with FreeIPMI's ipmi-sel on the same BMC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine.h"
#include "fake_hardware.h"
#include "ipmi/transport.h"
#include "ipmi_sim_process.h"
#include "procedures.h"

namespace osm::engine {
namespace {

namespace fs = std::filesystem;

std::string le32(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                     static_cast<char>(v >> 24)};
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

class BmcOverLanTest : public ::testing::Test {
 protected:
  BmcOverLanTest() : dir_(fs::temp_directory_path() / ("osm-bmc-lan-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    testing::installFake(&fake_);
    fake_.flags = {{0x01, {0, 1, 0, 0}}};  // mail on CPU1 Temp
    engine_ = std::make_unique<Engine>(
        EngineEnvironment{.dataDir = dir_.string(),
                          .loader = loader_,
                          .clock = clock_,
                          .log = log_,
                          .bmcTransport = ipmi::openTransport(sim_.transportSetting(), sim_.credentials()),
                          .hostLookup = [] { return HostIdentity{"srv", {}}; }});
    engine_->startup();
  }
  ~BmcOverLanTest() override {
    engine_->shutdown();
    engine_.reset();
    testing::installFake(nullptr);
    fs::remove_all(dir_);
  }

  std::string alertLog() {
    std::ifstream in(dir_ / kAlertLogFileName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  SensorState stateOf(uint8_t number) {
    for (const SensorState& s : engine_->sensorStates())
      if (s.sensorNumber == number) return s;
    return {};
  }
  size_t selLinesOfIpmiSel() {
    const std::string out = run("ipmi-sel -h 127.0.0.1:" + std::to_string(sim_.lanPort()) +
                                " -u osm -p osmpass -l ADMIN -I 3 -W opensesspriv --driver-type=LAN_2_0 --quiet-cache"
                                " --sdr-cache-directory=" + dir_.string() +
                                " --no-header-output --comma-separated-output 2>/dev/null");
    return static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
  }

  ipmi::testing::IpmiSimProcess sim_;
  fs::path dir_;
  testing::FakeHardware fake_;
  testing::FakeLoader loader_;
  testing::FixedClock clock_;
  testing::CapturingLog log_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(BmcOverLanTest, MonitorsTheBmcAndAlertsOnItsReadings) {
  ASSERT_EQ(engine_->mode(), EngineMode::kBmc);
  ASSERT_EQ(engine_->reloadNow(), 0);
  EXPECT_EQ(engine_->records().size(), 33u);
  ASSERT_EQ(engine_->pollNow(), 0);
  EXPECT_EQ(stateOf(0x01).reading[0], 45);
  EXPECT_EQ(alertLog().find("CPU1 Temp"), std::string::npos);

  ASSERT_TRUE(sim_.console("sensor_set_value 0x20 0 1 90 1"));
  ASSERT_EQ(engine_->pollNow(), 0);
  EXPECT_EQ(stateOf(0x01).reading[0], 90);
  EXPECT_TRUE(stateOf(0x01).reading[2] & 0x10);
  EXPECT_NE(alertLog().find("CPU1 Temp"), std::string::npos) << alertLog();
}

TEST_F(BmcOverLanTest, EventLogAndInventoryThroughGetListData) {
  ASSERT_NE(engine_->bmc(), nullptr);
  ASSERT_TRUE(sim_.console("sensor_set_value 0x20 0 1 90 1"));  // logs the going-high events
  ASSERT_EQ(engine_->bmc()->readEventLog(), 0);
  ASSERT_EQ(engine_->bmc()->readInventory(), 0);
  EngineProcedures p(*engine_);
  const size_t entries = selLinesOfIpmiSel();
  EXPECT_GT(entries, 5u);
  EXPECT_EQ(p.getListData(0x04110000).data, le32(static_cast<uint32_t>(entries)));
  EXPECT_EQ(p.getListData(0x04120001).data.size(), 16u);
  EXPECT_EQ(p.getListData(0x01133006).data, "2025/05/04 21:30:00");
  EXPECT_EQ(p.getListData(0x01143007).data, "Orlan Systems");
}

}  // namespace
}  // namespace osm::engine
