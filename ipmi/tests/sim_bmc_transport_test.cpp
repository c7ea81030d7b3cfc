// The sim: transport against the board simulator's BMC on the sample BMC board:
// what the engine and the update library read and write there.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "boardsim_process.h"
#include "ipmi/commands.h"
#include "ipmi/device_buffer.h"
#include "ipmi/fru_layout.h"
#include "ipmi/sdr_record.h"
#include "ipmi/sensor_reading.h"
#include "ipmi/storage_requests.h"
#include "ipmi/transport.h"

namespace osm::ipmi {
namespace {

using boardsim::testing::BoardSimProcess;
using Bytes = std::vector<uint8_t>;

// `code` stays 0xFF and `data` stays empty unless the transport answered without error and with
// enough bytes to hold a completion code.
struct Answer {
  int error = 0;
  uint8_t code = 0xFF;
  Bytes data;
};

class SimBmcTransport : public ::testing::Test {
 protected:
  SimBmcTransport()
      : sim_(BoardSimProcess::fromFile(OSM_SOURCE_DIR "/boards/BMC01/board.sim")),
        transport_(openTransport(sim_.deviceSetting())) {}

  // Builds the request buffer, lets the transport fill `capacity` bytes, and keeps the bytes after
  // the completion code up to the returned length.
  Answer send(Command command, std::span<const uint8_t> data = {}, size_t capacity = device::kEngineCapacity) {
    Bytes response(capacity, 0);
    const TransportResult result = transport_->request(device::encodeRequest(command, data), response);
    Answer answer;
    answer.error = result.error;
    if (result.error == 0 && result.length > device::response::kCompletionCode) {
      answer.code = response[device::response::kCompletionCode];
      answer.data.assign(response.begin() + device::response::kData, response.begin() + result.length);
    }
    return answer;
  }

  // The whole repository in 16-byte pieces, as the engine reads it.
  std::vector<Bytes> readRepository() {
    std::vector<Bytes> records;
    uint16_t id = 0;
    // The walk starts at id 0 and ends at kLastRecordId, at the first non-OK answer, or after 100
    // records, so a chain that loops back cannot run forever.
    while (id != kLastRecordId && records.size() < 100) {
      Answer first = send(cmd::kGetSdr, encodeGetRecord(0, id, 0, 16));
      if (first.code != completion::kOk) break;
      // Each answer starts with the next record's id, with the record bytes at kRecordData. The
      // first 16 bytes include the header, which gives the total length.
      const uint16_t next = getU16(first.data, get_record::kNextRecordId);
      Bytes record(first.data.begin() + get_record::kRecordData, first.data.end());
      const size_t total = sdr::totalLength(record);
      // Later pieces ask for the same id at offsets 16, 32 and onward, the last piece clipped: a
      // 54-byte record takes 16, 16, 16 and 6.
      for (size_t offset = 16; offset < total; offset += 16) {
        const auto count = static_cast<uint8_t>(std::min<size_t>(16, total - offset));
        Answer piece = send(cmd::kGetSdr, encodeGetRecord(0, id, static_cast<uint8_t>(offset), count));
        record.insert(record.end(), piece.data.begin() + get_record::kRecordData, piece.data.end());
      }
      records.push_back(record);
      id = next;
    }
    return records;
  }

