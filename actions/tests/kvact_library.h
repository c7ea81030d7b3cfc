// libkvact.so loaded the way the engine loads it: by file name, exports bound by
// name. Unloading it in the destructor is part of what the tests check.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "kvact.h"

namespace osm::act::testing {

// Each instance holds one reference to the library. The constructor throws when the library cannot
// be loaded or when any export is missing.
class KvactLibrary {
 public:
  KvactLibrary() {
    // RTLD_NOW makes unresolved symbols fail the load itself, and RTLD_LOCAL keeps the library's
    // symbols out of the global scope.
    handle_ = ::dlopen(OSM_KVACT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(::dlerror());
    bind(MailSend3, "MailSend3");
    bind(MailSend4, "MailSend4");
    bind(MailSend2, "MailSend2");
    bind(MailInit, "MailInit");
    bind(MailSetReceiver, "MailSetReceiver");
    bind(MailTextAddLine, "MailTextAddLine");
    bind(MailSend, "MailSend");
    bind(MailRelease, "MailRelease");
    bind(KivoBeep, "KivoBeep");
    bind(KivoReboot, "KivoReboot");
    bind(KivoShutdown, "KivoShutdown");
    bind(MailQueueState, "MailQueueState");
    bind(SetWatchdogType, "SetWatchdogType");
    bind(SetWatchdog, "SetWatchdog");
    bind(PutWatchdog, "PutWatchdog");
  }
  ~KvactLibrary() { unload(); }
  KvactLibrary(const KvactLibrary&) = delete;
  KvactLibrary& operator=(const KvactLibrary&) = delete;

  void unload() {
    if (handle_) ::dlclose(handle_);
    // The handle is cleared so that a later unload, or the destructor, does not close it a second
    // time.
    handle_ = nullptr;
  }
  // True when no copy of the library is mapped any more.
  static bool fullyUnloaded() {
    // RTLD_NOLOAD returns a handle only for a library that is already mapped, and it adds a
    // reference, which the dlclose below gives back.
    void* probe = ::dlopen(OSM_KVACT_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!probe) return true;
    ::dlclose(probe);
    return false;
  }

  // Each pointer takes the exact type of its declaration in kvact.h, so calls through it are
  // checked against that signature.
  decltype(&::MailSend3) MailSend3 = nullptr;
  decltype(&::MailSend4) MailSend4 = nullptr;
  decltype(&::MailSend2) MailSend2 = nullptr;
  decltype(&::MailInit) MailInit = nullptr;
  decltype(&::MailSetReceiver) MailSetReceiver = nullptr;
  decltype(&::MailTextAddLine) MailTextAddLine = nullptr;
  decltype(&::MailSend) MailSend = nullptr;
  decltype(&::MailRelease) MailRelease = nullptr;
  decltype(&::KivoBeep) KivoBeep = nullptr;
  decltype(&::KivoReboot) KivoReboot = nullptr;
  decltype(&::KivoShutdown) KivoShutdown = nullptr;
  decltype(&::MailQueueState) MailQueueState = nullptr;
  decltype(&::SetWatchdogType) SetWatchdogType = nullptr;
  decltype(&::SetWatchdog) SetWatchdog = nullptr;
  decltype(&::PutWatchdog) PutWatchdog = nullptr;

 private:
  template <typename Fn>
  void bind(Fn& fn, const char* name) {
    // Fn is deduced as the member's pointer type, so dlsym's result is cast straight to it.
    fn = reinterpret_cast<Fn>(::dlsym(handle_, name));
    if (!fn) throw std::runtime_error(std::string("missing export ") + name);
  }

  void* handle_ = nullptr;
};

}  // namespace osm::act::testing
