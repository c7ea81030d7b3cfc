// The remote procedures over an engine with in-process library stand-ins:
// the GetListData code table and the procedures whose rules are easy to get
// subtly wrong (sensor counts, types, watchdog minutes, capacities).
#include "procedures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine.h"
#include "sdr_record.h"
#include "fake_hardware.h"

namespace osm::engine {
namespace {

using testing::FakeHardware;

std::string le32(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                     static_cast<char>(v >> 24)};
}

class ProceduresTest : public ::testing::Test {
 protected:
  ProceduresTest() : dir_(std::filesystem::temp_directory_path() / ("osm-procedures-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    testing::installFake(&fake_);
    // Five records, three of them sensors: a temperature, a power supply (type 8), a per-second fan.
    fake_.records = {testing::fullRecord(0x10, "CPU Temp"),
                     std::vector<uint8_t>{0, 0, 0x51, 0x12, 3, 0, 0, 0x20},
                     testing::fullRecord(0x20, "PSU", 0x08),
                     std::vector<uint8_t>{1, 0, 0x51, 0xC0, 3, 0, 0, 0x20},
                     testing::fullRecord(0x30, "Fan", 4, 18, 0x18, 10)};
    fake_.readings = {{0x10, {40, 0xC0, 0x10, 0}}, {0x20, {7, 0xC0, 0, 0}}, {0x30, {50, 0xC0, 0, 0}}};
    fake_.flags = {{0x10, {1, 0, 1, 0}}};
    fake_.customCmdValues = {{5, 77}};
    engine_ = std::make_unique<Engine>(EngineEnvironment{.dataDir = dir_.string(), .loader = loader_, .clock = clock_,
                                                         .log = log_, .hostLookup = [] { return HostIdentity{"srv", {}}; }});
    engine_->startup();
    EXPECT_EQ(engine_->reloadNow(), 0);
    EXPECT_EQ(engine_->pollNow(), 0);
  }
  ~ProceduresTest() override {
    engine_->shutdown();
    engine_.reset();
    testing::installFake(nullptr);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  FakeHardware fake_;
  testing::FakeLoader loader_;
  testing::FixedClock clock_;
  testing::CapturingLog log_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(ProceduresTest, ListDataCodeTable) {
  EngineProcedures p(*engine_);
  const SensorStateBytes first = encodeSensorState(engine_->sensorStates()[0]);
  const auto stateSlice = [&](std::size_t from, std::size_t to) {
    return std::string(first.begin() + static_cast<long>(from), first.begin() + static_cast<long>(to));
  };
  struct Case {
    uint32_t code;
    int32_t result;
    std::optional<std::string> data;
  };
  const Case cases[] = {
      {0x02100000, 0, le32(5)},                       // number of records
      {0x02300002, 0, std::string("\0\0\x51\x12\x03\0\0\x20", 8)},  // the second record read
      {0x02300000, 232, {}},                          // index 0
      {0x02300006, 232, {}},                          // past the last record
      {0x82100000, 995, {}},                          // operation 8
      {0x03110000, 0, le32(3)},                       // number of sensors, not records
      {0x03200000, 0, le32(3)},
      {0x03300001, 0, stateSlice(1, 5)},              // reading bytes
      {0x03150001, 0, stateSlice(0, 1)},              // sensor number
      {0x03160001, 0, stateSlice(5, 18)},             // masks, mail time, duty
      {0x03140000, 0, std::string("\0", 1)},          // no mail address: the terminator alone
      {0x03170000, 0, std::string()},                 // unlisted 0x1? selector: success, nothing
      {0x03300004, 232, {}},
      {0x03500000, 13, {}},
      {0x01120000 | 0x1000, 0, le32(0)},              // inventory count: no BMC, empty
      {0x01130000 | 0x3001, 232, {}},
      {0x01150000 | 0x1000, 13, {}},                  // no such inventory list
      {0x04110000, 0, le32(0)},
      {0x04120001, 232, {}},
      {0x49000000, 232, {}},                          // blob, operation 4: never filled
      {0x89000000, 14, {}},
      {0x19000000, 13, {}},
      {0x8A000000, 995, {}},
      {0x0A000000, 232, {}},
      {0x05000000, 13, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code);
    const ListDataAnswer a = p.getListData(c.code);
    EXPECT_EQ(a.result, c.result);
    if (c.data) {
      EXPECT_EQ(a.data, *c.data);
    }
    if (c.result != 0) {
      EXPECT_TRUE(a.data.empty());
    }
  }
}

TEST_F(ProceduresTest, SensorsAndTheirTypes) {
  EngineProcedures p(*engine_);
  EXPECT_EQ(p.getSdrEntryCount(), 3);
  std::optional<double> value;
  EXPECT_EQ(p.getSensorValue(1, value), 1);
  EXPECT_EQ(value, 40.0);
  // A power supply's value is written, but the result says it is no served type.
  value.reset();
  EXPECT_EQ(p.getSensorValue(2, value), 0);
  EXPECT_EQ(value, 7.0);
  // A per-second fan reads per minute.
  EXPECT_EQ(p.getSensorValue(3, value), 1);
  EXPECT_EQ(value, 50.0 * 10 * 60);
  value.reset();
  EXPECT_EQ(p.getSensorValue(4, value), 0);
  EXPECT_FALSE(value);

  std::string unit = "unchanged";
  EXPECT_EQ(p.getSensorUnit(2, 8, unit), 0);
  EXPECT_EQ(unit, "unchanged");
  EXPECT_EQ(p.getSensorUnit(3, 8, unit), 1);
  EXPECT_EQ(unit, "RPM");
  EXPECT_EQ(p.getSensorUnit(3, 2, unit), 0);  // does not fit
  std::string name;
  EXPECT_EQ(p.getSensorName(1, 31, name), 1);
  EXPECT_EQ(name, "CPU Temp");

  AlertFlags flags;
  EXPECT_EQ(p.getSensorFlags(1, flags), 1);
  EXPECT_EQ((std::array{flags.beep, flags.mail, flags.reboot, flags.powerDown}), (std::array{1, 0, 1, 0}));
  EXPECT_EQ(p.setSensorFlags(1, AlertFlags{0, 1, 0, 0}), 1);
  EXPECT_EQ(p.getSensorFlags(1, flags), 1);
  EXPECT_EQ((std::array{flags.beep, flags.mail, flags.reboot, flags.powerDown}), (std::array{0, 1, 0, 0}));
  EXPECT_EQ(engine_->sensorStates()[0].mailMask, kCriticalMask);
}

TEST_F(ProceduresTest, LimitsGoIntoTheEnginesRecordCopyOnly) {
  EngineProcedures p(*engine_);
  EXPECT_EQ(p.setSensorLimit(3, 6000, 1200), 1);  // per-second fan: divided by 60, then by M = 10
  std::optional<std::pair<double, double>> limits;
  EXPECT_EQ(p.getSensorLimit(3, limits), 1);
  EXPECT_EQ(limits, std::pair(6000.0, 1200.0));
  EXPECT_EQ(p.setSensorLimit(2, 10, 5), 0);  // not a temperature, voltage or fan
  const auto records = engine_->records();
  EXPECT_EQ(records[4][sdr::kUpperCritical], 10);
  EXPECT_EQ(records[4][sdr::kLowerCritical], 2);
  EXPECT_EQ(fake_.records[4][sdr::kUpperCritical], 0);  // the library's copy waits for the commit
}

TEST_F(ProceduresTest, WatchdogMinutesAreTheLowByte) {
  EngineProcedures p(*engine_);
  ASSERT_EQ(p.getWatchdog(), 1);
  EXPECT_EQ(p.setWatchdog(300), 1);
  EXPECT_EQ(fake_.count("SetWatchdog(44,1)"), 1);
  EXPECT_EQ(p.putWatchdog(), 1);
}

TEST_F(ProceduresTest, MailSettingsNeedRoomForTheirTerminators) {
  EngineProcedures p(*engine_);
  EXPECT_EQ(p.setEmailAddress("a@b.test", "mx.test"), 1);
  EXPECT_EQ(p.getEmailAddress(9, 8).result, 1);
  EXPECT_EQ(p.getEmailAddress(9, 8).address, std::string("a@b.test\0", 9));
  EXPECT_EQ(p.getEmailAddress(8, 8).result, 0);
  EXPECT_EQ(p.getEmailAddress(9, 7).result, 0);
  EXPECT_EQ(p.getListData(0x03140000).data, std::string("a@b.test\0", 9));
}

TEST_F(ProceduresTest, CustomCommandAnswersThirteenWithoutTheExport) {
  EngineProcedures p(*engine_);
  std::optional<int32_t> value;
  EXPECT_EQ(p.customCmdWithInt(5, value), 0);
  EXPECT_EQ(value, 77);
}

}  // namespace
}  // namespace osm::engine
