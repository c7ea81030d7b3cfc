/*
 * Reads the running machine's chips through libsensors and drives their fans through sysfs pwm
 * files. A reading finds the chip by its ID through a shared SensorsSession, looks for the feature
 * named by prefix and number (temp2), and returns that feature's input subfeature. The chip
 * pointer is cached per session generation, so a rescan refreshes it on the next access. A failed
 * read marks the chip uninitialized and asks for a rescan. The first duty write to a pwm number
 * saves pwmN_enable and switches it to manual; the destructor writes the saved text back.
 */
#include "hwmon_chip.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "unique_fd.h"

namespace osm::hw {
namespace {

// The pwmN_enable value that hands a fan to manual, user-written duty control.
constexpr int kManualPwm = 1;

sensors_feature_type featureTypeOf(HwmonKind kind) {
  switch (kind) {
    case HwmonKind::kTemperature: return SENSORS_FEATURE_TEMP;
    case HwmonKind::kVoltage: return SENSORS_FEATURE_IN;
    case HwmonKind::kFan: return SENSORS_FEATURE_FAN;
  }
  return SENSORS_FEATURE_UNKNOWN;
}

sensors_subfeature_type inputOf(HwmonKind kind) {
  switch (kind) {
    case HwmonKind::kTemperature: return SENSORS_SUBFEATURE_TEMP_INPUT;
    case HwmonKind::kVoltage: return SENSORS_SUBFEATURE_IN_INPUT;
    case HwmonKind::kFan: return SENSORS_SUBFEATURE_FAN_INPUT;
  }
  return SENSORS_SUBFEATURE_UNKNOWN;
}

// A sysfs attribute's text without its line end, or nothing.
std::optional<std::string> readAttribute(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::array<char, 64> buffer{};
  // One byte is held back so the buffer stays zero-terminated; an attribute longer than 63 bytes
  // is cut.
  const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::nullopt;
  std::string text(buffer.data(), static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// One write, as sysfs wants it.
bool writeAttribute(const std::string& path, const std::string& text) {
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  return fd.valid() && ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

HwmonChip::~HwmonChip() {
  // Hand every fan we drove back to whatever controlled it before.
  for (const auto& [number, enable] : savedEnable_) writeAttribute(pwmPath(number, "_enable"), enable);
}

int HwmonChip::Initialize() {
  // The session is acquired once and kept. If acquiring fails, the chip stays uninitialized and
  // Initialize can be tried again.
  if (!session_) session_ = SensorsSession::acquire();
  if (chip() == nullptr && session_) {
    session_->rescanSoon();
    // Reset so that chip() repeats the lookup as soon as the session's generation differs from 0.
    generation_ = 0;
  }
  initialized_ = chip() != nullptr ? 1 : 0;
  return initialized_;
}

const sensors_chip_name* HwmonChip::chip() {
  if (!session_) return nullptr;
  // The lookup runs only after the session has rescanned; between rescans the cached pointer,
  // possibly null, is returned.
  if (generation_ != session_->generation()) {
    chip_ = session_->findChip(id());
    generation_ = session_->generation();
  }
  return chip_;
}

void HwmonChip::lost() {
  initialized_ = 0;
  if (session_) session_->rescanSoon();
}

std::optional<double> HwmonChip::readInput(HwmonKind kind, uint8_t number) {
  const sensors_chip_name* name = chip();
  if (name == nullptr) return std::nullopt;
  // Example: a temperature input with number 2 gives "temp2", which is matched against the
  // libsensors feature names.
  const std::string wanted = std::string(hwmonPrefix(kind)) + std::to_string(number);
  int next = 0;
  while (const sensors_feature* feature = sensors_get_features(name, &next)) {
    if (feature->type != featureTypeOf(kind) || wanted != feature->name) continue;
    const sensors_subfeature* input = sensors_get_subfeature(name, feature, inputOf(kind));
    double value = 0;
    // A matching feature without a readable input stops the search and is treated like no match at
    // all.
    if (input == nullptr || sensors_get_value(name, input->number, &value) != 0) break;
    return value;
  }
  // Reached both when nothing matched and when a read failed; either case marks the chip lost.
  lost();
  return std::nullopt;
}

int HwmonChip::ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) {
  const std::optional<HwmonChannel> input = decodeHwmonChannel(channel);
  if (!input) return 0;
  const std::optional<double> value = readInput(input->kind, reg);
  if (!value) return 0;
  // The kernel value is encoded into the reading byte with the channel's scale.
  raw = hwmonValueToRaw(*input, *value);
  return 1;
}

int HwmonChip::ReadValue(uint8_t channel, uint8_t reg, int32_t /*m*/, int32_t /*b*/, int32_t /*resultExp*/,
                         int32_t /*offsetExp*/, double& value) {
  // The kernel's value is finer than any reading byte: it is given as it is.
  const std::optional<HwmonChannel> input = decodeHwmonChannel(channel);
  if (!input) return 0;
  const std::optional<double> read = readInput(input->kind, reg);
  if (!read) return 0;
  value = *read;
  return 1;
}

std::string HwmonChip::pwmPath(int number, std::string_view suffix) {
  const sensors_chip_name* name = chip();
  // A missing chip or path gives an empty string, which callers treat as failure. For number 2 and
  // suffix "_enable", the result is the chip path followed by /pwm2_enable.
  if (name == nullptr || name->path == nullptr) return {};
  return std::string(name->path) + "/pwm" + std::to_string(number) + std::string(suffix);
}

int HwmonChip::ApplyFanPwm(int pwmReg, int /*divisorCode*/, int duty) {
  if (pwmReg <= 0 || pwmReg > 0xFF) return 0;
  const std::string dutyPath = pwmPath(pwmReg, "");
  if (dutyPath.empty()) return 0;
  // Only the first write to a pwm number switches it to manual and records the old text. A pwm
  // without a readable enable file is never recorded, so this check repeats on each write.
  if (!savedEnable_.contains(pwmReg)) {
    // A fan without an enable file is always under manual control.
    if (const auto enable = readAttribute(pwmPath(pwmReg, "_enable"))) {
      if (!writeAttribute(pwmPath(pwmReg, "_enable"), std::to_string(kManualPwm))) return 0;
      savedEnable_[pwmReg] = *enable;
    }
  }
  // Example: a duty of 300 is written as 255.
  return writeAttribute(dutyPath, std::to_string(std::clamp(duty, 0, 255))) ? 1 : 0;
}

int HwmonChip::ApplyFanPwm2(int pwmReg, int /*countReg*/, int divisorCode, int duty) {
  // The kernel driver keeps the fan divisors itself.
  return ApplyFanPwm(pwmReg, divisorCode, duty);
}

int HwmonChip::ReadFanDuty(uint8_t pwmReg, uint8_t& duty) {
  if (pwmReg == 0) return 0;
  const auto text = readAttribute(pwmPath(pwmReg, ""));
  if (!text) return 0;
  int value = 0;
  try {
    // Non-numeric text fails the read; numbers out of range are clamped instead.
    value = std::stoi(*text);
  } catch (...) {
    return 0;
  }
  duty = static_cast<uint8_t>(std::clamp(value, 0, 255));
  return 1;
}

}  // namespace osm::hw
