// A chip driver for tests: keeps the parameters it is given, answers readings
// from a table, and counts initialisations.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board_config.h"
#include "hw_monitor.h"
#include "linear_conversion.h"
#include "smb_device.h"
#include "text_util.h"

namespace osm::hw::testing {

// Chip driver that touches no hardware. Readings come from raws by register, parameters are kept
// in params in first-set order, and fan PWM calls are logged in fanCalls for tests to inspect.
class FakeChip final : public HwMonitor {
 public:
  FakeChip(std::string type, SmbDevice& device) : HwMonitor(std::move(type), device) {}

  int Initialize() override {
    ++initializeCalls;
    // Sets the base class's initialized_ flag as a real driver's initialisation would.
    initialized_ = 1;
    return 1;
  }
  // The channel is ignored; a register missing from raws fails with 0.
  int ReadRaw(uint8_t, uint8_t reg, uint8_t& raw) override {
    auto it = raws.find(reg);
    if (it == raws.end()) return 0;
    raw = it->second;
    return 1;
  }
  int ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t r, int32_t o, double& value) override {
    uint8_t raw = 0;
    // A failed raw read fails the value read too.
    if (!ReadRaw(channel, reg, raw)) return 0;
    value = linearValue(raw, m, b, r, o);
    return 1;
  }
  int ApplyFanPwm2(int pwmReg, int countReg, int code, int duty) override {
    fanCalls.push_back({pwmReg, countReg, code, duty});
    return 1;
  }
  // An existing key is overwritten in place, which is why a second SLVADD line leaves one entry
  // holding 7.
  int SetParam(std::string_view key, uint32_t value) override {
    for (auto& param : params) {
      if (param.first == key) {
        param.second = value;
        return 1;
      }
    }
    params.emplace_back(std::string(key), value);
    return 1;
  }
  int GetParam(std::string& key, std::string& value, int index) override {
    // An index past the end returns 0; values go out as decimal text.
    if (index < 0 || static_cast<size_t>(index) >= params.size()) return 0;
    key = params[static_cast<size_t>(index)].first;
    value = std::to_string(params[static_cast<size_t>(index)].second);
    return 1;
  }
  uint32_t param(std::string_view key) const {
    for (const auto& p : params) {
      if (p.first == key) return p.second;
    }
    // A key never set gives 0xDEADBEEF rather than 0, so a test expecting 0 still proves the key
    // was stored.
    return 0xDEADBEEF;
  }

  std::vector<std::pair<std::string, uint32_t>> params;
  std::map<uint8_t, uint8_t> raws;
  std::vector<std::array<int, 4>> fanCalls;
  int initializeCalls = 0;
};

class FakeWatchdog final : public BoardWatchdog {
 public:
  int Get() override { return 1; }
  int Set(int, int) override { return 1; }
  int Put() override { return 1; }
};

// Knows the keywords "FAKE" and "OTHER" (any case) and the watchdog "W83627HF";
// keeps every chip it made so a test can reach them.
struct FakeChipSource {
  // The lambdas capture this, so the ChipSource must not be used after this object is gone. made
  // holds raw pointers to chips owned by whoever took the unique_ptr, and they stay valid only
  // while that owner lives.
  explicit FakeChipSource(SmbDevice& device) : device(device) {}

  ChipSource source() {
    return ChipSource{
        [this](std::string_view keyword) -> std::unique_ptr<HwMonitor> {
          // Keywords other than FAKE and OTHER give null, and the board reader then skips that
          // block.
          if (!equalsIgnoringCase(keyword, "FAKE") && !equalsIgnoringCase(keyword, "OTHER")) return nullptr;
          auto chip = std::make_unique<FakeChip>(std::string(keyword), device);
          made.push_back(chip.get());
          return chip;
        },
        [](std::string_view name) -> std::unique_ptr<BoardWatchdog> {
          if (!equalsIgnoringCase(name, "W83627HF")) return nullptr;
          return std::make_unique<FakeWatchdog>();
        },
    };
  }

  SmbDevice& device;
  std::vector<FakeChip*> made;
};

}  // namespace osm::hw::testing
