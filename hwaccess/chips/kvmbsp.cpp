/*
 * Picks, per SPNUM, the driver that supplies one processor temperature and forwards readings to
 * it. Initialize drops any earlier choice. SPNUM 9 and 10 try the IntelXeon thermal sensor first
 * and otherwise keep a W83782D; every other SPNUM probes a monitor-chip register named by
 * probePlan. The probed chip is kept unless its raw value is on the plan's absent list, in which
 * case an IntelXeon sensor is configured and initialised instead. ReadRaw and ReadValue ignore the
 * caller's channel and register and use the input forwardInput derives from SPNUM.
 */
#include "kvmbsp.h"

#include <algorithm>
#include <array>
#include <span>
#include <optional>
#include <string_view>

#include "adm1027.h"
#include "board_quirks.h"
#include "chip_params.h"
#include "intel_xeon.h"
#include "w83627hf.h"
#include "w83782d.h"

namespace osm::hw {

namespace {

// The chip drivers a plan can probe; makeSource maps each one to its class.
enum class Source { Adm1027, W83782d, W83627hf };

// What one SPNUM probes, which raw values mean "no chip there", and the thermal
// sensor to fall back to.
struct ProbePlan {
  Source source;
  std::array<uint8_t, 2> slaves;  // the second is tried only when non-zero
  uint8_t channel;
  uint8_t reg;
  // Raw values meaning no chip answers there; a read that lands in this list sends
  // probeThenFallBack to the thermal sensor.
  std::span<const uint8_t> absent;
  uint8_t fallbackSlave;
  // BOARD given to the fallback thermal sensor; it is 0 for SPNUM 3 and 4.
  uint32_t fallbackBoard;
  uint32_t keptBoard;  // BOARD given to a kept hardware-monitor driver
};

constexpr uint8_t kCpu0 = 0x30;
constexpr uint8_t kCpu1 = 0x32;

// Only SPNUM 1 to 8, 11 and 12 have plans, so any other SPNUM makes probeThenFallBack return 0.
// For example, SPNUM 7 reads channel 1, register 0x81 at slave 0x5A and then at 0x58; a raw 0x80
// there falls back to an IntelXeon at 0x30 with kBrd12.
std::optional<ProbePlan> probePlan(uint32_t spnum) {
  using namespace board_model;
  // The tables are static so the spans stored in the returned ProbePlan still refer to live
  // storage after this function returns.
  static constexpr std::array<uint8_t, 1> kAdmAbsent = {0x80};
  static constexpr std::array<uint8_t, 2> kW782Absent = {0x7F, 0xFF};
  static constexpr std::array<uint8_t, 3> kW782AltAbsent = {0x7F, 0x8F, 0xFF};
  static constexpr std::array<uint8_t, 4> kW627Absent = {0x7F, 0x80, 0x8F, 0xFF};
  switch (spnum) {
    case 1: return ProbePlan{Source::Adm1027, {0x5C, 0}, 0, 0x25, kAdmAbsent, kCpu0, kBrd11, 0};
    case 2: return ProbePlan{Source::Adm1027, {0x5C, 0}, 0, 0x27, kAdmAbsent, kCpu1, kBrd11, 0};
    case 3: return ProbePlan{Source::W83782d, {0x50, 0}, 1, 0x81, kW782Absent, kCpu0, 0, 0};
    case 4: return ProbePlan{Source::W83782d, {0x50, 0}, 2, 0x82, kW782Absent, kCpu1, 0, 0};
    case 5: return ProbePlan{Source::W83782d, {0x52, 0}, 1, 0x81, kW782AltAbsent, kCpu0, kBrd18, 0};
    case 6: return ProbePlan{Source::W83782d, {0x52, 0}, 2, 0x82, kW782AltAbsent, kCpu1, kBrd18, 0};
    case 7: return ProbePlan{Source::W83627hf, {0x5A, 0x58}, 1, 0x81, kW627Absent, kCpu0, kBrd12, 0};
    case 8: return ProbePlan{Source::W83627hf, {0x5A, 0x58}, 2, 0x82, kW627Absent, kCpu1, kBrd12, 0};
    case 11: return ProbePlan{Source::W83782d, {0x52, 0}, 1, 0x81, kW782AltAbsent, kCpu0, kBrd18, kBrd25};
    case 12: return ProbePlan{Source::W83782d, {0x52, 0}, 2, 0x82, kW782AltAbsent, kCpu1, kBrd18, kBrd25};
    default: return std::nullopt;
  }
}

std::unique_ptr<HwMonitor> makeSource(Source source, SmbDevice& device) {
  switch (source) {
    case Source::Adm1027: return std::make_unique<Adm1027>(device);
    case Source::W83782d: return std::make_unique<W83782d>(device);
    case Source::W83627hf: return std::make_unique<W83627hf>(device);
  }
  // Reached only when source holds a value outside the three enumerators.
  return nullptr;
}

// SLVADD and BOARD are set before any Initialize; the results of SetParam are not checked.
std::unique_ptr<HwMonitor> makeThermalSensor(SmbDevice& device, uint8_t slave, uint32_t board) {
  auto sensor = std::make_unique<IntelXeon>(device);
  sensor->SetParam("SLVADD", slave);
  sensor->SetParam("BOARD", board);
  return sensor;
}

// SPNUM 9 and 10 try the thermal sensor first (as on BRD19) and keep a W83782D
// at 0x52 otherwise.
constexpr uint32_t kThermalFirstBoard = board_model::kBrd19;
constexpr uint8_t kThermalFirstFallbackSlave = 0x52;

}  // namespace

int Kvmbsp::probeThenFallBack() {
  const auto plan = probePlan(spnum_);
  if (!plan) return 0;
  std::unique_ptr<HwMonitor> probe;
  uint8_t raw = 0;
  bool read = false;
  // A fresh driver is made for each slave. The loop stops at the first slave of 0 or at the first
  // slave where both SetParam and ReadRaw return 1.
  for (uint8_t slave : plan->slaves) {
    if (slave == 0) break;
    probe = makeSource(plan->source, device());
    read = probe->SetParam("SLVADD", slave) == 1 && probe->ReadRaw(plan->channel, plan->reg, raw) == 1;
    if (read) break;
  }
  // With no successful read, chosen_ stays null, so forwardInput refuses every reading.
  if (!read) return 0;
  if (std::ranges::find(plan->absent, raw) == plan->absent.end()) {
    if (plan->keptBoard != 0) probe->SetParam("BOARD", plan->keptBoard);
    chosen_ = std::move(probe);
    return 1;
  }
  // chosen_ holds the thermal sensor even when its Initialize fails; that result is what gets
  // returned.
  chosen_ = makeThermalSensor(device(), plan->fallbackSlave, plan->fallbackBoard);
  return chosen_->Initialize();
}

int Kvmbsp::thermalSensorFirst() {
  // Odd SPNUM 9 uses the first processor's sensor at 0x30, and 10 uses the one at 0x32. Both
  // branches return 1. The W83782D fallback is kept without being initialised or probed.
  auto sensor = makeThermalSensor(device(), spnum_ == 9 ? kCpu0 : kCpu1, kThermalFirstBoard);
  if (sensor->Initialize() == 1) {
    chosen_ = std::move(sensor);
    return 1;
  }
  auto monitor = std::make_unique<W83782d>(device());
  monitor->SetParam("SLVADD", kThermalFirstFallbackSlave);
  chosen_ = std::move(monitor);
  return 1;
}

int Kvmbsp::Initialize() {
  // Clearing first means a failed probe leaves no driver from an earlier initialisation.
  chosen_.reset();
  if (spnum_ == 9 || spnum_ == 10) return thermalSensorFirst();
  return probeThenFallBack();
}

// The IntelXeon sensor is always read at channel 0, register 0x01. Any other driver is read at the
// SPNUM's fixed input, and only when its type name matches the chip that SPNUM expects.
bool Kvmbsp::forwardInput(Input& input) const {
  if (!chosen_) return false;
  if (chosen_->typeName() == "IntelXeon") {
    input = {0, 0x01};
    return true;
  }
  // Odd SPNUMs are the first processor: SPNUM 5 gives channel 1, register 0x81, and SPNUM 6 gives
  // channel 2, register 0x82.
  const bool firstCpu = spnum_ % 2 == 1;
  std::string_view expected;
  switch (spnum_) {
    case 1:
    case 2:
      expected = "ADM1027";
      input = {0, static_cast<uint8_t>(firstCpu ? 0x25 : 0x27)};
      break;
    case 3: case 4: case 5: case 6: case 9: case 10: case 11: case 12:
      expected = "W83782D";
      input = firstCpu ? Input{1, 0x81} : Input{2, 0x82};
      break;
    case 7:
    case 8:
      expected = "W83627HF";
      input = firstCpu ? Input{1, 0x81} : Input{2, 0x82};
      break;
    default:
      return false;
  }
  return chosen_->typeName() == expected;
}

int Kvmbsp::ReadRaw(uint8_t /*channel*/, uint8_t /*reg*/, uint8_t& raw) {
  Input input{};
  if (!forwardInput(input)) return 0;
  return chosen_->ReadRaw(input.channel, input.reg, raw);
}

int Kvmbsp::ReadValue(uint8_t /*channel*/, uint8_t /*reg*/, int32_t m, int32_t b, int32_t resultExp,
                      int32_t offsetExp, double& value) {
  Input input{};
  if (!forwardInput(input)) return 0;
  return chosen_->ReadValue(input.channel, input.reg, m, b, resultExp, offsetExp, value);
}

int Kvmbsp::SetParam(std::string_view key, uint32_t value) {
  // The key is compared case-insensitively; any other key is still accepted with 1.
  if (equalsIgnoringCase(key, "SPNUM")) spnum_ = value;
  return 1;
}

int Kvmbsp::GetParam(std::string& key, std::string& value, int index) {
  const std::array<SavedParam, 1> params = {{{"SPNUM", spnum_}}};
  return getSavedParam(params, index, key, value);
}

}  // namespace osm::hw
