// Network functions, command numbers and completion codes of the IPMI requests
// this system sends or serves.
#pragma once

#include <cstdint>

namespace osm::ipmi {

// A request is known by both bytes: the defaulted == compares netFn and cmd, so the same command
// number under another network function is a different command. On the wire, encodeRequest puts
// netFn << 2 with LUN 0, and commandOf recovers the netFn by shifting back.
struct Command {
  uint8_t netFn;
  uint8_t cmd;
  constexpr bool operator==(const Command&) const = default;
};

namespace netfn {
// Request network functions are even. A response carries netFn + 1, which is how encodeResponse
// builds its header byte; for example, App 06h answers as 07h.
inline constexpr uint8_t kChassis = 0x00;
inline constexpr uint8_t kSensorEvent = 0x04;
inline constexpr uint8_t kApp = 0x06;
inline constexpr uint8_t kFirmware = 0x08;
inline constexpr uint8_t kStorage = 0x0A;
}  // namespace netfn

namespace cmd {
inline constexpr Command kGetDeviceId{netfn::kApp, 0x01};
inline constexpr Command kWarmReset{netfn::kApp, 0x03};
inline constexpr Command kResetWatchdogTimer{netfn::kApp, 0x22};
inline constexpr Command kSetWatchdogTimer{netfn::kApp, 0x24};
inline constexpr Command kGetWatchdogTimer{netfn::kApp, 0x25};
inline constexpr Command kGetSensorReading{netfn::kSensorEvent, 0x2D};
inline constexpr Command kGetFruInventoryAreaInfo{netfn::kStorage, 0x10};
inline constexpr Command kReadFruData{netfn::kStorage, 0x11};
inline constexpr Command kWriteFruData{netfn::kStorage, 0x12};
inline constexpr Command kGetSdrRepositoryInfo{netfn::kStorage, 0x20};
inline constexpr Command kReserveSdrRepository{netfn::kStorage, 0x22};
inline constexpr Command kGetSdr{netfn::kStorage, 0x23};
inline constexpr Command kPartialAddSdr{netfn::kStorage, 0x25};
inline constexpr Command kClearSdrRepository{netfn::kStorage, 0x27};
inline constexpr Command kEnterSdrUpdateMode{netfn::kStorage, 0x2A};
inline constexpr Command kExitSdrUpdateMode{netfn::kStorage, 0x2B};
inline constexpr Command kGetSelInfo{netfn::kStorage, 0x40};
inline constexpr Command kReserveSel{netfn::kStorage, 0x42};
inline constexpr Command kGetSelEntry{netfn::kStorage, 0x43};
inline constexpr Command kAddSelEntry{netfn::kStorage, 0x44};
// The BMC firmware's own commands.
inline constexpr Command kFirmwareState{netfn::kFirmware, 0x00};
inline constexpr Command kFirmwareErase{netfn::kFirmware, 0x01};
inline constexpr Command kFirmwareProgram{netfn::kFirmware, 0x02};
}  // namespace cmd

namespace completion {
// kOk is the only success code. TransportResult error 0 only means some response came back, so
// callers must still read this byte at response::kCompletionCode (offset 3).
inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kBusy = 0xC0;
inline constexpr uint8_t kInvalidCommand = 0xC1;
inline constexpr uint8_t kTimeout = 0xC3;
// Get SDR, Partial Add SDR and Clear SDR Repository each carry a two-byte reservation at data
// offset 0. This code reports that the reservation they used no longer holds.
inline constexpr uint8_t kReservationCanceled = 0xC5;
inline constexpr uint8_t kRequestTruncated = 0xC6;
inline constexpr uint8_t kRequestLengthInvalid = 0xC7;
inline constexpr uint8_t kParameterOutOfRange = 0xC9;
inline constexpr uint8_t kNotPresent = 0xCB;
inline constexpr uint8_t kInvalidDataField = 0xCC;
inline constexpr uint8_t kUnspecified = 0xFF;
// Enter SDR Repository Update Mode: already in update mode, and the second code
// the update tools accept.
inline constexpr uint8_t kSdrAlreadyInUpdateMode = 0xD0;
inline constexpr uint8_t kSdrUpdateModeD1 = 0xD1;
}  // namespace completion

}  // namespace osm::ipmi
