// Reboot and power-off through the service manager (logind over the system bus),
// never by the reboot system call: services get their orderly stop.
#pragma once

namespace osm::act {

enum class PowerAction { Reboot, PowerOff };

// 0 when the system bus cannot be reached; otherwise 1 when the request was accepted.
int requestPowerAction(PowerAction action);

}  // namespace osm::act
