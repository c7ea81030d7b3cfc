/*
 * Carries out the engine's remote procedures against Engine. Most methods look up a sensor state
 * or record by the caller's 1-based index, convert between raw bytes and shown values, and return
 * the procedure's own result code: mostly 1 for done and 0 for refused, with getListData,
 * customCmdWithInt and getAutoPwm using 0 for done. getListData decodes a list code into class,
 * operation, selector and index, and answers either with a count in four little-endian bytes or
 * with one item's bytes. Setters edit the engine's sensor states or records in place; commitSdr
 * then writes the whole record list out.
 */
#include "procedures.h"

#include "record_commit.h"

#include <optional>

#include "engine.h"
#include "list_data.h"
#include "reading_conversion.h"
#include "sdr_record.h"

namespace osm::engine {
namespace {

// Limits for a fan whose record counts per second are given per minute and divided by this before
// raw conversion; for example, 3000 becomes 50.
constexpr double kSecondsPerMinute = 60.0;

// Only temperature, voltage and fan sensors count as served. getSensorValue and getSensorLimit
// still write their values for other types, but they return 0.
bool isServedType(uint8_t sensorType) {
  return sensorType == sdr::kSensorTypeTemperature || sensorType == sdr::kSensorTypeVoltage ||
         sensorType == sdr::kSensorTypeFan;
}

// Reduces a mask to 1 when its critical bit is set and to 0 otherwise.
int32_t flagOf(uint16_t mask) { return (mask & kCriticalMask) != 0 ? 1 : 0; }

// Sets or clears only the critical bit and keeps the mask's other bits; any nonzero flag sets it.
uint16_t withFlag(uint16_t mask, int32_t flag) {
  return flag != 0 ? static_cast<uint16_t>(mask | kCriticalMask) : static_cast<uint16_t>(mask & ~kCriticalMask);
}

// The count is cast to 32 bits and sent low byte first; for example, 258 gives the bytes 02 01 00
// 00.
std::string littleEndianCount(std::size_t count) {
  const auto value = static_cast<uint32_t>(count);
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                     static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
}

ListDataAnswer success(std::string data) { return ListDataAnswer{0, std::move(data)}; }
ListDataAnswer failure(int32_t error) { return ListDataAnswer{error, {}}; }

// Wire indexes are 1-based, so 0 and anything above count are out of range; with 3 items, only 1
// to 3 pass.
bool indexWithin(uint16_t index, std::size_t count) { return index != 0 && index <= count; }

}  // namespace

ListDataAnswer EngineProcedures::getListData(uint32_t code) {
  const ListDataCode c = decodeListDataCode(code);
  // This switch settles the cases that need no data. An abort on any of the four data lists fails
  // as aborted, both blob classes always fail, and unknown classes are invalid data.
  switch (c.listClass) {
    case kListInventory:
    case kListRecords:
    case kListSensors:
    case kListEventLog:
      if (c.operation == kListOperationAbort) return failure(kErrorAborted);
      break;
    case kListBlobA:
      if (c.operation == kListOperationBlob) return failure(kErrorNoData);
      return failure(c.operation == kListOperationAbort ? 14 : kErrorInvalidData);
    case kListBlobB:
      return failure((c.operation & kListOperationAbort) != 0 ? kErrorAborted : kErrorNoData);
    default:
      return failure(kErrorInvalidData);
  }

  if (c.listClass == kListInventory) {
    // Inventory fields come from a BMC; without one the three lists are empty.
    const bool knownList = c.selectorHigh() == 1 && c.selectorLow() >= 2 && c.selectorLow() <= 4;
    if (!knownList) return failure(kErrorInvalidData);
    const std::vector<std::string> fields =
        engine_.bmc() ? engine_.bmc()->inventory(static_cast<InventoryList>(c.selectorLow())) : std::vector<std::string>{};
    if (c.kind == 1) return success(littleEndianCount(fields.size()));
    if (c.kind == 3) return indexWithin(c.index, fields.size()) ? success(fields[c.index - 1]) : failure(kErrorNoData);
    return failure(kErrorInvalidData);
  }
  if (c.listClass == kListEventLog) {
    // Likewise the event log.
    const std::vector<ipmi::SelEntryBytes> entries =
        engine_.bmc() ? engine_.bmc()->eventLog() : std::vector<ipmi::SelEntryBytes>{};
    // Selector 0x11 gives the entry count, and 0x12 gives the indexed entry's raw bytes.
    if (c.selector == 0x11) return success(littleEndianCount(entries.size()));
    if (c.selector == 0x12) {
      if (!indexWithin(c.index, entries.size())) return failure(kErrorNoData);
      const ipmi::SelEntryBytes& entry = entries[c.index - 1];
      return success(std::string(entry.begin(), entry.end()));
    }
    return failure(kErrorInvalidData);
  }
  if (c.listClass == kListRecords) {
    // High byte 1 gives the record count and high byte 3 the indexed record's bytes. The list is
    // taken into a local vector first, so the index check and the lookup see the same list.
    if (c.selectorHigh() == 1) return success(littleEndianCount(engine_.sensors().records().count()));
    if (c.selectorHigh() != 3) return failure(kErrorInvalidData);
    const std::vector<Record> records = engine_.sensors().records().records();
    if (!indexWithin(c.index, records.size())) return failure(kErrorNoData);
    const Record& record = records[c.index - 1];
    return success(std::string(record.begin(), record.end()));
  }

  // Sensors.
  const std::vector<SensorState> states = engine_.sensorStates();
  // Encodes the indexed state and returns the bytes from offset from up to, but not including,
  // offset to, using the offsets in state_layout.
  auto stateBytes = [&](std::size_t from, std::size_t to) -> ListDataAnswer {
    if (!indexWithin(c.index, states.size())) return failure(kErrorNoData);
    const SensorStateBytes bytes = encodeSensorState(states[c.index - 1]);
    return success(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                               bytes.begin() + static_cast<std::ptrdiff_t>(to)));
  };
  // Whole selectors are tried first, so 0x11, 0x14, 0x15 and 0x16 take precedence over the
  // high-byte cases below. 0x14 sends the mail address with its terminating zero byte.
  switch (c.selector) {
    case 0x11: return success(littleEndianCount(states.size()));
    case 0x14: return success(engine_.settings().emailAddress + '\0');
    case 0x15: return stateBytes(state_layout::kSensorNumber, state_layout::kReading);
    case 0x16: return stateBytes(state_layout::kBeepMask, state_layout::kSize);
    default: break;
  }
  // High byte 1 succeeds with no data, 2 repeats the count, and 3 gives the indexed state's
  // reading bytes.
  switch (c.selectorHigh()) {
    case 1: return success({});
    case 2: return success(littleEndianCount(states.size()));
    case 3: return stateBytes(state_layout::kReading, state_layout::kBeepMask);
    default: return failure(kErrorInvalidData);
  }
}

