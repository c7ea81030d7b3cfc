// Super-I/O configuration space behind an index/data port pair (0x2E/0x2F or
// 0x4E/0x4F), modelled at register level.
//
// Registers below 0x30 are global (0x07 selects the logical device, 0x20/0x21
// identify the chip); 0x30 and up belong to the selected logical device (0x30
// activate, 0x60/0x61 I/O base). With an entry key the space is reachable only
// between the key and the exit: before that, index writes are ignored and data
// reads float high (0xFF), as on the bus.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "port_unit.h"

namespace osm::boardsim {

enum class SioKey {
  Winbond,  // 0x87 0x87 to the index port, exit 0xAA
  Ite,      // 0x87 0x01 0x55 0x55 (0x55 0xAA at 0x4E), exit by bit 1 of register 0x02
  None,     // always reachable (National parts)
};

std::optional<SioKey> sioKeyFromName(std::string_view name);

class SuperIo final : public PortUnit {
 public:
  static constexpr uint8_t kLdnSelect = 0x07;
  static constexpr uint8_t kChipId = 0x20;
  static constexpr uint8_t kActivate = 0x30;
  static constexpr uint8_t kBaseHigh = 0x60;
  static constexpr uint8_t kBaseLow = 0x61;

  SuperIo(uint16_t indexPort, SioKey key);

  bool in(uint16_t offset, uint8_t& value) override;
  bool out(uint16_t offset, uint8_t value) override;

  // Operator access, in or out of configuration mode. ldn none: global register.
  std::optional<uint8_t> peek(std::optional<uint8_t> ldn, uint8_t reg) const;
  bool poke(std::optional<uint8_t> ldn, uint8_t reg, uint8_t value);
  void addLogicalDevice(uint8_t ldn) { ldns_.try_emplace(ldn); }

  // I/O base of a logical device while it is active (0x30 bit 0), else none.
  std::optional<uint16_t> activeBase(uint8_t ldn) const;
  bool inConfigMode() const { return configMode_; }

  // The W83627HF watchdog timer of logical device 8: 0xF6 counts down in
  // seconds (0xF5 bit 3 clear) or minutes while the device is active; at 0 it
  // sets the time-out bit 4 of 0xF7 (the board would reset).
  void enableW83627hfWatchdog() { watchdog_ = true; }
  // Once a second; true when the watchdog expired on this tick.
  bool tick();
  uint16_t indexPort() const { return indexPort_; }

 private:
  using Registers = std::array<uint8_t, 256>;
  void feedKey(uint8_t value);
  void writeData(uint8_t value);
  uint8_t readData() const;
  const Registers* selected() const;

  uint16_t indexPort_;
  SioKey key_;
  bool configMode_;
  size_t keyProgress_ = 0;
  uint8_t index_ = 0;
  Registers globals_{};
  bool watchdog_ = false;
  int watchdogTicks_ = 0;
  std::map<uint8_t, Registers> ldns_;
};

}  // namespace osm::boardsim
