// The engine's settings (mail recipients and server, automatic fan control)
// and the file "osmde.cfg" that keeps them. Every change runs the
// settings-file lock, the state lock and the atomic rewrite here, in that
// order, so the file is always written from one snapshot.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "engine_log.h"
#include "settings_file.h"

namespace osm::engine {

class SettingsStore {
 public:
  SettingsStore(std::string path, std::mutex& fileLock, std::mutex& stateLock, EngineLog& log)
      : path_(std::move(path)), fileLock_(fileLock), stateLock_(stateLock), log_(log) {}

  const std::string& path() const { return path_; }

  // Start-up: takes what the file holds. A file that cannot be read is left
  // as it is at stop, unless a setting changes meanwhile.
  void load();
  EngineSettings snapshot();

  // Store and rewrite the file; false when it could not be written (the
  // settings stay set in memory).
  bool setMail(std::string address, std::string server);
  // A caller's change of the mail settings, which has a failure value to give:
  // when the file cannot be written the settings go back to what it holds, so
  // a refused change is not kept in memory only to vanish at the next start.
  bool changeMail(std::string address, std::string server);
  // Automatic fan control answers no failure: when the file cannot be written
  // the setting stays in effect, an error says it is not saved, and the next
  // write (another change, or the stop) tries again.
  bool setAutoPwm(bool on);
  // At stop: rewrites the file unless it was unreadable and left alone.
  void save();

  // The settings themselves, for a caller that holds the state lock for a
  // longer pass (the poll reads the mail settings so).
  const EngineSettings& heldUnderStateLock() const { return settings_; }

 private:
  bool update(const std::function<void(EngineSettings&)>& change, bool revertOnFailure = false);
  bool writeFile();  // settings-file lock held

  std::string path_;
  std::mutex& fileLock_;
  std::mutex& stateLock_;
  EngineLog& log_;
  EngineSettings settings_;              // state lock
  bool keepUnreadSettingsFile_ = false;  // settings-file lock
};

}  // namespace osm::engine