int32_t EngineProcedures::getBoardModel(int32_t& model) {
  // Always reports 1; the model is cast to int32_t as it stands.
  model = static_cast<int32_t>(engine_.boardModel());
  return 1;
}

int32_t EngineProcedures::getSensorValue(int32_t index, std::optional<double>& value) {
  // The shown value comes from the state's raw reading, converted with the full record found by
  // the state's sensor number. A missing state, record or conversion returns 0 and writes nothing.
  const std::optional<SensorState> state = engine_.sensors().stateAt(index);
  if (!state) return 0;
  const std::optional<Record> record = engine_.sensors().records().findFullRecord(state->sensorNumber);
  if (!record) return 0;
  const std::optional<double> converted = rawToShownValue(state->raw(), *record);
  if (!converted) return 0;
  value = *converted;
  return isServedType(sdr::byteAt(*record, sdr::kSensorType)) ? 1 : 0;
}

// The name is the record's ID string. It must be no longer than capacity, so capacity 8 refuses a
// 9-byte ID, and a negative capacity always refuses.
int32_t EngineProcedures::getSensorName(int32_t index, int32_t capacity, std::string& name) {
  const std::optional<Record> record = engine_.sensors().fullRecordAt(index);
  if (!record) return 0;
  std::string id = sdr::idString(*record);
  if (capacity < 0 || id.size() > static_cast<std::size_t>(capacity)) return 0;
  name = std::move(id);
  return 1;
}

