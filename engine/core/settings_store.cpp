/*
 * Loads, holds and writes the engine settings. load copies the file's values in, update applies a
 * change under the state lock and writes the file, and save writes at stop. fileLock_ is taken
 * first and serializes writes and keepUnreadSettingsFile_. stateLock_ guards settings_ only, and
 * is held briefly, never across a file write.
 */
#include "settings_store.h"

namespace osm::engine {

void SettingsStore::load() {
  EngineSettings read;
  switch (readSettingsFile(path_, read)) {
    case SettingsRead::kRead: break;
    case SettingsRead::kMissing:
      log_.info("no settings file " + path_ + ": mail alerts are not configured");
      return;
    case SettingsRead::kUnreadable: {
      // Rewriting it from the empty defaults at stop would destroy settings we could not see.
      log_.error("cannot read the settings file " + path_ + ": it is left as it is");
      std::lock_guard fileGuard(fileLock_);
      keepUnreadSettingsFile_ = true;
      return;
    }
  }
  {
    std::lock_guard guard(stateLock_);
    settings_.autoPwm = read.autoPwm;
  }
  // Mail is set only when the file named an address or a server, and that path also writes the
  // file back; autoPwm alone is copied without a write.
  if (!read.emailAddress.empty() || !read.smtpServer.empty()) {
    setMail(std::move(read.emailAddress), std::move(read.smtpServer));
  }
}

EngineSettings SettingsStore::snapshot() {
  std::lock_guard guard(stateLock_);
  return settings_;
}

bool SettingsStore::setMail(std::string address, std::string server) {
  return update([&](EngineSettings& settings) {
    settings.emailAddress = std::move(address);
    settings.smtpServer = std::move(server);
  });
}

// Unlike setMail, a failed write undoes the change and returns false.
bool SettingsStore::changeMail(std::string address, std::string server) {
  return update(
      [&](EngineSettings& settings) {
        settings.emailAddress = std::move(address);
        settings.smtpServer = std::move(server);
      },
      true);
}

bool SettingsStore::setAutoPwm(bool on) {
  return update([on](EngineSettings& settings) { settings.autoPwm = on; });
}

void SettingsStore::save() {
  std::lock_guard fileGuard(fileLock_);
  if (!keepUnreadSettingsFile_) writeFile();
}

bool SettingsStore::update(const std::function<void(EngineSettings&)>& change, bool revertOnFailure) {
  std::lock_guard fileGuard(fileLock_);
  EngineSettings before;
  {
    std::lock_guard guard(stateLock_);
    before = settings_;
    change(settings_);
  }
  if (revertOnFailure) {
    // snapshot() locks stateLock_ itself, so the change block above has to release it before this
    // call.
    if (writeSettingsFile(path_, snapshot())) {
      keepUnreadSettingsFile_ = false;
      return true;
    }
    std::lock_guard guard(stateLock_);
    settings_ = std::move(before);
    log_.error("cannot write the settings file " + path_ + ": the change is refused");
    return false;
  }
  // Without revert, the change stays in effect even if the write fails. Clearing the flag lets
  // this write and the one at stop replace a file that load could not read.
  keepUnreadSettingsFile_ = false;
  return writeFile();
}

bool SettingsStore::writeFile() {
  const EngineSettings settings = snapshot();
  if (writeSettingsFile(path_, settings)) return true;
  log_.error("cannot write the settings file " + path_ + ": the settings are in effect but not saved (tried again at the next change and at stop)");
  return false;
}

}  // namespace osm::engine
