/*
 * Answers IPMI requests for the simulated BMC. serve checks that the request is addressed to the
 * BMC, dispatch picks a handler by net function and command, and the reply is encoded and cut to
 * the caller's capacity. The handlers share the SDR repository, the event log, the FRU bytes, the
 * flash and the watchdog state. setOption sets the completion codes and counts that some commands
 * answer with. setValue and value convert between a sensor's raw byte and its value through the
 * linear factors of its full sensor record, and tick counts the watchdog down.
 */
#include "sim_bmc.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "ipmi/analog_format.h"
#include "ipmi/commands.h"
#include "ipmi/device_buffer.h"
#include "ipmi/linear_factors.h"
#include "ipmi/sdr_record.h"
#include "ipmi/sensor_reading.h"
#include "ipmi/storage_requests.h"

namespace osm::boardsim {
namespace {

namespace sdr = ipmi::sdr;
namespace cc = ipmi::completion;
using ipmi::Command;

// FRU inventory size until the "fru-size" option changes it.
constexpr size_t kDefaultFruSize = 512;
constexpr uint8_t kSelVersion = 0x51;
constexpr uint8_t kWatchdogNotInitialised = 0x80;
constexpr uint8_t kRunningBit = 0x40;
// Get Device ID: device 20h, revision 1, firmware 1.00, IPMI 2.0, SDR repository,
// SEL, FRU inventory and sensor device supported.
constexpr uint8_t kDeviceId[] = {0x20, 0x01, 0x01, 0x00, 0x02, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00};

// Each handler checks its request length with this before indexing into the data.
bool fits(std::span<const uint8_t> data, size_t size) { return data.size() >= size; }

}  // namespace

// The FRU area starts zeroed.
SimBmc::SimBmc() : fru_(kDefaultFruSize, 0), startTime_(std::time(nullptr)) {}

// Seconds from std::time truncated to 32 bits; used for SEL timestamps.
uint32_t SimBmc::now() const { return static_cast<uint32_t>(std::time(nullptr)); }

// Each key accepts only its own range. An unknown key or an out-of-range value, such as
// "enter-update" with 256, matches no branch, returns false and changes nothing.
bool SimBmc::setOption(std::string_view key, uint32_t value) {
  const auto code = static_cast<uint8_t>(value);
  if (key == "enter-update" && value <= 0xFF) enterUpdateCode_ = code;
  else if (key == "exit-update" && value <= 0xFF) exitUpdateCode_ = code;
  else if (key == "warm-reset" && value <= 0xFF) warmResetCode_ = code;
  else if (key == "fw-query" && value <= 0xFF) firmwareQueryCode_ = code;
  else if (key == "erase-polls" && value <= 1000) erasePolls_ = static_cast<int>(value);
  else if (key == "busy" && value <= 1000) busyAnswers_ = busyLeft_ = static_cast<int>(value);
  else if (key == "fw-state" && value <= 2) firmwareState_ = code;
  else if (key == "fw-hold" && value <= 1) firmwareHeld_ = value == 1;
  else if (key == "fru-size" && value >= 8 && value <= 0xFFFF) fru_.resize(value, 0);
  else if (key == "loop" && value <= 1) {
    // One option sets loop-back for both record chains.
    repository_.setLoopBack(value == 1);
    eventLog_.setLoopBack(value == 1);
  } else {
    return false;
  }
  return true;
}

std::vector<uint8_t> SimBmc::serve(std::span<const uint8_t> request, size_t capacity) {
  // A request too short to carry a header gets no response bytes at all.
  if (request.size() < ipmi::device::request::kData) return {};
  const Command command = ipmi::device::commandOf(request);
  Reply reply;
  // A request for another responder address is not dispatched and gets the timeout code.
  if (request[ipmi::device::request::kResponder] != ipmi::device::kBmcAddress) {
    reply.code = cc::kTimeout;
  } else {
    reply = dispatch(command.netFn, command.cmd, request.subspan(ipmi::device::request::kData));
  }
  auto bytes = ipmi::device::encodeResponse(command, reply.code, reply.data);
  // Cutting to capacity can drop trailing data bytes.
  if (bytes.size() > capacity) bytes.resize(capacity);
  return bytes;
}

SimBmc::Reply SimBmc::dispatch(uint8_t netFn, uint8_t command, std::span<const uint8_t> data) {
  namespace c = ipmi::cmd;
  const Command which{netFn, command};
  if (which == c::kGetDeviceId) return {cc::kOk, {std::begin(kDeviceId), std::end(kDeviceId)}};
  // Warm Reset changes no state; it only answers the configured code.
  if (which == c::kWarmReset) return {warmResetCode_, {}};
  if (which == c::kSetWatchdogTimer) return setWatchdog(data);
  if (which == c::kResetWatchdogTimer) {
    // Reset before any Set fails with the not-initialised code.
    if (!watchdog_.set) return {kWatchdogNotInitialised, {}};
    watchdog_.running = true;
    watchdog_.expired = false;
    // Reset restarts from the initial countdown and clears an earlier expiry.
    watchdog_.remaining = watchdog_.initialCountdown;
    return {cc::kOk, {}};
  }
  if (which == c::kGetWatchdogTimer) {
    std::vector<uint8_t> out(8, 0);
    // Byte 0 is the timer use with the running bit added; bytes 2 and 3 stay zero.
    out[0] = static_cast<uint8_t>(watchdog_.use | (watchdog_.running ? kRunningBit : 0));
    out[1] = watchdog_.actions;
    ipmi::putU16(out, 4, watchdog_.initialCountdown);
    ipmi::putU16(out, 6, watchdog_.remaining);
    return {cc::kOk, out};
  }
  if (which == c::kGetSensorReading) {
    if (!fits(data, 1)) return {cc::kRequestLengthInvalid, {}};
    const auto bytes = reading(data[0]);
    if (!bytes) return {cc::kNotPresent, {}};
    return {cc::kOk, *bytes};
  }
  if (which == c::kGetSdrRepositoryInfo) {
    std::vector<uint8_t> out(14, 0);
    out[0] = sdr::kVersion15;
    ipmi::putU16(out, 1, static_cast<uint16_t>(repository_.records().size()));
    ipmi::putU16(out, 3, 0x8000);
    out[13] = 0x2F;  // modal and non-modal update, partial add, reserve supported
    return {cc::kOk, out};
  }
  if (which == c::kReserveSdrRepository) {
    const uint16_t id = repository_.reserve();
    // The reservation ID goes out low byte first, as every 16-bit ID in these replies does.
    return {cc::kOk, {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)}};
  }
  if (which == c::kGetSdr) return getSdr(data);
  if (which == c::kPartialAddSdr) return partialAdd(data);
  if (which == c::kClearSdrRepository) return clearSdr(data);
  if (which == c::kEnterSdrUpdateMode) {
    uint8_t code = enterUpdateCode_;
    // Entering while already in update mode turns OK into the already-in-update-mode code. Any
    // configured error other than the two handled next leaves the mode off.
    if (code == cc::kOk && repository_.inUpdateMode()) code = cc::kSdrAlreadyInUpdateMode;
    if (code == cc::kOk || code == cc::kSdrAlreadyInUpdateMode || code == cc::kSdrUpdateModeD1)
      repository_.setUpdateMode(true);
    return {code, {}};
  }
  if (which == c::kExitSdrUpdateMode) {
    // The mode is left only when the configured exit code is OK.
    if (exitUpdateCode_ == cc::kOk) repository_.setUpdateMode(false);
    return {exitUpdateCode_, {}};
  }
  if (which == c::kGetSelInfo) {
    std::vector<uint8_t> out(ipmi::sel_info::kSize, 0);
    out[ipmi::sel_info::kVersion] = kSelVersion;
    ipmi::putU16(out, ipmi::sel_info::kEntries, static_cast<uint16_t>(eventLog_.entries().size()));
    ipmi::putU16(out, ipmi::sel_info::kFreeSpace, 0x4000);
    ipmi::putU32(out, ipmi::sel_info::kLastAddition, eventLog_.lastAddition());
    ipmi::putU32(out, ipmi::sel_info::kLastErase, eventLog_.lastErase());
    out[ipmi::sel_info::kSupport] = 0x02;  // reserve supported
    return {cc::kOk, out};
  }
  if (which == c::kReserveSel) {
    const uint16_t id = eventLog_.reserve();
    return {cc::kOk, {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)}};
  }
  if (which == c::kGetSelEntry) return getSelEntry(data);
  if (which == c::kAddSelEntry) {
    if (!fits(data, ipmi::sel_entry::kSize)) return {cc::kRequestLengthInvalid, {}};
    // Only the first 16 bytes are stored; the log fills in the ID, and a zero timestamp becomes
    // now.
    const uint16_t id = eventLog_.add(data.first(ipmi::sel_entry::kSize), now());
    return {cc::kOk, {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)}};
  }
  if (which == c::kGetFruInventoryAreaInfo) {
    if (!fits(data, 1)) return {cc::kRequestLengthInvalid, {}};
    // Only FRU device 0 exists.
    if (data[0] != 0) return {cc::kNotPresent, {}};
    std::vector<uint8_t> out(ipmi::fru_info::kSize, 0);
    ipmi::putU16(out, ipmi::fru_info::kAreaSize, static_cast<uint16_t>(fru_.size()));
    return {cc::kOk, out};
  }
  if (which == c::kReadFruData) return readFru(data, 0);
  if (which == c::kWriteFruData) return writeFru(data);
  // Any other firmware net function command goes to firmware, which rejects commands it does not
  // know.
  if (netFn == ipmi::netfn::kFirmware) return firmware(command, data);
  return {cc::kInvalidCommand, {}};
}

