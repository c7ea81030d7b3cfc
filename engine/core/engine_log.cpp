/*
 * Writes each engine log line to standard error in a single fwrite, in journal or plain form.
 */
#include "engine_log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace osm::engine {
namespace {

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::kError: return "error";
    case LogLevel::kWarning: return "warning";
    case LogLevel::kInfo: return "info";
    case LogLevel::kDebug: return "debug";
  }
  // A value outside the four levels prints as info.
  return "info";
}

}  // namespace

StderrLog::StderrLog() : journal_(std::getenv("JOURNAL_STREAM") != nullptr) {}

void StderrLog::write(LogLevel level, std::string_view message) {
  std::string line;
  if (journal_) {
    // The enum values are the journal's priority numbers, so an error line starts with "<3>".
    line = "<" + std::to_string(static_cast<int>(level)) + ">";
  } else {
    line = std::string("osmdataengine: ") + levelName(level) + ": ";
  }
  line.append(message).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace osm::engine
