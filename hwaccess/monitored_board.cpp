/*
 * Implements the single monitored board of the process. init opens the device, retrying once, and
 * reads the board number. It then builds the chip configuration and sensor table either from the
 * configuration file or from the board's entry in the record file beside it, and runs board setup.
 * Later calls look sensors up by number or index, make the sensor's chip current, initialise it
 * lazily and hand reads and fan writes to it, so a by-number call changes which chip the
 * current-chip calls use. Sensor edits stay in memory until finalizeSdrEdit or release writes the
 * configuration back.
 */
#include "monitored_board.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "board_record.h"
#include "board_record_conversion.h"
#include "board_section_reader.h"
#include "board_setup.h"
#include "chip_factory.h"
#include "config_writer.h"
#include "full_sensor_record.h"
#include "record_file.h"
#include "sensor_readings.h"
#include "sensor_sdr.h"
#include "sensors_section_reader.h"

namespace osm::hw {
namespace {

// QueryBoardNumber results of 0 and 255 are treated as "no board identified", which sends init
// down the configuration-file-only path.
constexpr uint32_t kNoBoardLow = 0;
constexpr uint32_t kNoBoardHigh = 255;

// Only options left empty are filled in, so a test can replace the opener or the chip drivers
// separately. The default chip lambdas capture `device` by reference; the constructor passes the
// member device_, and deleted copying keeps that reference valid.
MonitoredBoard::Options withDefaults(MonitoredBoard::Options options) {
  if (!options.openDevice) options.openDevice = [](SmbDevice& device) { return device.Open(); };
  if (!options.chipSource) {
    options.chipSource = [](SmbDevice& device) {
      return ChipSource{
          [&device](std::string_view keyword) { return createChip(keyword, device); },
          [&device](std::string_view name) { return osm::hw::selectWatchdog(name, device); },
      };
    };
  }
  return options;
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readTextFile(const std::string& path) {
  // Binary mode hands the section readers the file's bytes unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// "conf/board.ini" gives "conf/mbconf", "/board.ini" gives "/mbconf" because the slash is kept,
// and null or "board.ini" gives "mbconf".
std::string recordFilePathFor(const char* configPath) {
  constexpr std::string_view kRecordFileName = "mbconf";
  if (!configPath) return std::string(kRecordFileName);
  const std::string_view path(configPath);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(kRecordFileName);
  return std::string(path.substr(0, slash + 1)) + std::string(kRecordFileName);
}

MonitoredBoard::MonitoredBoard() : MonitoredBoard(Options{}) {}

MonitoredBoard::MonitoredBoard(Options options) : options_(withDefaults(std::move(options))) {
  // chips_ is set in the body, once device_ exists, because the chip lambdas bind to device_.
  chips_ = options_.chipSource(device_);
}

MonitoredBoard::~MonitoredBoard() = default;

// At most two open attempts are made, with openRetryDelay between them. An already open device is
// reused, so a repeated init does not reopen it.
bool MonitoredBoard::openDeviceWithRetry() {
  if (device_.IsOpen()) return true;
  if (options_.openDevice(device_)) return true;
  std::this_thread::sleep_for(options_.openRetryDelay);
  return options_.openDevice(device_);
}

bool MonitoredBoard::init(const char* path) {
  // A null path keeps the configuration path of an earlier init, and save still writes there.
  if (path) configPath_ = std::string(path);
  // A second InitDLL starts from scratch rather than keeping half of the old board.
  sensors_.reset();
  board_.reset();
  // A failed open does not stop init. The board and table are still built; only setup is skipped,
  // and the result reports the failure.
  bool deviceOk = openDeviceWithRetry();

  uint32_t boardNumber = 0;
  // A failed query also counts as an unknown board.
  const bool known =
      device_.QueryBoardNumber(boardNumber) && boardNumber != kNoBoardLow && boardNumber != kNoBoardHigh;
  if (known) {
    // A known board needs both its record in the record file and a configuration path. Without
    // either, init fails with no board or sensor table loaded while the device stays open.
    const auto payload = readBoardRecord(recordFilePathFor(path), boardNumber, mbconf::kPayloadSize);
    if (!payload || !path) return false;
    const BoardRecord record = decodeBoardRecord(*payload);
    const auto text = readTextFile(path);
    // The configuration file wins only when it describes the record's model. A missing file or a
    // different model rebuilds both tables from the record and overwrites the file.
    if (text && configurationModelMatches(*text, record.model)) {
      buildFromConfiguration(*text);
    } else {
      board_ = boardFromRecord(record, chips_);
      sensors_ = sensorsFromRecord(record);
      save();  // a file that cannot be written is not fatal: the board is in memory
    }
  } else {
    if (!path) return false;
    // A missing or unreadable file gives an empty board and table.
    buildFromConfiguration(readTextFile(path).value_or(std::string()));
  }
  // Setup runs only on an open device, and init succeeds only when both the open and the setup
  // succeed.
  if (deviceOk) deviceOk = runBoardSetup(board_.get(), device_);
  return deviceOk;
}

void MonitoredBoard::buildFromConfiguration(std::string_view text) {
  board_ = readBoardSection(text, chips_);
  sensors_ = readSensorsSection(text);
}

bool MonitoredBoard::save() {
  // Before a successful init or after release there is nothing to write, and the result is false.
  if (!configPath_ || !board_ || !sensors_) return false;
  return saveConfiguration(*configPath_, *board_, *sensors_);
}

void MonitoredBoard::release() {
  // Saving before the tables are dropped lets in-memory edits (flags, replaced records) reach the
  // file. A failed save does not stop the release.
  save();
  device_.Close();
  sensors_.reset();
  board_.reset();
  configPath_.reset();
}

bool MonitoredBoard::boardModel(uint32_t& number) {
  // A single open attempt without retry is made. Its result is ignored, and the query alone
  // decides success.
  if (!device_.IsOpen()) options_.openDevice(device_);
  return device_.QueryBoardNumber(number);
}

bool MonitoredBoard::setCurrentChip(std::string_view id) { return board_ && board_->selectChip(id); }

void MonitoredBoard::clearCurrentChip() {
  if (board_) board_->clearCurrent();
}

HwMonitor* MonitoredBoard::readyCurrentChip() {
  // The result is null when no board is loaded, the device is closed or no chip is current. A chip
  // whose IsInitialized() returns 0 is initialised here on first use.
  if (!board_ || !device_.IsOpen()) return nullptr;
  HwMonitor* chip = board_->current();
  if (chip && chip->IsInitialized() == 0) chip->Initialize();
  return chip;
}

HwMonitor* MonitoredBoard::chipFor(const SensorRecord& sensor) {
  // Selecting the sensor's chip leaves it as the board's current chip for later current-chip
  // calls.
  if (!board_ || !board_->selectChip(sensor.chipId)) return nullptr;
  return readyCurrentChip();
}

bool MonitoredBoard::currentChipValue(int channel, int reg, int m, int b, int resultExp, int offsetExp,
                                       double& value) {
  HwMonitor* chip = readyCurrentChip();
  // channel and reg are cut to their low byte, so 0x1A3 reaches the chip as 0xA3. Only a driver
  // result of exactly 1 counts as success.
  return chip && chip->ReadValue(static_cast<uint8_t>(channel), static_cast<uint8_t>(reg), m, b, resultExp,
                                 offsetExp, value) == 1;
}

bool MonitoredBoard::currentChipSetFan(int pwmReg, int divisorCode, int duty) {
  HwMonitor* chip = readyCurrentChip();
  return chip && chip->ApplyFanPwm(pwmReg, divisorCode, duty) == 1;
}

bool MonitoredBoard::currentChipSetFan2(int pwmReg, int countReg, int divisorCode, int duty) {
  HwMonitor* chip = readyCurrentChip();
  return chip && chip->ApplyFanPwm2(pwmReg, countReg, divisorCode, duty) == 1;
}

bool MonitoredBoard::currentChipFanDuty(int pwmReg, uint8_t& duty) {
  HwMonitor* chip = readyCurrentChip();
  return chip && chip->ReadFanDuty(static_cast<uint8_t>(pwmReg), duty) == 1;
}

int MonitoredBoard::sdrEntryCount() const { return sensors_ ? static_cast<int>(sensors_->count()) : 0; }

int MonitoredBoard::sdrEntry(int index, std::span<uint8_t> out) {
  const SensorRecord* sensor = sensors_ ? sensors_->findByIndex(index) : nullptr;
  if (!sensor || sensor->record.empty()) return 0;
  // A record longer than out is cut. The export passes 64 bytes, so a 70-byte record returns 64.
  const size_t length = std::min(sensor->record.size(), out.size());
  std::copy_n(sensor->record.begin(), length, out.begin());
  return static_cast<int>(length);
}

bool MonitoredBoard::addSdrEntry(std::span<const uint8_t> record) {
  // A record is taken only if it decodes as a full sensor record. It only replaces the first
  // stored entry with the same two record-ID bytes; an unknown ID adds nothing and gives false.
  if (!sensors_ || !decodeFullSensorRecord(record)) return false;
  for (auto& sensor : sensors_->records()) {
    // The size check keeps a short stored record from being indexed at the ID positions.
    if (sensor.record.size() > sdr::kRecordIdHigh && sensor.record[sdr::kRecordIdLow] == record[sdr::kRecordIdLow] &&
        sensor.record[sdr::kRecordIdHigh] == record[sdr::kRecordIdHigh]) {
      applyRecord(sensor, record);
      return true;
    }
  }
  return false;
}

// Without a configuration path there is nothing to save, so the edit counts as done.
bool MonitoredBoard::finalizeSdrEdit() { return configPath_ ? save() : true; }

const SensorRecord* MonitoredBoard::sensor(int number) const {
  return sensors_ ? sensors_->findByNumber(number) : nullptr;
}

bool MonitoredBoard::sensorReading(int number, std::span<uint8_t, 4> out) {
  SensorRecord* sensor = sensors_ ? sensors_->findByNumber(number) : nullptr;
  HwMonitor* chip = sensor ? chipFor(*sensor) : nullptr;
  // A chip without ReadRaw reports success and leaves the byte as the caller had it.
  uint8_t raw = out[reading::kRaw];
  if (!chip || chip->ReadRaw(sensor->channel, sensor->reg, raw) != 1) return false;
  // readingBytes rebuilds all four bytes from raw and the sensor's limits, so the caller's other
  // three bytes are replaced.
  const auto bytes = readingBytes(*sensor, raw);
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return true;
}

bool MonitoredBoard::sensorValue(int number, double& value) {
  SensorRecord* sensor = sensors_ ? sensors_->findByNumber(number) : nullptr;
  HwMonitor* chip = sensor ? chipFor(*sensor) : nullptr;
  // result starts from the caller's value and is copied back only on success, so a failed read
  // leaves value as it was.
  double result = value;
  if (!chip || chip->ReadValue(sensor->channel, sensor->reg, sensor->m, sensor->b, sensor->resultExponent,
                               sensor->offsetExponent, result) != 1) {
    return false;
  }
  value = result;
  return true;
}

bool MonitoredBoard::sensorLimits(int number, double& upper, double& lower) {
  SensorRecord* sensor = sensors_ ? sensors_->findByNumber(number) : nullptr;
  if (!sensor) return false;
  // limitsOf also normalises the stored exponents in place, which is why the sensor is taken
  // non-const.
  const Limits limits = limitsOf(*sensor);
  upper = limits.upper;
  lower = limits.lower;
  return true;
}

bool MonitoredBoard::setSensorFlags(int number, int beep, int mail, int reboot, int powerDown) {
  SensorRecord* sensor = sensors_ ? sensors_->findByNumber(number) : nullptr;
  // Each argument counts as set when it is non-zero: beep=1, reboot=7 gives 0b0101 = 5. All four
  // zero is refused, and the old flags stay.
  const int flags = (beep != 0) | ((mail != 0) << 1) | ((reboot != 0) << 2) | ((powerDown != 0) << 3);
  if (!sensor || flags == 0) return false;
  sensor->alertFlags = static_cast<uint8_t>(flags);
  return true;
}

bool MonitoredBoard::setFanPwmByNumber(int number, int divisorCode, int duty) {
  SensorRecord* sensor = sensors_ ? sensors_->findByNumber(number) : nullptr;
  HwMonitor* chip = sensor ? chipFor(*sensor) : nullptr;
  // The sensor's pwmRegister serves as the PWM register and its reg as the count register.
  return chip && chip->ApplyFanPwm2(sensor->pwmRegister, sensor->reg, divisorCode, duty) == 1;
}

bool MonitoredBoard::fanDutyByNumber(int number, uint8_t& duty) {
  SensorRecord* sensor = sensors_ ? sensors_->findByNumber(number) : nullptr;
  HwMonitor* chip = sensor ? chipFor(*sensor) : nullptr;
  return chip && chip->ReadFanDuty(sensor->pwmRegister, duty) == 1;
}

int MonitoredBoard::watchdogGet() {
  // The result is 0 when no board is loaded or the board has no watchdog; otherwise it is the
  // watchdog's own result, as in the two methods below.
  BoardWatchdog* watchdog = board_ ? board_->watchdog() : nullptr;
  return watchdog ? watchdog->Get() : 0;
}

int MonitoredBoard::watchdogSet(int count, int flags) {
  BoardWatchdog* watchdog = board_ ? board_->watchdog() : nullptr;
  return watchdog ? watchdog->Set(count, flags) : 0;
}

int MonitoredBoard::watchdogPut() {
  BoardWatchdog* watchdog = board_ ? board_->watchdog() : nullptr;
  return watchdog ? watchdog->Put() : 0;
}

// This goes straight to the device, needing neither a loaded board nor an open check.
void MonitoredBoard::customCommand(int command, int& value) { runCustomCommand(device_, command, value); }

}  // namespace osm::hw