SimBmc::Reply SimBmc::getSdr(std::span<const uint8_t> data) const {
  namespace g = ipmi::get_record;
  // getSdr allows an offset equal to the record size, which returns no data bytes. A larger offset
  // is out of range, and the count is clipped: a 20-byte record read at offset 16 for 10 bytes
  // gives 4.
  if (!fits(data, g::kSize)) return {cc::kRequestLengthInvalid, {}};
  const auto id = repository_.resolve(ipmi::getU16(data, g::kRecordId));
  if (!id) return {cc::kNotPresent, {}};
  const auto& record = *repository_.find(*id);
  const size_t offset = data[g::kOffset];
  if (offset > record.size()) return {cc::kParameterOutOfRange, {}};
  const size_t count = std::min<size_t>(data[g::kCount], record.size() - offset);
  // The reply starts with kRecordData zero bytes holding the next ID, ahead of the record bytes.
  std::vector<uint8_t> out(g::kRecordData, 0);
  ipmi::putU16(out, g::kNextRecordId, repository_.nextId(*id));
  out.insert(out.end(), record.begin() + offset, record.begin() + offset + count);
  return {cc::kOk, out};
}

SimBmc::Reply SimBmc::partialAdd(std::span<const uint8_t> data) {
  namespace p = ipmi::partial_add;
  if (!fits(data, p::kData)) return {cc::kRequestLengthInvalid, {}};
  // Only the latest reservation is valid, since each Reserve replaces the stored one.
  if (!repository_.reservationValid(ipmi::getU16(data, p::kReservation))) return {cc::kReservationCanceled, {}};
  // A piece is last only when its progress byte equals the last-piece marker.
  const auto id = repository_.addPiece(data[p::kOffset], data[p::kProgress] == p::kLastPiece, data.subspan(p::kData));
  if (!id) return {cc::kInvalidDataField, {}};
  return {cc::kOk, {static_cast<uint8_t>(*id & 0xFF), static_cast<uint8_t>(*id >> 8)}};
}

