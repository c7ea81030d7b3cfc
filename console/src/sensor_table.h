// The console's copy of the engine's sensors: 64 slots filled in ascending
// engine number, each with its name, unit, hotspot, the engine's thresholds
// and alert flags, the console's working copy of both, and the reading texts.
#pragma once

#include <QRect>
#include <QString>

#include <array>

#include "engine_client.h"

namespace osm::console {

inline constexpr int kSensorSlots = 64;

struct SensorSlot {
  int engineNumber = 0;
  QString name, unit;
  QRect hotspot{-1, 0, 0, 0};  // left -1: the engine has no position for the sensor
  double engineUpper = 0, engineLower = 0;
  double workingUpper = 0, workingLower = 0;
  AlertFlags engineFlags, workingFlags;
  QString publishedText;  // written by the reading worker under mutex4Value
  QString displayText;    // window thread only

  bool hasHotspot() const { return hotspot.left() != -1; }
};

struct SensorTable {
  std::array<SensorSlot, kSensorSlots> sensors{};
  int count = 0;

  SensorSlot& operator[](int slot) { return sensors[static_cast<std::size_t>(slot)]; }
  const SensorSlot& operator[](int slot) const { return sensors[static_cast<std::size_t>(slot)]; }
};

struct EngineMailSettings {
  QString address, server;
};

// Takes every engine sensor whose unit can be read, up to 64.
void loadSensorTable(EngineClient& engine, SensorTable& table);
EngineMailSettings loadMailSettings(EngineClient& engine);
bool loadAutomaticFan(EngineClient& engine);
// Working thresholds and flags := the engine's.
void copyEngineSettings(SensorTable& table);

}  // namespace osm::console
