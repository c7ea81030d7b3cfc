// The simulator's own diagnostics: one line per event on stderr, with a level.
#pragma once

#include <string_view>

namespace osm::boardsim {

enum class Level { Debug, Info, Warning, Error };

void setLogThreshold(Level level);
void logLine(Level level, std::string_view message);

}  // namespace osm::boardsim
