/*
 * Reads the processor's temperature sensor over SMBus. Every register access is bracketed by
 * BeginAccess and EndAccess, which open and close the path the board's quirks name: a GPIO port
 * bit, an SMBus multiplexer segment, or the board access port. BOARD picks those quirks and SLVADD
 * the sensor's slave address; both are taken and saved.
 */
#include "intel_xeon.h"

#include <array>

#include "board_access_port.h"
#include "board_quirks.h"
#include "chip_params.h"
#include "linear_conversion.h"
#include "register_access.h"

namespace osm::hw {

using namespace intel_xeon;

int IntelXeon::BeginAccess() {
  switch (boardQuirks(board_).processorPath) {
    case ProcessorPath::kGpioBit:
      modifyPort(device(), kGpioPort, 0xFF, kGpioRouteBit);
      return 1;
    case ProcessorPath::kSmbusSegment:
      return device().SmbusWriteByteAlt(kMuxSlave, kMuxCommand, kMuxProcessorSegment) ? 1 : 0;
    case ProcessorPath::kAccessPort:
      break;
  }
  return openBoardAccessPort(device(), board_);
}

int IntelXeon::EndAccess() {
  switch (boardQuirks(board_).processorPath) {
    case ProcessorPath::kGpioBit:
      modifyPort(device(), kGpioPort, static_cast<uint8_t>(~kGpioRouteBit), 0);
      return 1;
    case ProcessorPath::kSmbusSegment:
      // The multiplexer segment is simply left selected after the access.
      return 1;
    case ProcessorPath::kAccessPort:
      break;
  }
  return closeBoardAccessPort(device(), board_);
}

int IntelXeon::Initialize() {
  const SmbusRegisters regs{device(), slave_};
  BeginAccess();
  if (!regs.write(kRegConfigWrite, 0x00) || !regs.write(kRegRateWrite, 0x04)) return 0;
  const int result = EndAccess();
  // The chip counts as initialized only if closing the path also succeeded, and that result is
  // returned.
  if (result == 1) initialized_ = 1;
  return result;
}

int IntelXeon::ReadRaw(uint8_t /*channel*/, uint8_t /*reg*/, uint8_t& raw) {
  BeginAccess();
  uint8_t value = 0;
  // Channel and register are ignored, because the chip has a single reading, the remote
  // temperature register.
  if (!SmbusRegisters{device(), slave_}.read(kRegRemoteTemp, value)) return 0;
  raw = value;
  return EndAccess();
}

int IntelXeon::ReadValue(uint8_t channel, uint8_t reg, int32_t m, int32_t b, int32_t resultExp, int32_t offsetExp,
                         double& value) {
  value = 0;
  uint8_t raw = 0;
  if (!ReadRaw(channel, reg, raw)) return 0;
  // The byte is read as signed, so raw 0xF6 enters the conversion as -10.
  value = linearValue(static_cast<int8_t>(raw), m, b, resultExp, offsetExp);
  return 1;
}

int IntelXeon::SetParam(std::string_view key, uint32_t value) {
  if (equalsIgnoringCase(key, "SLVADD")) slave_ = static_cast<uint8_t>(value);
  if (equalsIgnoringCase(key, "BOARD")) board_ = value;
  return 1;
}

int IntelXeon::GetParam(std::string& key, std::string& value, int index) {
  // Saved in the order SLVADD, BOARD; both are always saved, including a BOARD of 0.
  const std::array<SavedParam, 2> params = {{{"SLVADD", slave_}, {"BOARD", board_}}};
  return getSavedParam(params, index, key, value);
}

}  // namespace osm::hw