SimBmc::Reply SimBmc::clearSdr(std::span<const uint8_t> data) {
  namespace c = ipmi::clear_sdr;
  if (!fits(data, c::kSize)) return {cc::kRequestLengthInvalid, {}};
  // The request must spell "CLR" before anything is cleared.
  if (data[c::kSignature] != 'C' || data[c::kSignature + 1] != 'L' || data[c::kSignature + 2] != 'R')
    return {cc::kInvalidDataField, {}};
  if (!repository_.reservationValid(ipmi::getU16(data, c::kReservation))) return {cc::kReservationCanceled, {}};
  if (data[c::kAction] == c::kInitiateErase) {
    // The records are gone at once; status polls then report in progress erasePolls_ times.
    repository_.startErase(erasePolls_);
    return {cc::kOk, {c::kEraseInProgress}};
  }
  if (data[c::kAction] == c::kGetStatus) return {cc::kOk, {repository_.eraseStatus()}};
  return {cc::kInvalidDataField, {}};
}

SimBmc::Reply SimBmc::getSelEntry(std::span<const uint8_t> data) const {
  namespace g = ipmi::get_record;
  if (!fits(data, g::kSize)) return {cc::kRequestLengthInvalid, {}};
  const auto id = eventLog_.resolve(ipmi::getU16(data, g::kRecordId));
  if (!id) return {cc::kNotPresent, {}};
  const auto& entry = *eventLog_.find(*id);
  // Unlike getSdr, an offset past the entry is clamped to its end and answers no data bytes
  // instead of an error.
  const size_t offset = std::min<size_t>(data[g::kOffset], entry.size());
  const size_t count = std::min<size_t>(data[g::kCount], entry.size() - offset);
  std::vector<uint8_t> out(g::kRecordData, 0);
  ipmi::putU16(out, g::kNextRecordId, eventLog_.nextId(*id));
  out.insert(out.end(), entry.begin() + offset, entry.begin() + offset + count);
  return {cc::kOk, out};
}

