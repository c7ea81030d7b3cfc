#include "power_request.h"

#include <systemd/sd-bus.h>

namespace osm::act {

int requestPowerAction(PowerAction action) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return 0;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const char* method = action == PowerAction::Reboot ? "Reboot" : "PowerOff";
  // Not interactive: an alert action must not wait for anybody's consent.
  int rc = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                              "org.freedesktop.login1.Manager", method, &error, nullptr, "b", 0);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return rc >= 0 ? 1 : 0;
}

}  // namespace osm::act