int32_t EngineProcedures::getSensorUnit(int32_t index, int32_t capacity, std::string& unit) {
  const std::optional<Record> record = engine_.sensors().fullRecordAt(index);
  if (!record) return 0;
  std::string text;
  // The unit text depends only on the sensor type; any other type returns 0 without writing.
  switch (sdr::byteAt(*record, sdr::kSensorType)) {
    case sdr::kSensorTypeTemperature: text = "C"; break;
    case sdr::kSensorTypeVoltage: text = "V"; break;
    case sdr::kSensorTypeFan: text = "RPM"; break;
    default: return 0;
  }
  if (capacity < 0 || text.size() > static_cast<std::size_t>(capacity)) return 0;
  unit = std::move(text);
  return 1;
}

// Both critical thresholds go through the record's own conversion and come back as the pair
// (upper, lower). If either fails to convert, nothing is written.
int32_t EngineProcedures::getSensorLimit(int32_t index, std::optional<std::pair<double, double>>& limits) {
  const std::optional<Record> record = engine_.sensors().fullRecordAt(index);
  if (!record) return 0;
  const std::optional<double> up = rawToShownValue(sdr::byteAt(*record, sdr::kUpperCritical), *record);
  const std::optional<double> low = rawToShownValue(sdr::byteAt(*record, sdr::kLowerCritical), *record);
  if (!up || !low) return 0;
  limits = std::pair(*up, *low);
  return isServedType(sdr::byteAt(*record, sdr::kSensorType)) ? 1 : 0;
}

int32_t EngineProcedures::getSensorPosition(int32_t index, std::optional<std::array<int32_t, 4>>& position) {
  const std::optional<SensorState> state = engine_.sensors().stateAt(index);
  if (!state) return 0;
  std::array<int, 4> out{};
  // The hardware library's return value becomes the result. When the call gives no value, the
  // result is 0 and no position is written.
  const std::optional<int> result = engine_.hardware().call(&HardwareLibraryBinding::Entries::getSensorPosByNum,
                                                     int{state->sensorNumber}, &out[0], &out[1], &out[2], &out[3]);
  if (!result) return 0;
  position = std::array<int32_t, 4>{out[0], out[1], out[2], out[3]};
  return *result;
}

int32_t EngineProcedures::getSensorPwm(int32_t index, std::optional<uint8_t>& pwm) {
  const std::optional<SensorState> state = engine_.sensors().stateAt(index);
  if (!state) return 0;
  unsigned char out = 0;
  const std::optional<int> result =
      engine_.hardware().call(&HardwareLibraryBinding::Entries::getSensorPwmByNum, int{state->sensorNumber}, &out);
  if (!result) return 0;
  pwm = out;
  return *result;
}

int32_t EngineProcedures::getSensorFlags(int32_t index, AlertFlags& flags) {
  const std::optional<SensorState> state = engine_.sensors().stateAt(index);
  if (!state) return 0;
  // Each flag reports whether the critical bit is set in the matching mask of the cached state.
  flags = AlertFlags{flagOf(state->beepMask), flagOf(state->mailMask), flagOf(state->rebootMask),
                     flagOf(state->powerDownMask)};
  return 1;
}

int32_t EngineProcedures::getWatchdog() { return engine_.watchdog().available() ? 1 : 0; }

int32_t EngineProcedures::setWatchdog(int32_t minutes) { return engine_.watchdog().arm(minutes) ? 1 : 0; }