SimBmc::Reply SimBmc::readFru(std::span<const uint8_t> data, size_t) const {
  namespace r = ipmi::fru_read;
  if (!fits(data, r::kSize)) return {cc::kRequestLengthInvalid, {}};
  if (data[r::kDevice] != 0) return {cc::kNotPresent, {}};
  const size_t offset = ipmi::getU16(data, r::kOffset);
  // An offset equal to the FRU size is rejected. The count is clipped to the bytes left and is
  // sent first in the reply.
  if (offset >= fru_.size()) return {cc::kParameterOutOfRange, {}};
  const size_t count = std::min<size_t>(data[r::kCount], fru_.size() - offset);
  std::vector<uint8_t> out{static_cast<uint8_t>(count)};
  out.insert(out.end(), fru_.begin() + offset, fru_.begin() + offset + count);
  return {cc::kOk, out};
}

SimBmc::Reply SimBmc::writeFru(std::span<const uint8_t> data) {
  namespace w = ipmi::fru_write;
  if (!fits(data, w::kData)) return {cc::kRequestLengthInvalid, {}};
  if (data[w::kDevice] != 0) return {cc::kNotPresent, {}};
  const size_t offset = ipmi::getU16(data, w::kOffset);
  const auto bytes = data.subspan(w::kData);
  // A write that would run past the end is refused whole, with nothing written.
  if (offset + bytes.size() > fru_.size()) return {cc::kParameterOutOfRange, {}};
  std::copy(bytes.begin(), bytes.end(), fru_.begin() + offset);
  return {cc::kOk, {static_cast<uint8_t>(bytes.size())}};
}

