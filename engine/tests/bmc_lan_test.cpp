// The whole engine in BMC mode over the lan: transport, against OpenIPMI's
// ipmi_sim on loopback: the reload and poll, an alert when the simulator's
// console pushes a temperature past its limit, and the event log and inventory
// served by GetListData, agreeing with FreeIPMI's ipmi-sel on the same BMC.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_on_bmc.h"
#include "ipmi_sim_process.h"
#include "procedures.h"

namespace osm::engine {
namespace {

class BmcOverLanTest : public testing::EngineOnBmc {
 protected:
  BmcOverLanTest() { startEngine(ipmi::openTransport(sim_.transportSetting(), sim_.credentials()), loader_); }
  ~BmcOverLanTest() override { stopEngine(); }

  ipmi::testing::IpmiSimProcess sim_;
  testing::FakeLoader loader_;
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
  const std::string sel = sim_.freeIpmi("ipmi-sel", "--no-header-output --comma-separated-output");
  const auto entries = static_cast<size_t>(std::count(sel.begin(), sel.end(), '\n'));
  EXPECT_GT(entries, 5u);
  EXPECT_EQ(p.getListData(0x04110000).data, testing::le32(static_cast<uint32_t>(entries)));
  EXPECT_EQ(p.getListData(0x04120001).data.size(), 16u);
  EXPECT_EQ(p.getListData(0x01133006).data, "2025/05/04 21:30:00");
  EXPECT_EQ(p.getListData(0x01143007).data, "Orlan Systems");
}

}  // namespace
}  // namespace osm::engine
