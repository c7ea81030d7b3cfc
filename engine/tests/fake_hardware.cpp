/*
 * Serves as the hardware and action libraries for the engine tests. Each fake export records its
 * call in the FakeHardware installed with installFake and answers from that object's fields, so a
 * test steers the engine by setting those fields. FakeLoader hands out FakeLibrary objects that
 * look names up in two static tables and hide any name listed in missingExports. fullRecord and
 * compactRecord build sensor records with the name and lengths filled in. The mutex guards the
 * fields that the engine's worker thread and the test thread both touch.
 */
#include "fake_hardware.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "kvact.h"
#include "kvsmdll.h"
#include "sdr_record.h"

namespace osm::engine::testing {
namespace {

// Stays null until installFake is called. fake() dereferences it, so the fake must be installed
// before any export is called.
FakeHardware* current = nullptr;

// Stores the configuration path for tests to check. initResult 0 is the refusal case.
unsigned char fakeInitDll(const char* path) {
  fake().record("InitDLL");
  fake().initPath = path;
  return fake().initResult;
}
void fakeReleaseDll() { fake().record("ReleaseDLL"); }
int fakeGetBoardModel(unsigned int* number) {
  *number = fake().boardModel;
  return 1;
}
int fakeGetSdrEntryCount() { return static_cast<int>(fake().records.size()); }
// Indices are 1-based: index 1 returns records[0]. The delay comes first, so refused calls are
// slowed too. The copy stops at 64 bytes, but the full record length is returned.
int fakeGetSdrEntry(int index, unsigned char* buffer) {
  FakeHardware& f = fake();
  if (f.recordDelay.count() > 0) std::this_thread::sleep_for(f.recordDelay);
  if (index < 1 || index > static_cast<int>(f.records.size()) || index == f.refuseRecordIndex) return 0;
  const auto& record = f.records[static_cast<std::size_t>(index - 1)];
  std::memcpy(buffer, record.data(), std::min<std::size_t>(record.size(), 64));
  return static_cast<int>(record.size());
}
// Locked, because tests change readings while the worker polls. A refused sensor and an unknown
// sensor both answer 0.
int fakeGetSensorReading(int number, unsigned char* reading) {
  FakeHardware& f = fake();
  std::lock_guard guard(f.mutex);
  if (f.refusedReadings.count(number)) return 0;
  const auto found = f.readings.find(number);
  if (found == f.readings.end()) return 0;
  std::memcpy(reading, found->second.data(), 4);
  return 1;
}
// Records are only collected here, and finalizeSdrEdit commits them all at once.
int fakeAddSdrEntry(const unsigned char* record, int length) {
  std::lock_guard guard(fake().mutex);
  fake().pendingRecords.emplace_back(record, record + length);
  return 1;
}
int fakeFinalizeSdrEdit() {
  fake().record("finalizeSdrEdit");
  std::lock_guard guard(fake().mutex);
  // A moved-from vector is valid but unspecified, so it is cleared explicitly.
  fake().committedRecords = std::move(fake().pendingRecords);
  fake().pendingRecords.clear();
  return 1;
}
// The three watchdog steps answer from their own fields, so a test can refuse any one step.
int fakeGetWatchdog() {
  fake().record("GetWatchdog");
  return fake().getWatchdogResult;
}
int fakeSetWatchdog(int count, int flags) {
  fake().record("SetWatchdog(" + std::to_string(count) + "," + std::to_string(flags) + ")");
  return fake().setWatchdogResult;
}
int fakePutWatchdog() {
  fake().record("PutWatchdog");
  return fake().putWatchdogResult;
}
// These exports answer with fixed values and record nothing.
int fakeGetSensorPosByNum(int, int*, int*, int*, int*) { return 1; }
int fakeGetSensorValueByNum(int, double*) { return 0; }
int fakeGetSensorNamebyNum(int, char*, int*) { return 0; }
int fakeGetSensorUnitbyNum(int, char*, int*) { return 0; }
int fakeGetSensorLimitbyNum(int, double*, double*) { return 0; }
int fakeGetSensorPwmByNum(int, unsigned char*) { return 0; }
// Unlike readings, flags are read without the lock, so tests set them before start-up. An unknown
// sensor answers 0 and leaves the outputs untouched.
int fakeGetSensorFlagByNum(int number, int* beep, int* mail, int* reboot, int* powerDown) {
  const auto found = fake().flags.find(number);
  if (found == fake().flags.end()) return 0;
  *beep = found->second.beep;
  *mail = found->second.mail;
  *reboot = found->second.reboot;
  *powerDown = found->second.powerDown;
  return 1;
}
int fakeSetSensorFlagByNum(int, int, int, int, int) { return 1; }
// Records the call with its arguments and stores the duty as a byte, which GetFanDutyByNum then
// reports back.
int fakeSetFanPWMByNum(int number, int divisorCode, int duty) {
  fake().record("SetFanPWMByNum(" + std::to_string(number) + "," + std::to_string(divisorCode) + "," +
                std::to_string(duty) + ")");
  std::lock_guard guard(fake().mutex);
  fake().fanDuty[number] = static_cast<uint8_t>(duty);
  return 1;
}
// An unknown command answers 0 and leaves *value alone, so the engine keeps its gate defaults.
int fakeCustomCmdWithInt(int command, int* value) {
  fake().record("CustomCmdWithInt(" + std::to_string(command) + ")");
  const auto found = fake().customCmdValues.find(command);
  if (found == fake().customCmdValues.end()) return 0;
  *value = found->second;
  return 1;
}
int fakeGetFanDutyByNum(int number, unsigned char* duty) {
  std::lock_guard guard(fake().mutex);
  const auto found = fake().fanDuty.find(number);
  if (found == fake().fanDuty.end()) return 0;
  *duty = found->second;
  return 1;
}

// Each mail is stored as "recipients|body|server" for string comparison.
int fakeMailSend3(const char* recipients, const char* body, const char* server) {
  std::lock_guard guard(fake().mutex);
  fake().mails.push_back(std::string(recipients) + "|" + body + "|" + server);
  return 1;
}
int fakeKivoBeep(int count) {
  fake().record("KivoBeep(" + std::to_string(count) + ")");
  return 1;
}
int fakeKivoReboot() {
  fake().record("KivoReboot");
  return 1;
}
int fakeKivoShutdown() {
  fake().record("KivoShutdown");
  return 1;
}

// Lists the names the engine resolves. The function-local static table is built on first use and
// is shared by every FakeLibrary.
const std::map<std::string, void*>& hardwareExports() {
  static const std::map<std::string, void*> table = {
      {"InitDLL", reinterpret_cast<void*>(&fakeInitDll)},
      {"GetSdrEntryCount", reinterpret_cast<void*>(&fakeGetSdrEntryCount)},
      {"GetSdrEntry", reinterpret_cast<void*>(&fakeGetSdrEntry)},
      {"GetSensorReading", reinterpret_cast<void*>(&fakeGetSensorReading)},
      {"ReleaseDLL", reinterpret_cast<void*>(&fakeReleaseDll)},
      {"addSdrEntry", reinterpret_cast<void*>(&fakeAddSdrEntry)},
      {"finalizeSdrEdit", reinterpret_cast<void*>(&fakeFinalizeSdrEdit)},
      {"GetBoardModel", reinterpret_cast<void*>(&fakeGetBoardModel)},
      {"GetWatchdog", reinterpret_cast<void*>(&fakeGetWatchdog)},
      {"SetWatchdog", reinterpret_cast<void*>(&fakeSetWatchdog)},
      {"PutWatchdog", reinterpret_cast<void*>(&fakePutWatchdog)},
      {"GetSensorPosByNum", reinterpret_cast<void*>(&fakeGetSensorPosByNum)},
      {"GetSensorValueByNum", reinterpret_cast<void*>(&fakeGetSensorValueByNum)},
      {"GetSensorNamebyNum", reinterpret_cast<void*>(&fakeGetSensorNamebyNum)},
      {"GetSensorUnitbyNum", reinterpret_cast<void*>(&fakeGetSensorUnitbyNum)},
      {"GetSensorLimitbyNum", reinterpret_cast<void*>(&fakeGetSensorLimitbyNum)},
      {"GetSensorPwmByNum", reinterpret_cast<void*>(&fakeGetSensorPwmByNum)},
      {"GetSensorFlagByNum", reinterpret_cast<void*>(&fakeGetSensorFlagByNum)},
      {"SetSensorFlagByNum", reinterpret_cast<void*>(&fakeSetSensorFlagByNum)},
      {"SetFanPWMByNum", reinterpret_cast<void*>(&fakeSetFanPWMByNum)},
      {"CustomCmdWithInt", reinterpret_cast<void*>(&fakeCustomCmdWithInt)},
      {"GetFanDutyByNum", reinterpret_cast<void*>(&fakeGetFanDutyByNum)},
  };
  return table;
}

const std::map<std::string, void*>& actionExports() {
  static const std::map<std::string, void*> table = {
      {"MailSend3", reinterpret_cast<void*>(&fakeMailSend3)},
      {"KivoBeep", reinterpret_cast<void*>(&fakeKivoBeep)},
      {"KivoReboot", reinterpret_cast<void*>(&fakeKivoReboot)},
      {"KivoShutdown", reinterpret_cast<void*>(&fakeKivoShutdown)},
  };
  return table;
}

// Holds a reference to a static table that outlives every library. The missing set is copied, so
// later changes to the loader do not affect a library that is already loaded.
class FakeLibrary final : public LoadedLibrary {
 public:
  FakeLibrary(const std::map<std::string, void*>& exports, const std::set<std::string>& missing)
      : exports_(exports), missing_(missing) {}
  // The missing set is checked first, so a listed name is hidden even when the table has it.
  void* symbol(const char* name) override {
    if (missing_.count(name)) return nullptr;
    const auto found = exports_.find(name);
    return found == exports_.end() ? nullptr : found->second;
  }

