/*
 * The code emulates a Super-I/O configuration space as a two-port unit: offset 0 is the index port
 * and offset 1 the data port. Until the entry key is matched, index-port writes feed a key matcher
 * and reads return 0xFF. In configuration mode, index writes pick a register and data accesses go
 * either to the global bank or to the bank of the logical device chosen by register 0x07. Operator
 * peek and poke bypass the mode and the selection. tick() runs an optional watchdog in logical
 * device 8, and activeBase turns activate and base registers into a port address.
 */
#include "super_io.h"

#include <span>

namespace osm::boardsim {
namespace {
constexpr uint8_t kExitKey = 0xAA;
constexpr uint8_t kIteConfigControl = 0x02;
constexpr uint8_t kIteExitBit = 0x02;
constexpr std::array<uint8_t, 2> kWinbondKey{0x87, 0x87};
constexpr std::array<uint8_t, 4> kIteKey2E{0x87, 0x01, 0x55, 0x55};
constexpr std::array<uint8_t, 4> kIteKey4E{0x87, 0x01, 0x55, 0xAA};
}  // namespace

std::optional<SioKey> sioKeyFromName(std::string_view name) {
  if (name == "winbond") return SioKey::Winbond;
  if (name == "ite") return SioKey::Ite;
  if (name == "none") return SioKey::None;
  return std::nullopt;
}

SuperIo::SuperIo(uint16_t indexPort, SioKey key)
    : indexPort_(indexPort), key_(key), configMode_(key == SioKey::None) {}

void SuperIo::feedKey(uint8_t value) {
  // Example with the Winbond key: the bytes 0x87 0x12 0x87 0x87 move progress to 1, 0, 1, 2, and
  // the last step enters configuration mode. For an ITE key, a second 0x87 where 0x01 is expected
  // restarts at progress 1, not 0.
  std::span<const uint8_t> key = kWinbondKey;
  if (key_ == SioKey::Ite) key = indexPort_ == 0x4E ? std::span<const uint8_t>(kIteKey4E) : kIteKey2E;
  // A wrong byte restarts the sequence, but may itself begin a new one.
  if (value == key[keyProgress_]) {
    ++keyProgress_;
  } else {
    keyProgress_ = value == key[0] ? 1 : 0;
  }
  if (keyProgress_ == key.size()) {
    configMode_ = true;
    keyProgress_ = 0;
  }
}

const SuperIo::Registers* SuperIo::selected() const {
  const auto it = ldns_.find(globals_[kLdnSelect]);
  return it == ldns_.end() ? nullptr : &it->second;
}

uint8_t SuperIo::readData() const {
  if (index_ < 0x30) return globals_[index_];
  const Registers* regs = selected();
  // Reading a logical-device register while the selected number was never added returns 0xFF.
  return regs ? (*regs)[index_] : 0xFF;
}

void SuperIo::writeData(uint8_t value) {
  // The ITE exit is checked first, so writing register 0x02 with bit 1 set is never stored.
  if (index_ == kIteConfigControl && key_ == SioKey::Ite && (value & kIteExitBit)) {
    configMode_ = false;
    return;
  }
  // The identification registers are read-only.
  if (index_ == kChipId || index_ == kChipId + 1) return;
  if (index_ < 0x30) {
    globals_[index_] = value;
    return;
  }
  const auto it = ldns_.find(globals_[kLdnSelect]);
  if (it == ldns_.end()) return;
  it->second[index_] = value;
  // A freshly written count runs at least one whole period before its first step.
  if (it->first == 0x08 && index_ == 0xF6) watchdogTicks_ = -1;
}

bool SuperIo::out(uint16_t offset, uint8_t value) {
  if (offset == 0) {
    if (!configMode_) {
      feedKey(value);
    } else if (key_ == SioKey::Winbond && value == kExitKey) {
      configMode_ = false;
    } else {
      index_ = value;
    }
    return true;
  }
  if (offset == 1 && configMode_) writeData(value);
  // Returns false for offsets beyond the index/data pair.
  return offset <= 1;
}

bool SuperIo::in(uint16_t offset, uint8_t& value) {
  if (offset > 1) return false;
  if (!configMode_) {
    value = 0xFF;
  } else {
    value = offset == 0 ? index_ : readData();
  }
  return true;
}

std::optional<uint8_t> SuperIo::peek(std::optional<uint8_t> ldn, uint8_t reg) const {
  if (!ldn) return globals_[reg];
  const auto it = ldns_.find(*ldn);
  if (it == ldns_.end()) return std::nullopt;
  return it->second[reg];
}

// Unlike bus writes, these reach the chip-ID registers and any register of an unselected device.
bool SuperIo::poke(std::optional<uint8_t> ldn, uint8_t reg, uint8_t value) {
  if (!ldn) {
    globals_[reg] = value;
    return true;
  }
  const auto it = ldns_.find(*ldn);
  if (it == ldns_.end()) return false;
  it->second[reg] = value;
  return true;
}

bool SuperIo::tick() {
  constexpr uint8_t kWatchdogLdn = 0x08, kUnits = 0xF5, kCounter = 0xF6, kStatus = 0xF7;
  constexpr uint8_t kMinutes = 0x08, kTimedOut = 0x10;
  const auto it = ldns_.find(kWatchdogLdn);
  if (!watchdog_ || it == ldns_.end()) return false;
  Registers& regs = it->second;
  // An inactive device or a zero counter restarts the sub-count, so one expiry reports true on a
  // single tick only.
  if (!(regs[kActivate] & 1) || regs[kCounter] == 0) {
    watchdogTicks_ = 0;
    return false;
  }
  // Example in minutes mode with 0xF5 = 0x08 and a counter of 2: the counter drops to 1 after 60
  // ticks and to 0 after 120, when bit 4 of 0xF7 is set.
  const int ticksPerCount = regs[kUnits] & kMinutes ? 60 : 1;
  if (++watchdogTicks_ < ticksPerCount) return false;
  watchdogTicks_ = 0;
  if (--regs[kCounter] != 0) return false;
  regs[kStatus] |= kTimedOut;
  return true;
}

std::optional<uint16_t> SuperIo::activeBase(uint8_t ldn) const {
  const auto it = ldns_.find(ldn);
  if (it == ldns_.end() || !(it->second[kActivate] & 1)) return std::nullopt;
  // Example: high 0x02 and low 0x90 give base 0x0290; a zero base counts as unassigned.
  const uint16_t base = static_cast<uint16_t>(it->second[kBaseHigh] << 8 | it->second[kBaseLow]);
  if (base == 0) return std::nullopt;
  return base;
}

}  // namespace osm::boardsim