int32_t EngineProcedures::putWatchdog() { return engine_.watchdog().disarm() ? 1 : 0; }

// The sensor count is cast to int32_t.
int32_t EngineProcedures::getSdrEntryCount() { return static_cast<int32_t>(engine_.sensors().sensorCount()); }

int32_t EngineProcedures::getFanDuty(int32_t index, std::optional<uint8_t>& duty) {
  const std::optional<SensorState> state = engine_.sensors().stateAt(index);
  if (!state) return 0;
  // Duty comes from the cached state; no hardware call is made.
  duty = state->fanDuty;
  return 1;
}

int32_t EngineProcedures::setFanPwm(int32_t index, uint8_t divisorCode, uint8_t duty) {
  const std::optional<SensorState> state = engine_.sensors().stateAt(index);
  if (!state) return 0;
  // Divisor code and duty are widened to int for the library. A call that gives no value returns
  // 0.
  return engine_.hardware()
      .call(&HardwareLibraryBinding::Entries::setFanPWMByNum, int{state->sensorNumber}, int{divisorCode}, int{duty})
      .value_or(0);
}

// Both limits are converted back to raw bytes with the record's conversion and written in one
// edit. If either conversion fails, nothing changes.
int32_t EngineProcedures::setSensorLimit(int32_t index, double upper, double lower) {
  const std::optional<SensorState> state = engine_.sensors().stateAt(index);
  if (!state) return 0;
  const std::optional<Record> record = engine_.sensors().records().findFullRecord(state->sensorNumber);
  if (!record) return 0;
  switch (sdr::byteAt(*record, sdr::kSensorType)) {
    case sdr::kSensorTypeTemperature:
    case sdr::kSensorTypeVoltage: break;
    case sdr::kSensorTypeFan:
      // Per-second fans store their limits per second, while callers give them per minute.
      if (sdr::isFanPerSecond(*record)) {
        upper /= kSecondsPerMinute;
        lower /= kSecondsPerMinute;
      }
      break;
    default: return 0;
  }
  const std::optional<uint8_t> rawUpper = valueToRaw(upper, *record);
  const std::optional<uint8_t> rawLower = valueToRaw(lower, *record);
  if (!rawUpper || !rawLower) return 0;
  return engine_.sensors().records().editFullRecord(state->sensorNumber, [&](Record& bytes) {
    // A record too short to hold the lower critical byte is left unchanged and refused.
    if (bytes.size() <= sdr::kLowerCritical) return false;
    bytes[sdr::kUpperCritical] = *rawUpper;
    bytes[sdr::kLowerCritical] = *rawLower;
    return true;
  }) ? 1 : 0;
}

int32_t EngineProcedures::setSensorFlags(int32_t index, const AlertFlags& flags) {
  // The cached state is edited first. editStateAt yields the sensor number, which is then sent to
  // the hardware library with the same flags; that call's outcome is not looked at, and 1 follows
  // once the state is edited.
  const std::optional<uint8_t> number = engine_.sensors().editStateAt(index, [&](SensorState& state) {
    state.beepMask = withFlag(state.beepMask, flags.beep);
    state.mailMask = withFlag(state.mailMask, flags.mail);
    state.rebootMask = withFlag(state.rebootMask, flags.reboot);
    state.powerDownMask = withFlag(state.powerDownMask, flags.powerDown);
  });
  if (!number) return 0;
  engine_.hardware().call(&HardwareLibraryBinding::Entries::setSensorFlagByNum, int{*number}, flags.beep, flags.mail,
                          flags.reboot, flags.powerDown);
  return 1;
}

int32_t EngineProcedures::reboot(const CallerAccount& caller) {
  // Returns 1 once the engine has taken the command, with the caller passed on.
  engine_.rebootCommand(caller);
  return 1;
}

int32_t EngineProcedures::powerDown(const CallerAccount& caller) {
  engine_.powerDownCommand(caller);
  return 1;
}

