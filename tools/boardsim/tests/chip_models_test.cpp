// Register encodings of each chip model, read through a real SmbDevice the way
// the drivers read them.
#include <gtest/gtest.h>

#include <memory>

#include <functional>

#include "boardsim_process.h"
#include "smb_device.h"

namespace osm::boardsim {
namespace {

using testing::BoardSimProcess;

// Ports 0x806 and 0x118E are described because the W83782D fan-3 select and the CPU sensor gate
// must name ports the board already has.
constexpr const char* kBoard = R"(
port 0x806 0x00
port 0x118E 0x00
superio 0x2E W83627HF
ldn 0x2E 0x0B base=0x290 active=1
chip w627 W83627HF smbus=0x5A lpc=sio:0x2E
chip w782 W83782D smbus=0x52 fan3-select=0x806
chip adm ADM1027 smbus=0x5C
chip cpu IntelXeon smbus=0x30 gate=0x118E:0x04:0x04
chip ite IT8712 lpc=0xA00
superio 0x4E PC87366
ldn 0x4E 0x09 base=0x600 active=1
ldn 0x4E 0x0D base=0x620 active=1
ldn 0x4E 0x0E base=0x640 active=1
chip nsc PC87366 sio=0x4E
sensor w627.in0 w627 in0 1.5
sensor w627.temp1 w627 temp1 -20
sensor w627.temp2 w627 temp2 45.5
sensor w627.fan1 w627 fan1 5000
sensor w627.fan2 w627 fan2 4000
sensor w782.in7 w782 in7 5.0
sensor w782.temp3 w782 temp3 -1
sensor w782.fan3 w782 fan3 3000
sensor w782.fan3b w782 fan3b 1500
sensor adm.in4 adm in4 12.0
sensor adm.temp1 adm temp1 none
sensor adm.temp2 adm temp2 -5
sensor adm.fan1 adm fan1 3000
sensor adm.fan2 adm fan2 0
sensor cpu.temp cpu temp 62
sensor ite.in1 ite in1 2.5
sensor ite.temp1 ite temp1 -3
sensor ite.fan1 ite fan1 3375
sensor ite.fan3 ite fan3 2000
sensor nsc.fan1 nsc fan1 2400
sensor nsc.fan2 nsc fan2 0
sensor nsc.in3 nsc in3 1.2
sensor nsc.temp2 nsc temp2 41
)";

class ChipModelTest : public ::testing::Test {
 protected:
  // One simulator process serves the whole suite, so a register written in one test is still set
  // in the next; tests put back the banks, divisors and duty they change.
  static void SetUpTestSuite() { sim_ = std::make_unique<BoardSimProcess>(BoardSimProcess::fromText(kBoard)); }
  static void TearDownTestSuite() { sim_.reset(); }
  // Each test opens its own connection to the shared process.
  void SetUp() override { ASSERT_TRUE(device_.Open(sim_->deviceSetting())); }

  uint8_t smb(uint8_t slave, uint8_t reg) {
    // Starting at 0xEE leaves a recognisable value when the read fails alongside the reported
    // failure.
    uint8_t value = 0xEE;
    EXPECT_TRUE(device_.SmbusReadByte(slave, reg, value)) << std::hex << int(slave) << " " << int(reg);
    return value;
  }
  void smbWrite(uint8_t slave, uint8_t reg, uint8_t value) { EXPECT_TRUE(device_.SmbusWriteByte(slave, reg, value)); }
  uint8_t lpc(uint32_t addressPort, uint8_t reg) {
    uint8_t value = 0xEE;
    EXPECT_TRUE(device_.IndexedRead(addressPort, reg, value));
    return value;
  }
  uint8_t port(uint32_t p) {
    uint8_t value = 0xEE;
    EXPECT_TRUE(device_.PortRead(p, 0xFF, value));
    return value;
  }
  // The reply text is dropped; tests that need the output call ctlText directly.
  void ctl(std::vector<std::string> words) { sim_->ctlText(words); }

