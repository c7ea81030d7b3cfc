/*
 * Fills the console's sensor table and a few settings from the engine. loadSensorTable clears the
 * table, then walks engine numbers 1 up to the SDR entry count. It skips any number whose unit
 * cannot be read, and reads limits, PWM and flags only for sensors that report a position.
 * copyEngineSettings then copies the engine's thresholds and flags into the working fields of each
 * filled slot.
 */
#include "sensor_table.h"

namespace osm::console {

void loadSensorTable(EngineClient& engine, SensorTable& table) {
  table = SensorTable{};
  const int engineCount = engine.getSdrEntryCount();
  // Example: with 70 entries and two unreadable units, 68 qualify and the scan stops once 64 slots
  // are filled.
  for (int number = 1; number <= engineCount; ++number) {
    std::string unit;
    if (engine.getSensorUnit(number, unit) != 1) continue;
    // Placed after the unit read, so an unreadable number never ends the scan.
    if (table.count == kSensorSlots) break;  // no slot left: the scan ends here
    SensorSlot& slot = table[table.count];
    slot.engineNumber = number;
    slot.unit = QString::fromStdString(unit);
    std::string name;
    if (engine.getSensorName(number, name) == 1) slot.name = QString::fromStdString(name);
    SensorPosition position;
    // Any nonzero result counts as success here; a sensor without a position keeps zero limits and
    // a -1 hotspot.
    if (engine.getSensorPos(number, position) != 0) {
      slot.hotspot = QRect(position.left, position.top, position.width, position.height);
      engine.getSensorLimit(number, slot.engineUpper, slot.engineLower);
      std::uint8_t unused = 0;
      // The PWM value is read and discarded.
      engine.getSensorPwm(number, unused);
      engine.getSensorFlags(number, slot.engineFlags);
    } else {
      slot.hotspot = QRect(-1, 0, 0, 0);
    }
    ++table.count;
  }
}

EngineMailSettings loadMailSettings(EngineClient& engine) {
  std::string address, server;
  if (engine.getEmailAddress(address, server) != 1) return {};
  return {QString::fromStdString(address), QString::fromStdString(server)};
}

bool loadAutomaticFan(EngineClient& engine) {
  int on = 0;
  engine.getAutoPwm(on);
  // Only a reported 1 counts as on; `on` starts at 0, so an unchanged value means off.
  return on == 1;
}

void copyEngineSettings(SensorTable& table) {
  for (int i = 0; i < table.count; ++i) {
    table[i].workingUpper = table[i].engineUpper;
    table[i].workingLower = table[i].engineLower;
    table[i].workingFlags = table[i].engineFlags;
  }
}

}  // namespace osm::console
