// The engine's binding of the hardware access library "libkvsmdll.so".
//
// The library is not re-entrant: every call goes through call(), which holds the
// library lock for exactly the duration of the call. The library lock is the
// innermost engine lock (see engine_locks.h): it may be taken while any other
// engine lock is held, and no lock is ever taken while it is held.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "kvsmdll.h"
#include "library_loader.h"

namespace osm::engine {

inline constexpr const char* kHardwareLibraryName = "libkvsmdll.so";

class HardwareLibraryBinding {
 public:
  // Bound entry points; an absent one is null.
  struct Entries {
    decltype(&::InitDLL) initDll = nullptr;
    decltype(&::GetSdrEntryCount) getSdrEntryCount = nullptr;
    decltype(&::GetSdrEntry) getSdrEntry = nullptr;
    decltype(&::GetSensorReading) getSensorReading = nullptr;
    decltype(&::ReleaseDLL) releaseDll = nullptr;
    decltype(&::addSdrEntry) addSdrEntry = nullptr;
    decltype(&::finalizeSdrEdit) finalizeSdrEdit = nullptr;
    decltype(&::GetBoardModel) getBoardModel = nullptr;
    decltype(&::GetWatchdog) getWatchdog = nullptr;
    decltype(&::SetWatchdog) setWatchdog = nullptr;
    decltype(&::PutWatchdog) putWatchdog = nullptr;
    decltype(&::GetSensorPosByNum) getSensorPosByNum = nullptr;
    decltype(&::GetSensorValueByNum) getSensorValueByNum = nullptr;
    decltype(&::GetSensorNamebyNum) getSensorNamebyNum = nullptr;
    decltype(&::GetSensorUnitbyNum) getSensorUnitbyNum = nullptr;
    decltype(&::GetSensorLimitbyNum) getSensorLimitbyNum = nullptr;
    decltype(&::GetSensorPwmByNum) getSensorPwmByNum = nullptr;
    decltype(&::GetSensorFlagByNum) getSensorFlagByNum = nullptr;
    decltype(&::SetSensorFlagByNum) setSensorFlagByNum = nullptr;  // optional
    decltype(&::SetFanPWMByNum) setFanPWMByNum = nullptr;
    decltype(&::CustomCmdWithInt) customCmdWithInt = nullptr;      // optional
    decltype(&::GetFanDutyByNum) getFanDutyByNum = nullptr;
  };

  explicit HardwareLibraryBinding(std::mutex& libraryLock) : lock_(libraryLock) {}

  // Loads the library and binds its 22 exports in order. At the first missing
  // required export the library is released again and nothing counts as bound;
  // `error` then names the export (or says why loading failed).
  bool bind(LibraryLoader& loader, std::string& error);
  // Calls ReleaseDLL when the library is bound, then unloads it.
  void release();

  bool loaded() const { return library_ != nullptr; }
  bool has(auto Entries::*entry) const { return entries_.*entry != nullptr; }

  // Calls a bound entry under the library lock; nothing when it is absent.
  template <typename Fn, typename... Args>
  auto call(Fn Entries::*entry, Args... args) {
    using Result = std::invoke_result_t<Fn, Args...>;
    std::lock_guard guard(lock_);
    const Fn fn = entries_.*entry;
    if constexpr (std::is_void_v<Result>) {
      if (fn != nullptr) fn(args...);
      return fn != nullptr;
    } else {
      return fn != nullptr ? std::optional<Result>(fn(args...)) : std::nullopt;
    }
  }

 private:
  std::unique_ptr<LoadedLibrary> library_;
  Entries entries_;
  std::mutex& lock_;
};

}  // namespace osm::engine
