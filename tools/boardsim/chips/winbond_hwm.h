// The Winbond hardware monitor core shared by the W83627HF and the W83782D:
// banked registers 0x50-0x5F selected by 0x4E, value RAM 0x20-0x2A, fan
// divisors in 0x47/0x4B/0x5D, temperatures 2 and 3 in 0x50/0x51 of banks 1
// and 2, PWM outputs in bank 0, SMBus address in 0x48.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "lpc_window.h"
#include "sim_chip.h"

namespace osm::boardsim {

struct WinbondVariant {
  const char* model;
  uint8_t chipId;             // bank 0 register 0x58
  std::array<uint8_t, 3> pwmOfFan;  // bank 0 PWM register driving fans 1..3 (0: none)
  bool fan3Select;            // fan 3 count taken from one of four inputs chosen by a board port
};

class WinbondHwm final : public SimChip {
 public:
  explicit WinbondHwm(const WinbondVariant& variant);

  uint8_t read(uint8_t reg) override;
  void write(uint8_t reg, uint8_t value) override;
  uint8_t peek(uint8_t reg, int bank) override;
  void poke(uint8_t reg, uint8_t value, int bank) override;
  std::optional<uint8_t> smbusAddress() const override;
  void setSmbusAddress(uint8_t address8) override;
  PortUnit* lpcWindow() override { return &window_; }
  std::optional<uint8_t> lpcLogicalDevice() const override { return 0x0B; }
  bool setOption(std::string_view key, uint32_t value) override;
  std::optional<double> effectiveInput(size_t index) const override;

 private:
  uint8_t bank() const { return regs_[0x4E] & 0x07; }
  uint8_t readAt(uint8_t reg, uint8_t bank);
  std::optional<uint8_t> measured(uint8_t reg, uint8_t bank) const;
  uint8_t fanCount(int fan) const;
  unsigned divisorCode(int fan) const;
  std::optional<double> fanSpeed(int fan) const;
  size_t fanInput(int fan) const;

  const WinbondVariant& variant_;
  std::array<uint8_t, 3> pwmOfFan_;
  std::array<uint8_t, 256> regs_{};
  std::array<std::array<uint8_t, 16>, 8> banked_{};
  bool onSmbus_ = false;
  std::optional<uint16_t> fan3SelectPort_;
  uint8_t selectedFanPwm_ = 0;
  LpcWindow window_;
};

}  // namespace osm::boardsim
