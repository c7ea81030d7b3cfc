// An in-process stand-in for the hardware access and action libraries: C entry
// points backed by one FakeHardware object, handed to the engine through a
// loader that can leave out any export or library.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine.h"
#include "library_loader.h"

namespace osm::engine::testing {

struct FakeSensorFlags {
  int beep = 0, mail = 0, reboot = 0, powerDown = 0;
};

struct FakeHardware {
  // Hardware access library behaviour.
  unsigned char initResult = 1;
  std::string initPath;
  unsigned int boardModel = 15;
  int getWatchdogResult = 1, setWatchdogResult = 1, putWatchdogResult = 1;
  std::map<int, int> customCmdValues;  // command -> value; missing: the call fails
  std::vector<std::vector<uint8_t>> records;
  int refuseRecordIndex = 0;  // GetSdrEntry(k) answers 0 for this k
  std::chrono::milliseconds recordDelay{0};
  std::map<int, std::array<uint8_t, 4>> readings;  // sensor number -> reading bytes
  std::set<int> refusedReadings;                   // GetSensorReading fails
  std::map<int, FakeSensorFlags> flags;
  std::map<int, uint8_t> fanDuty;  // SetFanPWMByNum sets it
  // What addSdrEntry received (newest first), and the set the last finalizeSdrEdit kept.
  std::vector<std::vector<uint8_t>> pendingRecords;
  std::vector<std::vector<uint8_t>> committedRecords;

  // What the engine did, in call order ("InitDLL", "SetWatchdog(255,1)", "KivoBeep(4)", ...).
  std::vector<std::string> calls;
  std::vector<std::string> mails;  // "recipients|body|server"

  std::mutex mutex;  // calls come from the monitor thread
  void record(std::string call);
  std::vector<std::string> callsSnapshot();
  long count(const std::string& call);
};

// The single fake the C entry points reach; set for the lifetime of a test.
FakeHardware& fake();
void installFake(FakeHardware* hardware);

// The fake action library's entry points, for an ActionLibraryBinding made directly.
ActionLibraryBinding::Entries fakeActionEntries();

class FakeLoader final : public LibraryLoader {
 public:
  std::unique_ptr<LoadedLibrary> load(const char* fileName, std::string& error) override;

  std::set<std::string> missingLibraries;
  std::set<std::string> missingExports;
  std::vector<std::string> loadOrder;
};

// A full sensor record of the shape the library produces.
std::vector<uint8_t> fullRecord(uint8_t number, const std::string& name, uint8_t sensorType = 1,
                                uint8_t baseUnit = 1, uint8_t units1 = 0, uint8_t m = 1);
std::vector<uint8_t> compactRecord(uint8_t number, const std::string& name, uint8_t sensorType = 1);

class CapturingLog final : public EngineLog {
 public:
  void write(LogLevel level, std::string_view message) override;
  bool contains(std::string_view text);
  std::mutex mutex;
  std::vector<std::string> lines;
};

class FixedClock final : public WallClock {
 public:
  int64_t nowSeconds() override { return now; }
  std::atomic<int64_t> now{1'800'000'000};
};

}  // namespace osm::engine::testing
