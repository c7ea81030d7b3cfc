// "osmalert.log": alert and command lines, only ever appended to, emptied on
// request. Every access holds the alert-log lock so lines stay whole and in
// the order of their appends.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace osm::engine {

inline constexpr const char* kAlertLogFileName = "osmalert.log";

class AlertLog {
 public:
  AlertLog(std::string path, std::mutex& alertLogLock) : path_(std::move(path)), lock_(alertLogLock) {}

  // False when the file cannot be opened or written; the line is then lost.
  bool append(std::string_view text);
  // Empties an existing log; a missing one stays missing.
  void clear();
  // The whole log, or nothing when there is no log file.
  std::optional<std::string> readAll();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::mutex& lock_;
};

}  // namespace osm::engine
