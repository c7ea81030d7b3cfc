/*
 * Backs the simulated flash with one byte vector indexed by address minus kBase. erase fills a
 * whole map block with FFh, program copies bytes over whatever is there, and read returns a copy
 * clipped to the flash. Only erase and program count their successful calls.
 */
#include "firmware_flash.h"

#include <algorithm>

namespace osm::boardsim {
namespace {
// The first 4000h bytes are in no block, so program refuses them and erase cannot reach them.
constexpr uint32_t kFirstBlock = 0xF04000;
}  // namespace

std::optional<uint32_t> FirmwareFlash::blockSize(uint32_t address) {
  if (address == 0xF04000 || address == 0xF06000) return 0x2000;
  if (address == 0xF08000) return 0x8000;
  // For example, F20000h is a 64 KB block start, while F21000h is not because its low 16 bits are
  // nonzero.
  if (address >= 0xF10000 && address <= 0xFF0000 && (address & 0xFFFF) == 0) return 0x10000;
  return std::nullopt;
}

bool FirmwareFlash::erase(uint32_t address) {
  const auto size = blockSize(address);
  if (!size) return false;
  std::fill_n(bytes_.begin() + (address - kBase), *size, uint8_t{0xFF});
  ++erases_;
  return true;
}

bool FirmwareFlash::program(uint32_t address, std::span<const uint8_t> data) {
  // The end must stay inside the flash: 16 bytes at FFFFF0h pass, but 16 bytes at FFFFF8h fail.
  if (address < kFirstBlock || address + data.size() > kBase + kSize) return false;
  std::copy(data.begin(), data.end(), bytes_.begin() + (address - kBase));
  ++programs_;
  return true;
}

std::vector<uint8_t> FirmwareFlash::read(uint32_t address, uint32_t length) const {
  if (address < kBase || address >= kBase + kSize) return {};
  // For example, 100h bytes asked at FFFF80h give only 80h.
  length = std::min(length, kBase + kSize - address);
  const auto from = bytes_.begin() + (address - kBase);
  return {from, from + length};
}

}  // namespace osm::boardsim