  static std::unique_ptr<BoardSimProcess> sim_;
  hw::SmbDevice device_;
};
std::unique_ptr<BoardSimProcess> ChipModelTest::sim_;

TEST_F(ChipModelTest, WinbondEncodingsFollowTheChip) {
  // Bit 7 of bank register 0x4E decides which vendor byte 0x4F shows: 0x5C with it set, 0xA3 with
  // it clear.
  smbWrite(0x5A, 0x4E, 0x80);
  struct Case {
    const char* what;
    uint8_t slave, bank, reg, expected;
  };
  // Worked values: 1.5 V / 16 mV = 93.75 rounds to 94; -20 as a byte is 256 - 20 = 0xEC; 4000 rpm
  // at divisor 2 is 1350000 / 8000 = 168.75, read as 169; 45.5 C splits into 45 and a half-degree
  // bit; 255 steps of 16 mV is the 4.08 V limit that 5 V exceeds.
  const Case cases[] = {
      {"1.5 V at 16 mV steps", 0x5A, 0, 0x20, 94},
      {"-20 C two's complement", 0x5A, 0, 0x27, 0xEC},
      {"5000 rpm, divisor 2: 1350000/10000", 0x5A, 0, 0x28, 135},
      {"4000 rpm, divisor 2", 0x5A, 0, 0x29, 169},
      {"no fan: count saturates", 0x5A, 0, 0x2A, 255},
      {"chip ID W83627HF", 0x5A, 0, 0x58, 0x21},
      {"vendor high byte with 0x4E bit 7", 0x5A, 0, 0x4F, 0x5C},
      {"SMBus address in 0x48", 0x5A, 0, 0x48, 0x2D},
      {"45.5 C in bank 1 0x50", 0x5A, 1, 0x50, 45},
      {"half degree in bank 1 0x51 bit 7", 0x5A, 1, 0x51, 0x80},
      {"open diode in bank 2", 0x5A, 2, 0x50, 0x7F},
      {"5 V at the pin is past the 4.08 V scale", 0x52, 5, 0x50, 255},
      {"-1 C in bank 2 of the W83782D", 0x52, 2, 0x50, 0xFF},
      {"-1 C low byte", 0x52, 2, 0x51, 0x00},
      {"chip ID W83782D", 0x52, 0, 0x58, 0x30},
  };
  for (const auto& c : cases) {
    // The bank is selected again before every read because consecutive cases switch chips and
    // banks.
    smbWrite(c.slave, 0x4E, 0x80 | c.bank);
    EXPECT_EQ(smb(c.slave, c.reg), c.expected) << c.what;
  }
  smbWrite(0x5A, 0x4E, 0x00);
  EXPECT_EQ(smb(0x5A, 0x4F), 0xA3) << "vendor low byte";
  // Both chips are left in bank 0 with bit 7 set so the later tests start from the same state.
  smbWrite(0x5A, 0x4E, 0x80);
  smbWrite(0x52, 0x4E, 0x80);
}

TEST_F(ChipModelTest, WinbondFanDivisorBitsAndDutyChangeTheCount) {
  // Fan 1 divisor code 6 (bits 5-4 of 0x47 = 2, bit 5 of 0x5D = 1): 1350000/(5000*64) = 4.
  const uint8_t divisors = smb(0x5A, 0x47);
  // Mask 0xCF clears only fan 1's two divisor bits in 0x47 and keeps the other fans' fields.
  smbWrite(0x5A, 0x47, static_cast<uint8_t>((divisors & 0xCF) | 0x20));
  smbWrite(0x5A, 0x5D, 0x20);
  EXPECT_EQ(smb(0x5A, 0x28), 4);
  // The saved byte and a cleared 0x5D return fan 1 to divisor 2 for the duty checks below.
  smbWrite(0x5A, 0x47, divisors);
  smbWrite(0x5A, 0x5D, 0x00);
  // Duty 0 on PWM 0x5A slows fan 1 to 30 %: 1500 rpm, count 450 saturates.
  smbWrite(0x5A, 0x5A, 0x00);
  // 1500 rpm at divisor 2 gives 1350000 / 3000 = 450, past the 8-bit count.
  EXPECT_EQ(smb(0x5A, 0x28), 255);
  // get reports the configured speed together with the speed the current duty produces.
  EXPECT_EQ(sim_->ctlText({"get", "w627.fan1"}), "w627.fan1 = 5000 (now 1500)\n");
  smbWrite(0x5A, 0x5A, 0x80);  // about 65 %: 3255 rpm
  // 1350000 / (3255 * 2) = 207.4, read as 207.
  EXPECT_EQ(smb(0x5A, 0x28), 207);
  // Full duty goes back before the stop and set checks, so setting 5000 reads 135 again as in the
  // encoding test.
  smbWrite(0x5A, 0x5A, 0xFF);
  ctl({"stop", "w627.fan1"});
  EXPECT_EQ(smb(0x5A, 0x28), 255) << "a stopped fan reads the saturated count";
  ctl({"set", "w627.fan1", "5000"});
  EXPECT_EQ(smb(0x5A, 0x28), 135);
}

TEST_F(ChipModelTest, W83782dFan3FollowsTheInputSelectPort) {
  // 1350000 / (3000 * 2) = 225.
  EXPECT_EQ(smb(0x52, 0x2A), 225) << "own input: 1350000/(3000*2)";
  EXPECT_TRUE(device_.PortWrite(0x806, 0xFF, 0x08));  // bit 3 selects fan3b
  EXPECT_EQ(smb(0x52, 0x2A), 255) << "1500 rpm at divisor 2 is 450: saturates";
  smbWrite(0x52, 0x4B, 0x04);  // fan 3 divisor 1
  EXPECT_EQ(smb(0x52, 0x2A), 255);
  EXPECT_TRUE(device_.PortWrite(0x806, 0xFF, 0x00));
  EXPECT_EQ(smb(0x52, 0x2A), 255) << "1350000/3000 = 450 at divisor 1 saturates";
  smbWrite(0x52, 0x4B, 0x44);
  // PWM 0x5E drives fan 3 on this chip.
  smbWrite(0x52, 0x5E, 0x00);
  // Zero duty on 0x5E slows fan 3 until its count saturates; full duty is restored for later
  // tests.
  EXPECT_EQ(smb(0x52, 0x2A), 255);
  smbWrite(0x52, 0x5E, 0xFF);
}

TEST_F(ChipModelTest, LpcWindowReachesTheSameWinbondChip) {
  // 0x295 is base 0x290 of logical device 0x0B plus 5; bank 0 with bit 7 is selected through the
  // window itself.
  EXPECT_TRUE(device_.IndexedWrite(0x295, 0x4E, 0x80));
  // The same 94 as over SMBus shows that one register file sits behind both paths.
  EXPECT_EQ(lpc(0x295, 0x20), 94);
  EXPECT_EQ(lpc(0x295, 0x48), 0x2D) << "address discovery reads the SMBus address here";
}

TEST_F(ChipModelTest, Adm1027TachometersPairsAndTemperatures) {
  EXPECT_EQ(smb(0x5C, 0x7B), 0x55);
  // 3000 rpm at two pulses per revolution: 5400000 / 3000 = 1800 = 0x0708.
  EXPECT_EQ(smb(0x5C, 0x28), 0x08);
  EXPECT_EQ(smb(0x5C, 0x29), 0x07);
  // Fan 2 is set to 0 rpm, so both count bytes read 0xFF.
  EXPECT_EQ(smb(0x5C, 0x2A), 0xFF) << "stopped fan reads 0xFFFF";
  EXPECT_EQ(smb(0x5C, 0x2B), 0xFF);
  smbWrite(0x5C, 0x7B, 0x57);  // fan 1 field 3: four pulses, 3600 = 0x0E10
  EXPECT_EQ(smb(0x5C, 0x28), 0x10);
  EXPECT_EQ(smb(0x5C, 0x29), 0x0E);
  smbWrite(0x5C, 0x7B, 0x55);
  // 3/4 of 256 steps is 192.
  EXPECT_EQ(smb(0x5C, 0x24), 192) << "12 V reads 3/4 of the scale";
  EXPECT_EQ(smb(0x5C, 0x25), 0x80) << "open diode";
  // -5 C as a byte is 256 - 5 = 0xFB.
  EXPECT_EQ(smb(0x5C, 0x26), 0xFB);
  EXPECT_EQ(smb(0x5C, 0x3D), 0x27);
}

TEST_F(ChipModelTest, CpuThermalSensorAnswersOnlyWhileItsPathIsSwitchedOn) {
  uint8_t value = 0;
  // Before bit 2 of port 0x118E is set the read fails, matching gate=0x118E:0x04:0x04 in the
  // board.
  EXPECT_FALSE(device_.SmbusReadByte(0x30, 0x01, value));
  EXPECT_TRUE(device_.PortWrite(0x118E, 0xFF, 0x04));
  EXPECT_EQ(smb(0x30, 0x01), 62);
  smbWrite(0x30, 0x09, 0x00);
  smbWrite(0x30, 0x0A, 0x04);
  EXPECT_EQ(smb(0x30, 0x04), 0x04);
  // Clearing the gate bit again leaves the port as the board described it and makes the sensor
  // silent.
  EXPECT_TRUE(device_.PortWrite(0x118E, 0xFF, 0x00));
  EXPECT_FALSE(device_.SmbusReadByte(0x30, 0x01, value));
}

TEST_F(ChipModelTest, It8712FansVoltagesAndTemperatures) {
  // Divisor 2 on every fan by default: 1350000/(3375*2) = 200.
  EXPECT_EQ(lpc(0xA05, 0x0D), 200);
  EXPECT_EQ(lpc(0xA05, 0x0F), 255) << "2000 rpm at divisor 2 is 337: saturates";
  EXPECT_TRUE(device_.IndexedWrite(0xA05, 0x0B, 0x40 | 0x0A));  // fan 1 code 2 (4), fan 3 divisor 8
  // Code 2 on fan 1 is divisor 4: 1350000 / (3375 * 4) = 100.
  EXPECT_EQ(lpc(0xA05, 0x0D), 100);
  EXPECT_EQ(lpc(0xA05, 0x0F), 84) << "1350000/(2000*8)";
  EXPECT_TRUE(device_.IndexedWrite(0xA05, 0x15, 0x00));  // fan 1 duty 0: 30 %
  EXPECT_EQ(lpc(0xA05, 0x0D), 255) << "1012 rpm at divisor 4 is 333: saturates";
  EXPECT_TRUE(device_.IndexedWrite(0xA05, 0x15, 0x7F));
  EXPECT_TRUE(device_.IndexedWrite(0xA05, 0x0B, 0x09));
  // 2.5 V / 16 mV = 156.25, read as 156.
  EXPECT_EQ(lpc(0xA05, 0x21), 156) << "2.5 V at 16 mV";
  // -3 C as a byte is 256 - 3 = 0xFD.
  EXPECT_EQ(lpc(0xA05, 0x29), 0xFD);
  EXPECT_EQ(lpc(0xA05, 0x58), 0x90);
}

TEST_F(ChipModelTest, Pc87366UnitsAtTheirLogicalDeviceBases) {
  // Fan 1: status at F+8 (divisor code 1 by default), count at F+7:
  // 480000/(2400*2) = 100.
  EXPECT_EQ(port(0x608) & 0x61, 0x21);
  // Logical device 0x09 has base 0x600, so F+7 and F+8 are ports 0x607 and 0x608.
  EXPECT_EQ(port(0x607), 100);
  // Fan 2 stopped: count 0 and the overflow bit, cleared by writing it.
  EXPECT_EQ(port(0x60A), 0);
  EXPECT_EQ(port(0x60B) & 0x04, 0x04);
  EXPECT_TRUE(device_.PortWrite(0x60B, 0xFF, 0x04 | 0x21));
  EXPECT_EQ(port(0x60B) & 0x04, 0x00);
  // Voltage channel 3: select, convert, wait for bit 7, read, acknowledge.
  EXPECT_TRUE(device_.PortWrite(0x629, 0xFF, 3));
  EXPECT_TRUE(device_.PortWrite(0x62A, 0xFF, 1));
  EXPECT_EQ(port(0x62A) & 0x80, 0x80);
  // 1.2 / (2.444 / 256) is about 125.7, read as 126; the voltage unit sits at 0x620 from logical
  // device 0x0D.
  EXPECT_EQ(port(0x62B), 126) << "1.2 V over 2.444 V / 256";
  EXPECT_TRUE(device_.PortWrite(0x62A, 0xFF, 0x80));
  EXPECT_EQ(port(0x62A) & 0x80, 0x00);
  // The temperature unit answers at 0x640 from logical device 0x0E, with the same select and read
  // layout as the voltage unit.
  EXPECT_TRUE(device_.PortWrite(0x649, 0xFF, 1));
  EXPECT_EQ(port(0x64B), 41) << "temperature channel 1";
}

TEST_F(ChipModelTest, ChipThatStopsAnsweringFailsUntilItAnswersAgain) {
  uint8_t value = 0;
  // Switching a chip off makes requests fail rather than return a value.
  ctl({"chip", "adm", "off"});
  EXPECT_FALSE(device_.SmbusReadByte(0x5C, 0x25, value));
  ctl({"chip", "w627", "off"});
  EXPECT_FALSE(device_.IndexedRead(0x295, 0x20, value)) << "its LPC window goes quiet too";
  // Both chips are switched back on before the checks, and because the process is shared this also
  // leaves them answering for any later test.
  ctl({"chip", "adm", "on"});
  ctl({"chip", "w627", "on"});
  EXPECT_TRUE(device_.SmbusReadByte(0x5C, 0x25, value));
  EXPECT_TRUE(device_.IndexedRead(0x295, 0x20, value));
}

}  // namespace
}  // namespace osm::boardsim
