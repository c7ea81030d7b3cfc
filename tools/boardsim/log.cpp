/*
 * Writes leveled diagnostic lines to stderr and drops those below a settable threshold.
 */
#include "log.h"

#include <cstdio>

namespace osm::boardsim {
namespace {
Level threshold = Level::Info;
// Indexed by Level's value, so the names follow the order of the enum.
constexpr const char* kNames[] = {"debug", "info", "warning", "error"};
}  // namespace

void setLogThreshold(Level level) { threshold = level; }

void logLine(Level level, std::string_view message) {
  if (level < threshold) return;
  std::fprintf(stderr, "osm-boardsim: %s: %.*s\n", kNames[static_cast<int>(level)], static_cast<int>(message.size()),
               message.data());
}

}  // namespace osm::boardsim