SimBmc::Reply SimBmc::setWatchdog(std::span<const uint8_t> data) {
  namespace w = ipmi::watchdog;
  if (!fits(data, w::kSize)) return {cc::kRequestLengthInvalid, {}};
  // A Set stops a running timer; the Reset that follows starts it.
  watchdog_.set = true;
  watchdog_.running = false;
  // Only the low three bits of the timer use byte are kept.
  watchdog_.use = data[w::kTimerUse] & 0x07;
  watchdog_.actions = data[w::kTimerActions];
  watchdog_.initialCountdown = ipmi::getU16(data, w::kCountdown);
  watchdog_.remaining = watchdog_.initialCountdown;
  return {cc::kOk, {}};
}

SimBmc::Reply SimBmc::firmware(uint8_t command, std::span<const uint8_t> data) {
  namespace f = ipmi::firmware;
  const Command which{ipmi::netfn::kFirmware, command};
  if (which == ipmi::cmd::kFirmwareState) {
    if (!fits(data, 1)) return {cc::kRequestLengthInvalid, {}};
    // A configured error code replaces the state answer.
    if (firmwareQueryCode_ != cc::kOk) return {firmwareQueryCode_, {}};
    // A selector is answered with itself when it names the firmware's state.
    return {cc::kOk, {data[0] == firmwareState_ ? firmwareState_ : uint8_t{0xFF}}};
  }
  const bool erase = which == ipmi::cmd::kFirmwareErase;
  if (!erase && which != ipmi::cmd::kFirmwareProgram) return {cc::kInvalidCommand, {}};
  // Erase needs only the header; Program needs the header plus one chunk, and any bytes past the
  // chunk are ignored.
  if (!fits(data, erase ? f::kData : f::kData + f::kChunkSize)) return {cc::kRequestLengthInvalid, {}};
  // While held, every erase or program answers busy without using up the busy count.
  if (firmwareHeld_) return {cc::kBusy, {}};
  // With busy set to 2, operations answer busy, busy, then done, and the counter reloads so the
  // next operation again waits two answers.
  if (busyLeft_ > 0) {
    --busyLeft_;
    return {cc::kBusy, {}};
  }
  busyLeft_ = busyAnswers_;
  const uint32_t address = ipmi::getU32(data, f::kAddress);
  // A failed flash operation, such as an address outside the map, answers parameter out of range.
  const bool done = erase ? flash_.erase(address) : flash_.program(address, data.subspan(f::kData, f::kChunkSize));
  return {done ? cc::kOk : cc::kParameterOutOfRange, {}};
}

const SdrRepository::Record* SimBmc::recordOf(uint8_t number) const {
  for (const auto& r : repository_.records())
    if (sdr::isSensorRecord(r) && sdr::sensorNumber(r) == number) return &r;
  return nullptr;
}

const SdrRepository::Record* SimBmc::recordNamed(std::string_view name) const {
  for (const auto& r : repository_.records())
    if (sdr::recordType(r) == sdr::kFullSensorRecord && sdr::idString(r) == name) return &r;
  return nullptr;
}

bool SimBmc::setValue(std::string_view name, double value) {
  const auto* record = recordNamed(name);
  if (!record) return false;
  const ipmi::LinearFactors f = ipmi::decodeLinearFactors(*record);
  // With M = 0 the raw value cannot be solved for.
  if (f.m == 0) return false;
  // Inverts value = (M·x + B·10^Bexp)·10^Rexp. For example, M = 2, B = 0 and both exponents 0 turn
  // a value of 50 into x = 25.
  const double x = (value / std::pow(10.0, f.resultExponent) - f.b * std::pow(10.0, f.offsetExponent)) / f.m;
  const ipmi::AnalogFormat format = ipmi::analogFormatOf(*record);
  // The rounded raw value is clamped to 0..255 for unsigned formats and -127..127 otherwise.
  const double low = format == ipmi::AnalogFormat::Unsigned ? 0 : -127;
  const double high = format == ipmi::AnalogFormat::Unsigned ? 255 : 127;
  setRaw(sdr::sensorNumber(*record), ipmi::encodeAnalog(static_cast<int64_t>(std::clamp(std::round(x), low, high)), format));
  return true;
}

