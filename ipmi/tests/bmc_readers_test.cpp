// The engine's BMC readers: edge cases against a scripted BMC in this process,
// the main paths against the board simulator's BMC on the sample board.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

#include "boardsim_process.h"
#include "ipmi/bmc_readers.h"
#include "ipmi/device_buffer.h"
#include "ipmi/sdr_record.h"
#include "ipmi/storage_requests.h"

namespace osm::ipmi {
namespace {

using Bytes = std::vector<uint8_t>;

// A BMC whose answers the test writes: each request goes to `answer`, or fails
// the transport while `failures` lasts; every request is kept.
class ScriptedBmc final : public Transport {
 public:
  // Gets the command decoded from the request and the request's data bytes; device::encodeResponse
  // wraps the completion code and data it returns into the response buffer.
  std::function<std::pair<uint8_t, Bytes>(Command, std::span<const uint8_t>)> answer;
  // While positive, each request returns kErrorIo and takes one off, without calling `answer`.
  int failures = 0;
  // Appended before the failure check, so failed attempts are kept too: four failures and one
  // success leave five entries.
  std::vector<Bytes> requests;

  bool probe() override { return true; }
  TransportResult request(std::span<const uint8_t> bytes, std::span<uint8_t> response) override {
    requests.emplace_back(bytes.begin(), bytes.end());
    if (failures > 0) {
      --failures;
      return {kErrorIo, 0};
    }
    const Command command = device::commandOf(bytes);
    auto [code, data] = answer(command, bytes.subspan(device::request::kData));
    const auto full = device::encodeResponse(command, code, data);
    // A response longer than the caller's buffer is cut to fit, and the length returned is the
    // part copied.
    const size_t n = std::min(full.size(), response.size());
    std::copy_n(full.begin(), n, response.begin());
    return {0, n};
  }
  // The (offset, count) of every Get SDR sent.
  std::vector<std::pair<int, int>> sdrReads() const {
    std::vector<std::pair<int, int>> reads;
    // Offset and count are read three bytes into each request, past the header that comes before
    // the Get SDR data.
    for (const Bytes& r : requests)
      if (device::commandOf(r) == cmd::kGetSdr) reads.emplace_back(r[3 + get_record::kOffset], r[3 + get_record::kCount]);
    return reads;
  }
};

// A record of `total` bytes with its id in the first two bytes, the rest filled with 0xAB, and a
// length byte of total minus the header size, so sdr::totalLength gives `total` back.
Bytes record(uint16_t id, size_t total) {
  Bytes r(total, 0xAB);
  putU16(r, 0, id);
  r[sdr::kRecordLength] = static_cast<uint8_t>(total - sdr::kHeaderSize);
  return r;
}

// A repository of records chained in order; `nextOfLast` ends the chain.
void serveRepository(ScriptedBmc& bmc, std::vector<Bytes> records, uint16_t nextOfLast = kLastRecordId) {
  // Captures the records by value so the answer outlives the argument. Record id 0 picks the first
  // record, and the next id is the following record's, or `nextOfLast` for the last. An id not in
  // the list gets kNotPresent, and any command other than Get SDR gets kInvalidCommand.
  bmc.answer = [records, nextOfLast](Command c, std::span<const uint8_t> d) -> std::pair<uint8_t, Bytes> {
    if (c != cmd::kGetSdr) return {completion::kInvalidCommand, {}};
    const uint16_t id = getU16(d, get_record::kRecordId);
    for (size_t i = 0; i < records.size(); ++i) {
      if (id != 0 && sdr::recordId(records[i]) != id) continue;
      Bytes out(2);
      putU16(out, 0, i + 1 < records.size() ? sdr::recordId(records[i + 1]) : nextOfLast);
      const size_t offset = d[get_record::kOffset];
      // The count is clipped to the bytes left after the offset: a 20-byte record asked for 16 at
      // offset 16 returns 4.
      const size_t count = std::min<size_t>(d[get_record::kCount], records[i].size() - offset);
      out.insert(out.end(), records[i].begin() + offset, records[i].begin() + offset + count);
      return {completion::kOk, out};
    }
    return {completion::kNotPresent, {}};
  };
}

// Each record is fetched in pieces of at most 16 bytes, the last piece holding the remainder: 71
// bytes take four pieces of 16 and one of 7.
TEST(SdrReader, ReadsEachRecordInSixteenBytePieces) {
  ScriptedBmc bmc;
  const std::vector<Bytes> records{record(1, 48), record(2, 20), record(3, 16), record(4, 71)};
  serveRepository(bmc, records);
  BmcRequester requester(bmc, nullptr);
  std::vector<Bytes> read;
  EXPECT_EQ(readSdrRepository(requester, [&](Bytes r) { read.push_back(std::move(r)); }), 0);
  EXPECT_EQ(read, records);
  const std::vector<std::pair<int, int>> expected{{0, 16}, {16, 16}, {32, 16},           // 48
                                                  {0, 16}, {16, 4},                      // 20
                                                  {0, 16},                               // 16
                                                  {0, 16}, {16, 16}, {32, 16}, {48, 16}, {64, 7}};
  EXPECT_EQ(bmc.sdrReads(), expected);
}

TEST(SdrReader, StopsOnCompletionCodesShortAnswersAndLoops) {
  ScriptedBmc bmc;
  BmcRequester requester(bmc, nullptr);
  std::vector<Bytes> read;
  const auto collect = [&](Bytes r) { read.push_back(std::move(r)); };

  // Any completion code other than OK ends the walk with kErrorBadAnswer before a record is handed
  // on.
  bmc.answer = [](Command, std::span<const uint8_t>) { return std::pair<uint8_t, Bytes>{0xC1, {}}; };
  EXPECT_EQ(readSdrRepository(requester, collect), kErrorBadAnswer);
  EXPECT_TRUE(read.empty());

  // The second piece of a 40-byte record comes back short.
  serveRepository(bmc, {record(1, 40)});
  // Wraps the full answer and drops three bytes from the piece at offset 16, so the second of
  // three pieces holds 13 bytes instead of 16.
  auto whole = bmc.answer;
  bmc.answer = [whole](Command c, std::span<const uint8_t> d) {
    auto a = whole(c, d);
    if (d[get_record::kOffset] == 16) a.second.resize(a.second.size() - 3);
    return a;
  };
  EXPECT_EQ(readSdrRepository(requester, collect), kErrorBadAnswer);
  EXPECT_TRUE(read.empty());

  // The last record points back at the first: each is read once, then the walk ends.
  serveRepository(bmc, {record(1, 20), record(2, 20), record(3, 20)}, 1);
  // `read` is still empty here, since neither failed walk handed on a record, so the count is this
  // walk's alone.
  EXPECT_EQ(readSdrRepository(requester, collect), 0);
  EXPECT_EQ(read.size(), 3u);
}

// Four transport failures and then a success take five requests. Five failures return kErrorIo
// after five more. A stop callback returning true aborts before any request is made.
TEST(BmcRequester, FiveAttemptsThenTheErrorAndStopGivesUp) {
  ScriptedBmc bmc;
  bmc.answer = [](Command, std::span<const uint8_t>) { return std::pair<uint8_t, Bytes>{0, {1, 2}}; };
  bool stop = false;
  BmcRequester requester(bmc, [&] { return stop; });
  bmc.failures = 4;
  EXPECT_TRUE(requester.send(cmd::kGetDeviceId).ok());
  EXPECT_EQ(bmc.requests.size(), 5u);
  bmc.failures = 5;
  EXPECT_EQ(requester.send(cmd::kGetDeviceId).error, kErrorIo);
  EXPECT_EQ(bmc.requests.size(), 10u);
  stop = true;
  EXPECT_EQ(requester.send(cmd::kGetDeviceId).error, kErrorOperationAborted);
  EXPECT_EQ(bmc.requests.size(), 10u);
}

TEST(EventLogReader, UnchangedTimestampsSendOnlyTheInfo) {
  ScriptedBmc bmc;
  uint32_t lastAddition = 500;
  // Get SEL Info reports `lastAddition`, and any other command is answered as an entry read. Id 0
  // answers with next id 7, and entry 7 with next FF FF, so a full read yields two entries.
  bmc.answer = [&](Command c, std::span<const uint8_t> d) -> std::pair<uint8_t, Bytes> {
    if (c == cmd::kGetSelInfo) {
      Bytes info(sel_info::kSize, 0);
      putU32(info, sel_info::kLastAddition, lastAddition);
      return {0, info};
    }
    const uint16_t id = getU16(d, get_record::kRecordId);
    Bytes out{static_cast<uint8_t>(id == 0 ? 7 : 0xFF), static_cast<uint8_t>(id == 0 ? 0 : 0xFF)};
    Bytes entry(16, static_cast<uint8_t>(id));
    putU16(entry, 0, id == 0 ? 3 : 7);
    out.insert(out.end(), entry.begin(), entry.end());
    return {0, out};
  };
  BmcRequester requester(bmc, nullptr);
  SelTimestamps saved;
  std::vector<SelEntryBytes> entries;
  const auto clear = [&] { entries.clear(); };
  const auto add = [&](const SelEntryBytes& e) { entries.push_back(e); };
  EXPECT_EQ(readEventLog(requester, saved, clear, add), 0);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(saved.lastAddition, 500u);
  bmc.requests.clear();
  // With the same last-addition stamp as saved, only the info request is sent and neither callback
  // runs, so the two entries stay.
  EXPECT_EQ(readEventLog(requester, saved, clear, add), 0);
  ASSERT_EQ(bmc.requests.size(), 1u);
  EXPECT_EQ(device::commandOf(bmc.requests[0]), cmd::kGetSelInfo);
  EXPECT_EQ(entries.size(), 2u);
  lastAddition = 560;
  // A new stamp makes the log be read again, four requests in all.
  EXPECT_EQ(readEventLog(requester, saved, clear, add), 0);
  EXPECT_EQ(bmc.requests.size(), 4u);
}

// sim_ is declared first, so the simulator is up before the transport opens its device setting,
// and it outlives the transport. bmc_ holds *transport_ and has no stop callback.
class SampleBoardBmc : public ::testing::Test {
 protected:
  SampleBoardBmc()
      : sim_(boardsim::testing::BoardSimProcess::fromFile(OSM_SOURCE_DIR "/boards/BMC01/board.sim")),
        transport_(openTransport(sim_.deviceSetting())),
        bmc_(*transport_, nullptr) {}
  boardsim::testing::BoardSimProcess sim_;
  std::unique_ptr<Transport> transport_;
  BmcRequester bmc_;
};

TEST_F(SampleBoardBmc, InventoryOfThreeAreas) {
  InventoryLists lists;
  ASSERT_EQ(readInventory(bmc_, lists), 0);
  EXPECT_EQ(lists.chassis, (std::vector<std::string>{"17", "CHS-4410", "C2503117"}));
  EXPECT_EQ(lists.board, (std::vector<std::string>{"2025/05/04 21:30:00", "Orlan Boards", "S2600 Mainboard",
                                                   "B4410982", "MB-2600-01", "fru.v1"}));
  EXPECT_EQ(lists.product, (std::vector<std::string>{"Orlan Systems", "R410 Server", "R410-A", "1.2", "P9930021",
                                                     "ASSET-0042", "fru.v1"}));
}

TEST_F(SampleBoardBmc, EndMarkerRulesOfEachArea) {
  // A chassis area whose end marker comes as its second node: it is read as a
  // one-byte field until the list holds three nodes.
  const Bytes chassis{0x01, 0x02, 0x17, 0xC1, 'x', 0xC2, 'a', 'b', 0xC1, 0xC3, 'z', 'z', 'z', 0, 0, 0};
  // Write FRU Data for device 0 at offset 8, low byte first. The area follows: version 1, length 2
  // in 8-byte units, chassis type 0x17, then the type/length nodes.
  Bytes write{0, 8, 0};
  write.insert(write.end(), chassis.begin(), chassis.end());
  ASSERT_TRUE(bmc_.send(cmd::kWriteFruData, write).ok());
  InventoryLists lists;
  ASSERT_EQ(readInventory(bmc_, lists), 0);
  // The 0xC1 after 0x17 is read as the one-byte field "x". The next 0xC1 ends the area once three
  // nodes are listed, so "zzz" is never read.
  EXPECT_EQ(lists.chassis, (std::vector<std::string>{"17", "x", "ab"}));
}

// Arming with 100 encodes a countdown of 60000. While the timer runs, only the first 38 characters
// are compared, because the remaining count after them changes.
TEST_F(SampleBoardBmc, WatchdogArmAndDisarm) {
  ASSERT_EQ(armWatchdog(bmc_, 100), 0);
  EXPECT_EQ(sim_.ctlText({"bmc", "watchdog"}).substr(0, 38), "set=1 running=1 expired=0 countdown=60");
  ASSERT_EQ(disarmWatchdog(bmc_), 0);
  EXPECT_EQ(sim_.ctlText({"bmc", "watchdog"}), "set=1 running=0 expired=0 countdown=60000 remaining=60000\n");
}

// The sample board has 33 records. Sensor 0x01 reads raw 45, and a number with no sensor gives an
// empty result.
TEST_F(SampleBoardBmc, SensorReadingsAndTheRepository) {
  size_t records = 0;
  ASSERT_EQ(readSdrRepository(bmc_, [&](Bytes) { ++records; }), 0);
  EXPECT_EQ(records, 33u);
  const auto cpu = readSensor(bmc_, 0x01);
  ASSERT_TRUE(cpu);
  EXPECT_EQ((*cpu)[0], 45);
  EXPECT_FALSE(readSensor(bmc_, 0x99));
}

}  // namespace
}  // namespace osm::ipmi