int32_t EngineProcedures::commitSdr() {
  const std::vector<Record> records = engine_.sensors().records().records();
  // In BMC mode the records are added last to first, and finalizeSdrEdit's result is returned.
  // Otherwise commitRecords writes them through the hardware library.
  if (engine_.mode() == EngineMode::kBmc) {
    // The BMC's repository is rewritten by the update library, newest first as
    // the engine's list runs.
    for (auto it = records.rbegin(); it != records.rend(); ++it) engine_.firmware().addSdrEntry(*it);
    return engine_.firmware().finalizeSdrEdit();
  }
  return commitRecords(engine_.hardware(), records);
}

int32_t EngineProcedures::setEmailAddress(std::string_view address, std::string_view server) {
  // The settings file keeps at most kMaxSettingLength bytes of each (up to a
  // zero byte): a longer text would be cut silently at the next start.
  const auto tooLong = [](std::string_view text) { return text.substr(0, text.find('\0')).size() > kMaxSettingLength; };
  if (tooLong(address) || tooLong(server)) return 0;
  return engine_.setMailSettings(std::string(address), std::string(server)) ? 1 : 0;
}

MailAnswer EngineProcedures::getEmailAddress(int32_t addressCapacity, int32_t serverCapacity) {
  const EngineSettings settings = engine_.settings();
  MailAnswer answer;
  // Stored texts go out with their terminator, so capacity must count it; "a@b" needs 4. An empty
  // setting is sent empty, without a terminator.
  if (!settings.emailAddress.empty()) answer.address = settings.emailAddress + '\0';
  if (!settings.smtpServer.empty()) answer.server = settings.smtpServer + '\0';
  // Any refusal returns an entirely empty answer, with result 0 and both texts empty.
  if (addressCapacity < 0 || serverCapacity < 0 || answer.address.size() > static_cast<std::size_t>(addressCapacity) ||
      answer.server.size() > static_cast<std::size_t>(serverCapacity)) {
    return MailAnswer{};
  }
  answer.result = 1;
  return answer;
}

int32_t EngineProcedures::getAlertLog(std::string& content) {
  // An unreadable log gives empty content, and the result is still 1.
  content = engine_.alertLog().readAll().value_or(std::string{});
  return 1;
}

int32_t EngineProcedures::clearAlertLog() {
  engine_.alertLog().clear();
  return 1;
}

int32_t EngineProcedures::setMonitorRate(int32_t seconds) {
  // The seconds are cast to unsigned, so -1 arrives as 4294967295.
  engine_.setMonitorRate(static_cast<uint32_t>(seconds));
  return 1;
}

int32_t EngineProcedures::testEmailSetting(std::string_view address, std::string_view server) {
  // An empty address or server refuses without sending. Otherwise the test mail is handed to
  // mailSend3, and the result is 0 either way.
  if (address.empty() || server.empty()) return 0;
  engine_.actions().mailSend3(std::string(address), std::string(kTestMailBody), std::string(server));
  return 0;
}

int32_t EngineProcedures::customCmdWithInt(int32_t command, std::optional<int32_t>& value) {
  int out = 0;
  // Only whether the library gave a value is checked; its value is ignored. Done returns 0 with
  // value written, and no value returns kErrorInvalidData.
  if (!engine_.hardware().call(&HardwareLibraryBinding::Entries::customCmdWithInt, command, &out)) return kErrorInvalidData;
  value = out;
  return 0;
}

// The result is fanControl's own value; any nonzero on turns automatic control on.
int32_t EngineProcedures::setAutoPwm(int32_t on) { return engine_.fanControl().setAutoPwm(on != 0); }

int32_t EngineProcedures::getAutoPwm(int32_t& on) {
  // Read from settings rather than from the fan controller; 0 is this procedure's success value.
  on = engine_.settings().autoPwm ? 1 : 0;
  return 0;
}

}  // namespace osm::engine