std::optional<double> SimBmc::value(std::string_view name) const {
  const auto* record = recordNamed(name);
  if (!record) return std::nullopt;
  const auto bytes = reading(sdr::sensorNumber(*record));
  const ipmi::LinearFactors f = ipmi::decodeLinearFactors(*record);
  const double x = ipmi::decodeAnalog((*bytes)[0], ipmi::analogFormatOf(*record));
  // Applies the same linear formula forward to the decoded raw byte.
  return (f.m * x + f.b * std::pow(10.0, f.offsetExponent)) * std::pow(10.0, f.resultExponent);
}

std::optional<std::vector<uint8_t>> SimBmc::reading(uint8_t number) const {
  namespace rd = ipmi::reading;
  const auto* record = recordOf(number);
  if (!record) return std::nullopt;
  std::vector<uint8_t> out(rd::kSize, 0);
  out[rd::kSensorStatus] = rd::kEventMessagesEnabled | rd::kScanningEnabled;
  const auto states = states_.find(number);
  // A sensor without threshold readings reports its states word: the low byte as threshold status
  // and bits 8 to 14 as discrete state. An unset sensor reports 0.
  if (sdr::recordType(*record) != sdr::kFullSensorRecord ||
      sdr::byteAt(*record, sdr::kEventReadingType) != sdr::kThresholdReading) {
    const uint16_t word = states == states_.end() ? 0 : states->second;
    out[rd::kThresholdStatus] = static_cast<uint8_t>(word & 0xFF);
    out[rd::kDiscreteState] = static_cast<uint8_t>((word >> 8) & 0x7F);
    return out;
  }
  const auto raw = raws_.find(number);
  // Until a raw value is set, the record's nominal reading is reported.
  out[rd::kRaw] = raw == raws_.end() ? sdr::byteAt(*record, sdr::kNominalReading) : raw->second;
  // Each readable threshold sets its bit when the reading is at or past it.
  const ipmi::AnalogFormat format = ipmi::analogFormatOf(*record);
  const int32_t x = ipmi::decodeAnalog(out[rd::kRaw], format);
  const uint8_t readable = sdr::byteAt(*record, sdr::kReadableThresholds);
  struct Threshold {
    uint8_t bit;
    size_t offset;
    bool upper;
  };
  constexpr Threshold kThresholds[] = {
      {rd::kAtOrBelowLowerNonCritical, sdr::kLowerNonCritical, false},
      {rd::kAtOrBelowLowerCritical, sdr::kLowerCritical, false},
      {rd::kAtOrBelowLowerNonRecoverable, sdr::kLowerNonRecoverable, false},
      {rd::kAtOrAboveUpperNonCritical, sdr::kUpperNonCritical, true},
      {rd::kAtOrAboveUpperCritical, sdr::kUpperCritical, true},
      {rd::kAtOrAboveUpperNonRecoverable, sdr::kUpperNonRecoverable, true},
  };
  for (const Threshold& t : kThresholds) {
    // Thresholds that the record does not mark as readable never set a bit.
    if (!(readable & t.bit)) continue;
    const int32_t limit = ipmi::decodeAnalog(sdr::byteAt(*record, t.offset), format);
    // Reaching a limit counts: with an upper critical limit of 80, a reading of 80 sets the bit
    // and 79 does not.
    if (t.upper ? x >= limit : x <= limit) out[rd::kThresholdStatus] |= t.bit;
  }
  return out;
}

void SimBmc::tick() {
  if (!watchdog_.running) return;
  constexpr uint16_t kTicksPerSecond = 10;
  // Each call removes 10 counts: a remaining count of 25 gives 15, then 5, then 0 with expired set
  // on the third call, because the test is strictly greater.
  if (watchdog_.remaining > kTicksPerSecond) {
    watchdog_.remaining = static_cast<uint16_t>(watchdog_.remaining - kTicksPerSecond);
    return;
  }
  watchdog_.remaining = 0;
  watchdog_.running = false;
  watchdog_.expired = true;
}

}  // namespace osm::boardsim
