// What the chip drivers do differently on particular boards, looked up by the
// board model number (a chip's BOARD key). The rows themselves are in
// board_quirks.cpp; every board without a row, and BOARD 0, has no quirks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace osm::hw {

// Board model numbers: 90NN for board model BRDNN.
namespace board_model {
constexpr uint32_t kBrd01 = 9001;
constexpr uint32_t kBrd02 = 9002;
constexpr uint32_t kBrd08 = 9008;
constexpr uint32_t kBrd11 = 9011;
constexpr uint32_t kBrd12 = 9012;
constexpr uint32_t kBrd15 = 9015;
constexpr uint32_t kBrd16 = 9016;
constexpr uint32_t kBrd17 = 9017;
constexpr uint32_t kBrd18 = 9018;
constexpr uint32_t kBrd19 = 9019;
constexpr uint32_t kBrd20 = 9020;
constexpr uint32_t kBrd22 = 9022;
constexpr uint32_t kBrd23 = 9023;
constexpr uint32_t kBrd24 = 9024;
constexpr uint32_t kBrd25 = 9025;
constexpr uint32_t kBrd26 = 9026;
constexpr uint32_t kBrd27 = 9027;
constexpr uint32_t kBrd28 = 9028;
constexpr uint32_t kBrd29 = 9029;
constexpr uint32_t kBrd30 = 9030;
}  // namespace board_model

struct RegisterWrite {
  uint8_t reg;
  uint8_t value;
};

// How the SMBus reaches the processors' own thermal sensors (IntelXeon).
enum class ProcessorPath : uint8_t {
  kAccessPort,    // through the board access port, where the board has one
  kGpioBit,       // bit 2 of GPIO port 0x118E set around each access
  kSmbusSegment,  // an SMBus multiplexer switched to the processor segment first
};

// Register 0x5D of the W83627HF over LPC, after initialisation set its bits 3-0.
struct VbatMonitorSetting {
  uint8_t keep = 0xFF;                // the value is ANDed with this
  std::optional<uint8_t> replacement;  // or replaced by this
};

// Writes made when a register reads a given value (with a settling pause after).
struct ConditionalWrites {
  uint8_t reg = 0;
  uint8_t whenRead = 0;
  std::span<const RegisterWrite> writes;
};

struct BoardQuirks {
  uint32_t model = 0;
  // The board output port whose bits 3 and 4 route the SMBus to the W83627HF
  // and the processor sensors around every access; 0 for none.
  uint32_t accessPort = 0;
  ProcessorPath processorPath = ProcessorPath::kAccessPort;
  // W83627HF over SMBus: its address is read from the Super-I/O first.
  bool discoversW83627hfAddress = false;
  // Bank-4 writes that end the initialisation of a W83627HF over SMBus.
  std::span<const RegisterWrite> w83627hfBank4Writes;
  VbatMonitorSetting w83627hfLpcVbatMonitor;
  // Bank-4 writes that end the initialisation of a W83782D.
  std::span<const RegisterWrite> w83782dBank4Writes;
  // W83782D: fans 0x83 to 0x86 are multiplexed onto fan 3 by the Super-I/O's
  // input select, set up at initialisation.
  bool w83782dInputSelect = false;
  // W83782D: added to the two bank temperatures (0x81, 0x82).
  uint8_t w83782dBankTemperatureOffset = 0;
  // IT8712: checked at the end of initialisation.
  ConditionalWrites it8712InitFixup;
};

// The board's row, or a row without quirks.
const BoardQuirks& boardQuirks(uint32_t model);

}  // namespace osm::hw
