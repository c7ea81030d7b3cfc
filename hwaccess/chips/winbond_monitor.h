// What the three Winbond hardware-monitor drivers (W83627HF over SMBus, W83627HF
// over LPC, W83782D) share: the register map, bank selection, fan divisors and the
// count-to-speed rule, the initialisation registers, reading one input, the value
// conversion and the fan PWM operations. A driver supplies its bus and its
// board-specific steps.
#pragma once

#include <cstdint>
#include <span>

#include "board_quirks.h"
#include "hw_monitor.h"

namespace osm::hw {

namespace winbond {
constexpr uint8_t kRegConfig = 0x40;
constexpr uint8_t kRegIrqMask1 = 0x43;
constexpr uint8_t kRegIrqMask2 = 0x44;
constexpr uint8_t kRegFanDivisor12 = 0x47;  // bits 5-4 fan 1, bits 7-6 fan 2
constexpr uint8_t kRegFanDivisor3 = 0x4B;   // bits 7-6 fan 3, bits 3-2 clock select
constexpr uint8_t kRegBeepControl = 0x4D;
constexpr uint8_t kRegBankSelect = 0x4E;  // bits 2-0 bank, bit 7 high byte of vendor id
constexpr uint8_t kRegTempWhole = 0x50;   // of banks 1 and 2
constexpr uint8_t kRegTempHalf = 0x51;
constexpr uint8_t kRegDiodeSelect = 0x59;      // bits 6-4 diode mode
constexpr uint8_t kRegVbatMonitor = 0x5D;      // bits 7-5 fan divisor bit 2, bits 3-0 enables
constexpr uint8_t kRegFanCount1 = 0x28;
constexpr uint8_t kRegFanCount2 = 0x29;
constexpr uint8_t kRegFanCount3 = 0x2A;
constexpr uint8_t kRegTemp1 = 0x27;
constexpr uint8_t kRegPwm1 = 0x5A;  // also a status input read as bit 4
constexpr uint8_t kRegPwm2 = 0x5B;
constexpr uint8_t kInputTemp2 = 0x81;  // bank 1 0x50
constexpr uint8_t kInputTemp3 = 0x82;  // bank 2 0x50
constexpr uint8_t kBank0WithVendorHigh = 0x80;
constexpr uint8_t kBank4WithVendorHigh = 0x84;
constexpr uint8_t kMaxDivisorCode = 6;
}  // namespace winbond

// Speed in revolutions per second from a fan count and its divisor code (divisor
// 2^code): ((135000 / count) / divisor) / 6, cut to a byte; a count of 0, 1 or 255
// (no fan, stopped fan) gives 0.
uint8_t winbondFanRaw(uint8_t count, uint8_t divisorCode);

// Where a fan's 3-bit divisor code lives: bits 1-0 in a field of one register,
// bit 2 as one bit of register 0x5D.
struct WinbondFan {
  uint8_t countReg;
  uint8_t lowBitsReg;
  uint8_t lowBitsShift;
  uint8_t highBitMask;
};
const WinbondFan* winbondFanByCount(uint8_t countReg);
const WinbondFan& winbondFan(int index);  // 0..2

class WinbondMonitor : public HwMonitor {
 public:
  using HwMonitor::HwMonitor;

  int ReadRaw(uint8_t channel, uint8_t reg, uint8_t& raw) override;
  int ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                double& value) override;
  int ApplyFanPwm(int pwmReg, int divisorCode, int duty) override;
  int ApplyFanPwm2(int pwmReg, int countReg, int divisorCode, int duty) override;
  int ReadFanDuty(uint8_t pwmReg, uint8_t& duty) override;

  uint8_t diode() const { return diode_; }
  uint8_t clk() const { return clk_; }
  uint32_t board() const { return board_; }

  // A PWM output and the fan whose divisor ApplyFanPwm sets with it (-1: none).
  struct PwmOutput {
    uint8_t pwmReg;
    int fan;
  };

 protected:

  virtual bool readReg(uint8_t reg, uint8_t& value) = 0;
  virtual bool writeReg(uint8_t reg, uint8_t value) = 0;
  virtual std::span<const PwmOutput> pwmOutputs() const;
  virtual bool isFanInput(uint8_t reg) const;
  // Register 0x5D as initialisation writes it, from the value read.
  virtual uint8_t vbatMonitorValue(uint8_t read) const;

  bool modifyReg(uint8_t reg, uint8_t keep, uint8_t set);
  bool selectBank(uint8_t bank);
  bool readFanDivisorCode(const WinbondFan& fan, uint8_t& code);
  bool writeFanDivisorCode(const WinbondFan& fan, uint8_t code);

  enum class Sample { Ok, Failed, FailedEarly };
  // One reading of an input in the bank already selected. FailedEarly is a failure
  // before the input register itself was read.
  Sample sampleInput(uint8_t reg, uint8_t& raw);
  // Initialisation registers shared by the family (bank 0 set-up, clock, diodes,
  // start); stops at the first failure.
  bool initializeRegisters();
  // Selects bank 4 (vendor id high byte) and makes the writes, stopping at the
  // first failure; nothing at all for no writes.
  bool writeBank4(std::span<const RegisterWrite> writes);

  bool setCommonParam(std::string_view key, uint32_t value);

  uint8_t diode_ = 0x30;
  uint8_t clk_ = 0;
  uint32_t board_ = 0;

 private:
  const PwmOutput* findPwmOutput(int pwmReg) const;
};

}  // namespace osm::hw
