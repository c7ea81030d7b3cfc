// What the login form learns about the chosen server and what the main window
// adds at start-up: one per console process, shared by every window.
#pragma once

#include <QString>

#include <atomic>

namespace osm::console {

inline constexpr const char* kNoPhysicalAddress = "00-00-00-00-00-00";
inline constexpr const char* kProductName = "Orlan System Monitor";

struct ConsoleState {
  QString serverAddress;                       // as typed, lower-cased
  QString serverPhysicalAddress = kNoPhysicalAddress;
  QString logonUser, logonDomain, logonPassword;  // kept to bind again after a power cycle
  QString boardModelId;                        // "BRD15" and the like
  bool loggedOn = false;
  bool loginMinimised = false;
  bool secondProcessor = false;                // BRD15 only
  bool fanScale = false;                       // BRD15 only
  bool watchdogSupported = false;
  std::atomic<bool> automaticFan{false};       // written by the reading worker too
  QString engineMailAddress, engineMailServer;
  bool trayIconInstalled = false;
};

}  // namespace osm::console
