// The engine's binding of the action library "libkvact.so": alert mail, beep,
// reboot and power-down. The library serialises its own work, so calls need
// no engine lock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kvact.h"
#include "library_loader.h"

namespace osm::engine {

inline constexpr const char* kActionLibraryName = "libkvact.so";

class ActionLibraryBinding {
 public:
  struct Entries {
    decltype(&::MailSend3) mailSend3 = nullptr;
    decltype(&::KivoBeep) kivoBeep = nullptr;
    decltype(&::KivoReboot) kivoReboot = nullptr;
    decltype(&::KivoShutdown) kivoShutdown = nullptr;
    // Optional: a library without it still binds, and reports no mail queue.
    decltype(&::MailQueueState) mailQueueState = nullptr;
  };

  struct MailQueue {
    int queued = 0;
    int failedAttempts = 0;
    int refusedForRoom = 0;
  };

  ActionLibraryBinding() = default;
  // Tests hand in entry points of their own.
  explicit ActionLibraryBinding(const Entries& entries) : entries_(entries), bound_(true) {}

  // The four action exports are required; with one missing nothing is bound.
  bool bind(LibraryLoader& loader, std::string& error);
  void release();
  bool loaded() const { return bound_; }

  // Results are not examined; an unbound library does nothing.
  void mailSend3(const std::string& recipients, const std::string& body, const std::string& server) const;
  void beep(int count) const;
  void reboot() const;
  void shutdown() const;
  // Nothing when the library is not bound or lacks the export.
  std::optional<MailQueue> mailQueue() const;

 private:
  std::unique_ptr<LoadedLibrary> library_;
  Entries entries_;
  bool bound_ = false;
};

}  // namespace osm::engine
