// "osmalert.log": alert and command lines, only ever appended to, emptied on
// request. Every access holds the alert-log lock so lines stay whole and in
// the order of their appends.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <functional>
#include <string_view>

namespace osm::engine {

inline constexpr const char* kAlertLogFileName = "osmalert.log";

class AlertLog {
 public:
  // Told of every line that cannot be written: the reason, then the line.
  using LostLine = std::function<void(std::string_view why, std::string_view line)>;

  AlertLog(std::string path, std::mutex& alertLogLock, LostLine lost = {})
      : path_(std::move(path)), lock_(alertLogLock), lost_(std::move(lost)) {}

  // False when the file cannot be opened or written (a full disk): the file is
  // left without a torn line, and the line goes to `lost` whole instead.
  bool append(std::string_view text);
  // Empties an existing log; a missing one stays missing.
  void clear();
  // The whole log, or nothing when there is no log file.
  std::optional<std::string> readAll();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::mutex& lock_;
  LostLine lost_;
};

}  // namespace osm::engine