 private:
  const std::map<std::string, void*>& exports_;
  std::set<std::string> missing_;
};

// Sets the type/length byte to 0xC0 with the name length in the low bits ("CPU Temp" gives 0xC8).
// It then appends the name and sets the record length to everything after the header.
void putName(std::vector<uint8_t>& record, std::size_t lengthOffset, const std::string& name) {
  record[lengthOffset] = static_cast<uint8_t>(0xC0 | name.size());
  record.insert(record.end(), name.begin(), name.end());
  record[sdr::kRecordLength] = static_cast<uint8_t>(record.size() - sdr::kHeaderSize);
}

}  // namespace

// The worker thread and the test thread both record calls, so every access to calls is locked.
void FakeHardware::record(std::string call) {
  std::lock_guard guard(mutex);
  calls.push_back(std::move(call));
}

std::vector<std::string> FakeHardware::callsSnapshot() {
  std::lock_guard guard(mutex);
  return calls;
}

// Counts exact matches only, so "KivoBeep(4)" does not match any other count.
long FakeHardware::count(const std::string& call) {
  std::lock_guard guard(mutex);
  return std::count(calls.begin(), calls.end(), call);
}

FakeHardware& fake() { return *current; }

// Gives the four action functions directly, without going through a loader.
ActionLibraryBinding::Entries fakeActionEntries() {
  return {&fakeMailSend3, &fakeKivoBeep, &fakeKivoReboot, &fakeKivoShutdown};
}
void installFake(FakeHardware* hardware) { current = hardware; }

// The name is recorded before the checks, so failed loads also show up in loadOrder. Any name
// other than the two library names fails with an error.
std::unique_ptr<LoadedLibrary> FakeLoader::load(const char* fileName, std::string& error) {
  loadOrder.emplace_back(fileName);
  if (missingLibraries.count(fileName)) {
    error = std::string(fileName) + ": cannot open shared object file";
    return nullptr;
  }
  const std::string name(fileName);
  if (name == kHardwareLibraryName) return std::make_unique<FakeLibrary>(hardwareExports(), missingExports);
  if (name == kActionLibraryName) return std::make_unique<FakeLibrary>(actionExports(), missingExports);
  error = name + ": no such fake";
  return nullptr;
}

// Zero-fills up to the ID string, uses `number` as both record ID and sensor number, marks the
// record as threshold-based, then appends the name.
std::vector<uint8_t> fullRecord(uint8_t number, const std::string& name, uint8_t sensorType, uint8_t baseUnit,
                                uint8_t units1, uint8_t m) {
  std::vector<uint8_t> record(sdr::kFullIdString, 0);
  record[sdr::kRecordIdLow] = number;
  record[sdr::kSdrVersion] = sdr::kVersion15;
  record[sdr::kRecordType] = sdr::kFullSensorRecord;
  record[sdr::kSensorNumber] = number;
  record[sdr::kSensorType] = sensorType;
  record[sdr::kEventReadingType] = sdr::kThresholdReading;
  record[sdr::kSensorUnits1] = units1;
  record[sdr::kBaseUnit] = baseUnit;
  record[sdr::kMLow] = m;
  putName(record, sdr::kFullIdTypeLength, name);
  return record;
}

// Same as fullRecord, but in compact layout and with the base unit fixed at 1.
std::vector<uint8_t> compactRecord(uint8_t number, const std::string& name, uint8_t sensorType) {
  std::vector<uint8_t> record(sdr::kCompactIdString, 0);
  record[sdr::kRecordIdLow] = number;
  record[sdr::kSdrVersion] = sdr::kVersion15;
  record[sdr::kRecordType] = sdr::kCompactSensorRecord;
  record[sdr::kSensorNumber] = number;
  record[sdr::kSensorType] = sensorType;
  record[sdr::kEventReadingType] = sdr::kThresholdReading;
  record[sdr::kBaseUnit] = 1;
  putName(record, sdr::kCompactIdTypeLength, name);
  return record;
}

void CapturingLog::write(LogLevel, std::string_view message) {
  std::lock_guard guard(mutex);
  lines.emplace_back(message);
}

// Matches a substring against each captured line under the lock.
bool CapturingLog::contains(std::string_view text) {
  std::lock_guard guard(mutex);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
}

}  // namespace osm::engine::testing
