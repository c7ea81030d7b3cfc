// The running machine as a board of its own: its chips are the kernel's
// hardware monitors (the "host" device backend and the HWMON chip type), its
// configuration is made by `mkmbconf --host`. Its board number lies beyond the
// sample boards' table, and the console knows its model id beside that table.
#pragma once

#include <cstdint>

namespace osm {

inline constexpr uint32_t kHostBoardNumber = 50;
inline constexpr const char* kHostBoardModel = "HOST";

}  // namespace osm
