// The simulated BMC's firmware flash: 1 MB at F00000h, erased in the blocks of
// its map and programmed 16 bytes at a time; reads back for the operator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace osm::boardsim {

class FirmwareFlash {
 public:
  static constexpr uint32_t kBase = 0xF00000;
  static constexpr uint32_t kSize = 0x100000;

  FirmwareFlash() : bytes_(kSize, 0xFF) {}

  // The block starting at `address`, when it is one of the map's blocks
  // (F04000h, F06000h 8 KB each, F08000h 32 KB, F10000h..FF0000h 64 KB each).
  static std::optional<uint32_t> blockSize(uint32_t address);
  bool erase(uint32_t address);
  // Inside the map, below the next block boundary.
  bool program(uint32_t address, std::span<const uint8_t> data);
  std::vector<uint8_t> read(uint32_t address, uint32_t length) const;
  int erases() const { return erases_; }
  int programs() const { return programs_; }

 private:
  std::vector<uint8_t> bytes_;
  int erases_ = 0;
  int programs_ = 0;
};

}  // namespace osm::boardsim
