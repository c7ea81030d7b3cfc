// The lan: transport and the engine's BMC readers against OpenIPMI's ipmi_sim
// on loopback, cross-checked with FreeIPMI's tools reading the same simulator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "ipmi/analog_format.h"
#include "ipmi/bmc_readers.h"
#include "ipmi/linear_factors.h"
#include "ipmi/sdr_record.h"
#include "ipmi/sensor_reading.h"
#include "ipmi/storage_requests.h"
#include "ipmi_sim_process.h"

namespace osm::ipmi {
namespace {

using Bytes = std::vector<uint8_t>;

class LanIpmiSim : public ::testing::Test {
 protected:
  LanIpmiSim()
      : transport_(openTransport(sim_.transportSetting(), sim_.credentials())), bmc_(*transport_, nullptr) {}

  testing::IpmiSimProcess sim_;
  std::unique_ptr<Transport> transport_;
  BmcRequester bmc_;
};

double valueOf(const Bytes& record, uint8_t raw) {
  const LinearFactors f = decodeLinearFactors(record);
  const double x = decodeAnalog(raw, analogFormatOf(record));
  return (f.m * x + f.b * std::pow(10.0, f.offsetExponent)) * std::pow(10.0, f.resultExponent);
}

TEST_F(LanIpmiSim, RepositoryAndReadingsAgreeWithIpmiSensors) {
  ASSERT_TRUE(transport_->probe());
  std::vector<Bytes> records;
  ASSERT_EQ(readSdrRepository(bmc_, [&](Bytes r) { records.push_back(std::move(r)); }), 0);
  ASSERT_EQ(records.size(), 33u);

  ASSERT_TRUE(sim_.console("sensor_set_value 0x20 0 1 90 1"));
  // ipmi-sensors: "ID,Name,Type,Reading,Units,Event" for every sensor it can read.
  std::map<std::string, std::string> theirs;
  std::istringstream lines(sim_.freeIpmi("ipmi-sensors", "--no-header-output --comma-separated-output"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (cells.size() >= 4) theirs[cells[1]] = cells[3];
  }
  size_t compared = 0;
  for (const Bytes& r : records) {
    if (sdr::recordType(r) != sdr::kFullSensorRecord) continue;
    const auto bytes = readSensor(bmc_, sdr::sensorNumber(r));
    ASSERT_TRUE(bytes) << sdr::idString(r);
    char ours[32];
    std::snprintf(ours, sizeof ours, "%.2f", valueOf(r, (*bytes)[reading::kRaw]));
    const std::string name = sdr::idString(r).substr(0, 16);  // the tool shows 16 characters
    ASSERT_TRUE(theirs.contains(name)) << name;
    EXPECT_EQ(ours, theirs[name]) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 23u);
  const auto hot = readSensor(bmc_, 0x01);
  EXPECT_EQ((*hot)[reading::kRaw], 90);
  EXPECT_TRUE((*hot)[reading::kThresholdStatus] & reading::kAtOrAboveUpperCritical);
}

TEST_F(LanIpmiSim, EventLogAndInventoryAgreeWithFreeIpmi) {
  SelTimestamps saved;
  std::vector<SelEntryBytes> entries;
  ASSERT_EQ(readEventLog(bmc_, saved, [&] { entries.clear(); }, [&](const SelEntryBytes& e) { entries.push_back(e); }),
            0);
  ASSERT_TRUE(sim_.console("sensor_set_value 0x20 0 1 90 1"));  // logs the going-high events
  ASSERT_EQ(readEventLog(bmc_, saved, [&] { entries.clear(); }, [&](const SelEntryBytes& e) { entries.push_back(e); }),
            0);
  const std::string sel = sim_.freeIpmi("ipmi-sel", "--no-header-output --comma-separated-output");
  EXPECT_EQ(entries.size(), static_cast<size_t>(std::count(sel.begin(), sel.end(), '\n')));
  EXPECT_GT(entries.size(), 5u);

  InventoryLists lists;
  ASSERT_EQ(readInventory(bmc_, lists), 0);
  const std::string fru = sim_.freeIpmi("ipmi-fru");
  for (const auto* list : {&lists.chassis, &lists.board, &lists.product})
    for (size_t i = 1; i < list->size(); ++i) EXPECT_NE(fru.find(": " + (*list)[i] + "\n"), std::string::npos) << (*list)[i];
  // "2025/05/04 21:30:00" as FreeIPMI writes it: "05/04/25 - 21:30:00".
  ASSERT_EQ(lists.board.front().size(), 19u);
  const std::string& d = lists.board.front();
  EXPECT_NE(fru.find(d.substr(5, 2) + "/" + d.substr(8, 2) + "/" + d.substr(2, 2) + " - " + d.substr(11)),
            std::string::npos)
      << fru;
}

TEST_F(LanIpmiSim, WatchdogRequestsAreDelivered) {
  // Completion codes of the watchdog requests are not examined (this simulator
  // refuses the hard-reset action); what counts is that each request got through.
  EXPECT_EQ(armWatchdog(bmc_, 100), 0);
  EXPECT_EQ(disarmWatchdog(bmc_), 0);
  EXPECT_EQ(bmc_.send(cmd::kGetDeviceId).completionCode, completion::kOk);
  // No SDR writes there: the update library is tested against the board simulator's BMC.
  EXPECT_EQ(bmc_.send(cmd::kEnterSdrUpdateMode).completionCode, completion::kInvalidCommand);
}

}  // namespace
}  // namespace osm::ipmi
