// The PC87417 watchdog unit at the I/O base of logical device 4: control at
// base+16 (bit 0 runs the timer), count in minutes at base+17, configuration
// at base+18. A running timer counts down once a minute; reaching 0 sets the
// expired bit 7 of the control port and stops.
#include <array>

#include "chip_models.h"
#include "log.h"

namespace osm::boardsim {
namespace {

constexpr uint8_t kLdn = 0x04;
constexpr uint16_t kSpan = 19, kControl = 16, kCount = 17, kConfig = 18;
constexpr uint8_t kRun = 0x01, kExpired = 0x80;
constexpr int kTicksPerCount = 60;

class Pc87417Watchdog final : public SimChip, public PortUnit {
 public:
  Pc87417Watchdog() : SimChip("PC87417-WDT", {}) {}

  uint8_t read(uint8_t reg) override { return peek(reg, -1); }
  void write(uint8_t reg, uint8_t value) override { poke(reg, value, -1); }
  uint8_t peek(uint8_t reg, int) override { return reg >= kControl && reg < kSpan ? regs_[reg] : 0xFF; }
  void poke(uint8_t reg, uint8_t value, int) override {
    if (reg >= kControl && reg < kSpan) regs_[reg] = value;
  }
  std::vector<UnitSlot> superIoUnits() override { return {{kLdn, kSpan, this}}; }

  bool in(uint16_t offset, uint8_t& value) override {
    if (!answering() || offset < kControl || offset >= kSpan) return false;
    value = regs_[offset];
    return true;
  }
  bool out(uint16_t offset, uint8_t value) override {
    if (!answering() || offset < kControl || offset >= kSpan) return false;
    regs_[offset] = value;
    if (offset == kCount) ticks_ = 0;  // a new count restarts the minute
    return true;
  }
  void tick() override {
    if (!(regs_[kControl] & kRun) || regs_[kCount] == 0 || ++ticks_ < kTicksPerCount) return;
    ticks_ = 0;
    if (--regs_[kCount] == 0) {
      regs_[kControl] = static_cast<uint8_t>((regs_[kControl] & ~kRun) | kExpired);
      logLine(Level::Warning, "PC87417 watchdog expired: the board would reset now");
    }
  }

 private:
  std::array<uint8_t, kSpan> regs_{};
  int ticks_ = 0;
};

}  // namespace

std::unique_ptr<SimChip> makePc87417Watchdog() { return std::make_unique<Pc87417Watchdog>(); }

}  // namespace osm::boardsim