  BoardSimProcess sim_;
  std::unique_ptr<Transport> transport_;
};

// Every record must be as long as its header says. Records longer than 48 bytes need at least four
// 16-byte pieces.
TEST_F(SimBmcTransport, ReadsTheSampleRepositoryInPieces) {
  ASSERT_TRUE(transport_->probe());
  const auto records = readRepository();
  ASSERT_EQ(records.size(), 33u);
  size_t full = 0, compact = 0, longer = 0;
  for (const Bytes& r : records) {
    EXPECT_EQ(r.size(), sdr::totalLength(r));
    full += sdr::recordType(r) == sdr::kFullSensorRecord;
    compact += sdr::recordType(r) == sdr::kCompactSensorRecord;
    longer += r.size() > 48;
  }
  EXPECT_EQ(full, 23u);
  EXPECT_EQ(compact, 8u);
  EXPECT_GT(longer, 20u);
  EXPECT_EQ(sdr::idString(records[2]), "CPU1 Temp");
  EXPECT_EQ(sdr::idString(records[7]), "Processor 1 VRM Temperature");
}

TEST_F(SimBmcTransport, ReadingsFollowTheOperatorAndCrossThresholds) {
  const std::array<uint8_t, 1> cpu1{0x01};
  // Sensor 0x01 starts at raw 45 with no threshold bits set.
  Answer normal = send(cmd::kGetSensorReading, cpu1);
  ASSERT_EQ(normal.code, completion::kOk);
  ASSERT_EQ(normal.data.size(), reading::kSize);
  EXPECT_EQ(normal.data[reading::kRaw], 45);
  EXPECT_EQ(normal.data[reading::kThresholdStatus], 0);

  sim_.ctlText({"set", "CPU1 Temp", "90"});
  // At 90, both the upper non-critical and upper critical bits are set.
  Answer hot = send(cmd::kGetSensorReading, cpu1);
  EXPECT_EQ(hot.data[reading::kRaw], 90);
  EXPECT_EQ(hot.data[reading::kThresholdStatus],
            reading::kAtOrAboveUpperNonCritical | reading::kAtOrAboveUpperCritical);

  sim_.ctlText({"set", "+12V", "9.5"});  // 63 mV steps: raw 151, below the lower critical 171
  const std::array<uint8_t, 1> twelve{0x13};
  EXPECT_EQ(send(cmd::kGetSensorReading, twelve).data[reading::kThresholdStatus], reading::kAtOrBelowLowerCritical);

  // For sensor 0x40, the threshold-status byte carries the state bits set through the control
  // channel: 0x0002 shows as 0x02.
  sim_.ctlText({"bmc", "states", "0x40", "0x0002"});
  const std::array<uint8_t, 1> ps1{0x40};
  EXPECT_EQ(send(cmd::kGetSensorReading, ps1).data[reading::kThresholdStatus], 0x02);
  const std::array<uint8_t, 1> missing{0x99};
  EXPECT_EQ(send(cmd::kGetSensorReading, missing).code, completion::kNotPresent);
}

TEST_F(SimBmcTransport, EventLogInfoEntriesAndOutsideEvents) {
  Answer info = send(cmd::kGetSelInfo);
  ASSERT_EQ(info.code, completion::kOk);
  EXPECT_EQ(getU16(info.data, sel_info::kEntries), 5);
  const uint32_t added = getU32(info.data, sel_info::kLastAddition);

  // Id 0 fetches the first entry, and the answer holds the two-byte next id and one whole entry.
  Answer first = send(cmd::kGetSelEntry, encodeGetRecord(0, 0, 0, 16));
  ASSERT_EQ(first.data.size(), 2u + sel_entry::kSize);
  const std::span<const uint8_t> entry(first.data.data() + get_record::kRecordData, sel_entry::kSize);
  EXPECT_EQ(entry[sel_entry::kSensorType], 0x01);
  EXPECT_EQ(entry[sel_entry::kEventData1], 0x59);
  EXPECT_EQ(getU32(entry, sel_entry::kTimestamp), 1767225600u);

  // An entry added through the control channel raises the count to 6 and moves the last-addition
  // stamp no earlier.
  sim_.ctlText({"bmc", "sel-add", "0000020000000020000401017159D055"});
  info = send(cmd::kGetSelInfo);
  EXPECT_EQ(getU16(info.data, sel_info::kEntries), 6);
  EXPECT_GE(getU32(info.data, sel_info::kLastAddition), added);
}

TEST_F(SimBmcTransport, FruHeaderPointsAtThreeAreas) {
  const std::array<uint8_t, 1> device{0};
  Answer info = send(cmd::kGetFruInventoryAreaInfo, device);
  EXPECT_EQ(getU16(info.data, fru_info::kAreaSize), 512);
  // Reads the 8-byte common header at offset 0; a count byte precedes the data, hence 9 bytes. The
  // eighth byte must equal the zero-sum checksum of the first seven, and each area offset must be
  // set.
  Answer header = send(cmd::kReadFruData, encodeReadFru(0, 0, 8));
  ASSERT_EQ(header.data.size(), 9u);
  EXPECT_EQ(header.data[fru_read::kReturnedCount], 8);
  const std::span<const uint8_t> h(header.data.data() + fru_read::kData, fru::common::kSize);
  EXPECT_EQ(fru::zeroSumChecksum(h.first(7)), h[fru::common::kChecksum]);
  EXPECT_NE(h[fru::common::kChassis], 0);
  EXPECT_NE(h[fru::common::kBoard], 0);
  EXPECT_NE(h[fru::common::kProduct], 0);
}

TEST_F(SimBmcTransport, WatchdogSetStopsAndResetStarts) {
  // Resetting before any Set Watchdog Timer gets completion code 0x80.
  EXPECT_EQ(send(cmd::kResetWatchdogTimer).code, 0x80);  // not set up yet
  EXPECT_EQ(send(cmd::kSetWatchdogTimer, encodeSetWatchdog(100)).code, completion::kOk);
  EXPECT_EQ(sim_.ctlText({"bmc", "watchdog"}), "set=1 running=0 expired=0 countdown=60000 remaining=60000\n");
  // Set loads the countdown but leaves the timer stopped. Only a reset starts it, and a later set
  // stops it again.
  send(cmd::kResetWatchdogTimer);
  EXPECT_NE(sim_.ctlText({"bmc", "watchdog"}).find("running=1"), std::string::npos);
  send(cmd::kSetWatchdogTimer, encodeSetWatchdog(100));
  EXPECT_NE(sim_.ctlText({"bmc", "watchdog"}).find("running=0"), std::string::npos);
}

TEST(WatchdogEncoding, CountdownOfMinutes) {
  struct Case {
    uint8_t minutes;
    uint8_t low;
    uint8_t high;
  };
  // The countdown is minutes times 600, low byte first. 1 gives 600 = 0x0258, and 100 gives 60000
  // = 0xEA60. 255 gives 153000, of which the low 16 bits kept are 0x55A8.
  for (const Case c : {Case{1, 0x58, 0x02}, Case{100, 0x60, 0xEA}, Case{255, 0xA8, 0x55}}) {
    const auto data = encodeSetWatchdog(c.minutes);
    EXPECT_EQ(data[watchdog::kTimerUse], 0x04);
    EXPECT_EQ(data[watchdog::kTimerActions], 0x01);
    EXPECT_EQ(data[watchdog::kCountdown], c.low) << int(c.minutes);
    EXPECT_EQ(data[watchdog::kCountdown + 1], c.high) << int(c.minutes);
  }
}

TEST(Transport, SettingsThatOpenNothingOrReachNothing) {
  // An empty setting, "sim:" with no path, and a serial setting open nothing. A sim: path with no
  // socket behind it still gives a transport, but its probe fails and its requests return an
  // error.
  EXPECT_EQ(openTransport(""), nullptr);
  EXPECT_EQ(openTransport("sim:"), nullptr);
  EXPECT_EQ(openTransport("serial:/dev/ttyS0"), nullptr);
  auto nothing = openTransport("sim:/nonexistent/bmc.sock");
  ASSERT_NE(nothing, nullptr);
  EXPECT_FALSE(nothing->probe());
  std::array<uint8_t, 35> response{};
  EXPECT_NE(nothing->request(device::encodeRequest(cmd::kGetDeviceId), response).error, 0);
}

TEST(Transport, ABoardWithoutBmcFailsTheProbe) {
  // A board described without a BMC still gets a transport from its device setting, but the probe
  // fails.
  auto sim = BoardSimProcess::fromText("board-number 7\n");
  auto transport = openTransport(sim.deviceSetting());
  EXPECT_FALSE(transport->probe());
}

}  // namespace
}  // namespace osm::ipmi
