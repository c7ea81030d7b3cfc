// Engine mode 1 against the board simulator's BMC on the sample board BMC01:
// the reload in 16-byte pieces, the poll through Get Sensor Reading and an
// alert from it, the event log and inventory served by GetListData, the BMC
// watchdog, and CommitSDR through the real libfwburn.so.
#include <gtest/gtest.h>

#include <cstdlib>

#include "boardsim_process.h"
#include "engine_on_bmc.h"
#include "ipmi/transport.h"
#include "procedures.h"

namespace osm::engine {
namespace {

// The fakes for the hardware and action libraries; the real update library,
// by its path: under the address sanitizer dlopen runs from the sanitizer's
// runtime, which does not search the test's RUNPATH.
class BmcModeLoader final : public LibraryLoader {
 public:
  std::unique_ptr<LoadedLibrary> load(const char* fileName, std::string& error) override {
    if (std::string(fileName) == kFirmwareLibraryName) return real_.load(OSM_FWBURN_LIBRARY, error);
    return fakes_.load(fileName, error);
  }

 private:
  testing::FakeLoader fakes_;
  DynamicLibraryLoader real_;
};

class BmcModeTest : public testing::EngineOnBmc {
 protected:
  BmcModeTest() : sim_(boardsim::testing::BoardSimProcess::fromFile(OSM_SOURCE_DIR "/boards/BMC01/board.sim")) {
    ::setenv("OSM_IPMI", sim_.deviceSetting().c_str(), 1);
    ::setenv("OSM_FWBURN_SETTLE_MS", "0", 1);
    startEngine(ipmi::openTransport(sim_.deviceSetting()), loader_);
  }
  ~BmcModeTest() override { stopEngine(); }

  boardsim::testing::BoardSimProcess sim_;
  BmcModeLoader loader_;
};

TEST_F(BmcModeTest, ReloadPollAndAnAlertFromTheBmcsReadings) {
  ASSERT_EQ(engine_->mode(), EngineMode::kBmc);
  ASSERT_EQ(engine_->reloadNow(), 0);
  EXPECT_EQ(engine_->records().size(), 33u);
  EXPECT_EQ(engine_->sensorStates().size(), 31u);
  ASSERT_EQ(engine_->pollNow(), 0);
  EXPECT_EQ(stateOf(0x01).reading[0], 45);
  EXPECT_EQ(alertLog().find("CPU1 Temp"), std::string::npos);

  sim_.ctlText({"set", "CPU1 Temp", "90"});
  ASSERT_EQ(engine_->pollNow(), 0);
  EXPECT_EQ(stateOf(0x01).reading[0], 90);
  EXPECT_TRUE(stateOf(0x01).reading[2] & 0x10);
  EXPECT_NE(alertLog().find("CPU1 Temp"), std::string::npos) << alertLog();
}

TEST_F(BmcModeTest, EventLogAndInventoryThroughGetListData) {
  ASSERT_NE(engine_->bmc(), nullptr);
  ASSERT_EQ(engine_->bmc()->readEventLog(), 0);
  ASSERT_EQ(engine_->bmc()->readInventory(), 0);
  EngineProcedures p(*engine_);
  EXPECT_EQ(p.getListData(0x04110000).data, testing::le32(5));
  // Newest first: the last entry read (the intrusion, sensor 42h) is item 1.
  const std::string newest = p.getListData(0x04120001).data;
  ASSERT_EQ(newest.size(), 16u);
  EXPECT_EQ(static_cast<uint8_t>(newest[11]), 0x42);
  EXPECT_EQ(p.getListData(0x04120006).result, 232);
  EXPECT_EQ(p.getListData(0x01121000).data, testing::le32(3));  // chassis: type and two fields
  EXPECT_EQ(p.getListData(0x01123003).data, "17");
  EXPECT_EQ(p.getListData(0x01133006).data, "2025/05/04 21:30:00");
  EXPECT_EQ(p.getListData(0x01141000).data, testing::le32(7));
  EXPECT_EQ(p.getListData(0x01143007).data, "Orlan Systems");

  // A new event from outside is read at the next event log read.
  sim_.ctlText({"bmc", "sel-add", "00000200000000200004010171590055"});
  ASSERT_EQ(engine_->bmc()->readEventLog(), 0);
  EXPECT_EQ(p.getListData(0x04110000).data, testing::le32(6));
}

TEST_F(BmcModeTest, WatchdogArmsAndDisarmsTheBmcs) {
  EngineProcedures p(*engine_);
  EXPECT_EQ(p.getWatchdog(), 1);
  ASSERT_EQ(p.setWatchdog(200), 1);  // the BMC's limit is 100 minutes
  EXPECT_EQ(sim_.ctlText({"bmc", "watchdog"}).substr(0, 42), "set=1 running=1 expired=0 countdown=60000 ");
  ASSERT_EQ(p.putWatchdog(), 1);
  EXPECT_EQ(sim_.ctlText({"bmc", "watchdog"}).substr(0, 16), "set=1 running=0 ");
}

TEST_F(BmcModeTest, CommitSdrRewritesTheRepositoryThroughTheUpdateLibrary) {
  ASSERT_EQ(engine_->reloadNow(), 0);
  EngineProcedures p(*engine_);
  const auto indexOf = [&p](const std::string& wanted) {
    for (int32_t i = 1; i <= 31; ++i) {
      std::string name;
      if (p.getSensorName(i, 64, name) == 1 && name == wanted) return i;
    }
    return 0;
  };
  const int32_t cpu1 = indexOf("CPU1 Temp");
  ASSERT_NE(cpu1, 0);
  ASSERT_EQ(p.setSensorLimit(cpu1, 80, 10), 1);
  sim_.ctlText({"log", "clear"});
  ASSERT_EQ(p.commitSdr(), 1);
  EXPECT_EQ(sim_.ctlText({"bmc", "counts"}).substr(0, 11), "records=33 ");
  EXPECT_NE(sim_.ctlText({"log"}).find("cmd=0x25"), std::string::npos);
  // The edited limit is what the BMC now holds (the records went newest first,
  // as the engine's list runs, so the order changed).
  ASSERT_EQ(engine_->reloadNow(), 0);
  std::optional<std::pair<double, double>> limits;
  ASSERT_EQ(p.getSensorLimit(indexOf("CPU1 Temp"), limits), 1);
  EXPECT_EQ(limits, std::pair(80.0, 10.0));
}

}  // namespace
}  // namespace osm::engine
