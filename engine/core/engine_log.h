// Where the engine reports events that matter: one line each, with a level.
#pragma once

#include <string_view>

namespace osm::engine {

enum class LogLevel { kError = 3, kWarning = 4, kInfo = 6, kDebug = 7 };

class EngineLog {
 public:
  virtual ~EngineLog() = default;
  virtual void write(LogLevel level, std::string_view message) = 0;

  void error(std::string_view message) { write(LogLevel::kError, message); }
  void warning(std::string_view message) { write(LogLevel::kWarning, message); }
  void info(std::string_view message) { write(LogLevel::kInfo, message); }
};

// Standard error. Under the journal each line carries its level as the
// "<N>" prefix the journal understands; by hand it reads "level: message".
class StderrLog final : public EngineLog {
 public:
  StderrLog();
  void write(LogLevel level, std::string_view message) override;

 private:
  bool journal_;
};

}  // namespace osm::engine
