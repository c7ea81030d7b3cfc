/*
 * Runs board-specific steps through the SmbDevice. runBoardSetup matches the model text, ignoring
 * case, against two disjoint model lists and runs that kind's Super-I/O set-up, bracketed by enter
 * and exit. runCustomCommand maps command 1 to a strap query and command 2 to a presence query.
 * Each query returns 0 or 1 and falls back to 0 on a failed transfer.
 */
#include "board_setup.h"

#include <array>
#include <string_view>

#include "board_config.h"
#include "smb_device.h"
#include "superio.h"
#include "text_util.h"

namespace osm::hw {
namespace {

constexpr std::array<std::string_view, 3> kFirstKindModels = {"BRD03", "BRD04", "BRD05"};
constexpr std::array<std::string_view, 6> kSecondKindModels = {"BRD15", "BRD16", "BRD17",
                                                               "BRD18", "BRD19", "BRD22"};

// Super-I/O global register whose bits 7..6 route the board's multi-function pins.
constexpr uint8_t kPinRouting = 0x2B;
constexpr uint8_t kHardwareMonitorDevice = 0x0B;
constexpr uint16_t kHardwareMonitorBase = 0x0C00;
constexpr uint8_t kMonitorSmbusAddressRegister = 0x48;
constexpr uint8_t kMonitorSmbusAddress = 0x2C;  // 7-bit form

bool isOneOf(std::string_view model, std::span<const std::string_view> models) {
  for (const auto candidate : models) {
    if (equalsIgnoringCase(model, candidate)) return true;
  }
  return false;
}

// Places the hardware monitor at 0x0C00, activates it and gives it its SMBus address.
void setUpFirstKind(SmbDevice& device) {
  SuperIo sio(device);
  sio.enter();
  sio.selectDevice(kHardwareMonitorDevice);
  // High byte first: 0x0C00 is written as 0x0C and then 0x00.
  sio.write(superio::kRegBaseHigh, kHardwareMonitorBase >> 8);
  sio.write(superio::kRegBaseLow, kHardwareMonitorBase & 0xFF);
  sio.write(superio::kRegActivate, 0x01);
  // Written through the monitor's index port at base + 5 (0x0C05), after the base and activation
  // are set.
  device.IndexedWrite(kHardwareMonitorBase + 5, kMonitorSmbusAddressRegister, kMonitorSmbusAddress);
  // Clears the whole routing register, bits 7..6 included.
  sio.write(kPinRouting, 0x00);
  sio.exit();
}

void setUpSecondKind(SmbDevice& device) {
  SuperIo sio(device);
  sio.enter();
  // Writing back a byte that was never read would route the pins at random.
  if (uint8_t routing = 0; sio.read(kPinRouting, routing)) sio.write(kPinRouting, routing & 0x3F);
  sio.exit();
}

constexpr uint32_t kBoardNumberWithStrapQuery = 26;
constexpr uint8_t kHostBridgeStrapRegister = 0x50;
constexpr uint32_t kRtcIndexPort = 0x70;
constexpr uint8_t kRtcStrapByte = 0x61;

int strapQuery(SmbDevice& device) {
  uint32_t board = 0;
  // Only board number 26 has this strap; every other board gets 0 without a host-bridge access.
  if (!device.QueryBoardNumber(board) || board != kBoardNumberWithStrapQuery) return 0;
  uint32_t dword = 0;
  // Bus 0, device 0, function 0, register 0x50.
  if (!device.ConfigReadDword(0, 0, 0, kHostBridgeStrapRegister, dword)) return 0;
  // Bits 15..13 of the dword, e.g. 0x4000 gives field 2, which answers 1.
  const uint32_t field = (dword >> 13) & 0x7;
  if (field == 2 || field == 3) return 1;
  if (field != 1) return 0;
  uint8_t rtc = 0;
  // Field 1 defers to bit 0 of RTC byte 0x61: clear gives 1, while set or a failed read gives 0.
  return device.IndexedRead(kRtcIndexPort, kRtcStrapByte, rtc) && (rtc & 0x01) == 0 ? 1 : 0;
}

constexpr std::array<uint32_t, 2> kPresenceEnablePorts = {0x530, 0x534};
constexpr uint32_t kPresenceStatusPort = 0x538;

int presenceQuery(SmbDevice& device) {
  for (const uint32_t port : kPresenceEnablePorts) {
    // A failed read has no value worth writing back.
    if (uint8_t value = 0; device.PortRead(port, 0xFF, value)) device.PortWrite(port, 0xFF, value | 0x02);
  }
  uint8_t status = 0;
  if (!device.PortRead(kPresenceStatusPort, 0xFF, status)) return 0;
  // A clear status bit 1 answers 1.
  return (status & 0x02) == 0 ? 1 : 0;
}

}  // namespace

bool runBoardSetup(const BoardConfig* board, SmbDevice& device) {
  // Returns before any transfer; because the lists share no model, at most one set-up routine
  // runs.
  if (!board || !device.IsOpen() || board->model.empty()) return false;
  if (isOneOf(board->model, kFirstKindModels)) setUpFirstKind(device);
  if (isOneOf(board->model, kSecondKindModels)) setUpSecondKind(device);
  return true;
}

void runCustomCommand(SmbDevice& device, int command, int& value) {
  if (command == 1) value = strapQuery(device);
  if (command == 2) value = presenceQuery(device);
}

}  // namespace osm::hw
