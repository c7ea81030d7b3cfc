/*
 * Binds the hardware library's 22 exports, two of them optional, into the Entries table that
 * call() reads under the shared library lock. Loading and lookups run without the lock; only the
 * swap of library and table takes it, so call() never sees a half-filled table. release calls
 * ReleaseDLL and clears the table under that same lock.
 */
#include "hardware_library_binding.h"

namespace osm::engine {
namespace {

// An optional export that is missing leaves its slot null and still returns true, without setting
// `missing`.
template <typename Fn>
bool bindEntry(LoadedLibrary& library, const char* name, bool required, Fn& slot, std::string& missing) {
  slot = reinterpret_cast<Fn>(library.symbol(name));
  if (slot == nullptr && required) {
    missing = name;
    return false;
  }
  return true;
}

}  // namespace

bool HardwareLibraryBinding::bind(LibraryLoader& loader, std::string& error) {
  std::unique_ptr<LoadedLibrary> library = loader.load(kHardwareLibraryName, error);
  if (!library) return false;

  Entries e;
  LoadedLibrary& l = *library;
  std::string missing;
  // Exports after the first missing required one are never looked up; `missing` names that one,
  // and the local library is unloaded when bind returns, leaving the current binding in place.
  const bool complete = bindEntry(l, "InitDLL", true, e.initDll, missing) &&
                        bindEntry(l, "GetSdrEntryCount", true, e.getSdrEntryCount, missing) &&
                        bindEntry(l, "GetSdrEntry", true, e.getSdrEntry, missing) &&
                        bindEntry(l, "GetSensorReading", true, e.getSensorReading, missing) &&
                        bindEntry(l, "ReleaseDLL", true, e.releaseDll, missing) &&
                        bindEntry(l, "addSdrEntry", true, e.addSdrEntry, missing) &&
                        bindEntry(l, "finalizeSdrEdit", true, e.finalizeSdrEdit, missing) &&
                        bindEntry(l, "GetBoardModel", true, e.getBoardModel, missing) &&
                        bindEntry(l, "GetWatchdog", true, e.getWatchdog, missing) &&
                        bindEntry(l, "SetWatchdog", true, e.setWatchdog, missing) &&
                        bindEntry(l, "PutWatchdog", true, e.putWatchdog, missing) &&
                        bindEntry(l, "GetSensorPosByNum", true, e.getSensorPosByNum, missing) &&
                        bindEntry(l, "GetSensorValueByNum", true, e.getSensorValueByNum, missing) &&
                        bindEntry(l, "GetSensorNamebyNum", true, e.getSensorNamebyNum, missing) &&
                        bindEntry(l, "GetSensorUnitbyNum", true, e.getSensorUnitbyNum, missing) &&
                        bindEntry(l, "GetSensorLimitbyNum", true, e.getSensorLimitbyNum, missing) &&
                        bindEntry(l, "GetSensorPwmByNum", true, e.getSensorPwmByNum, missing) &&
                        bindEntry(l, "GetSensorFlagByNum", true, e.getSensorFlagByNum, missing) &&
                        bindEntry(l, "SetSensorFlagByNum", false, e.setSensorFlagByNum, missing) &&
                        bindEntry(l, "SetFanPWMByNum", true, e.setFanPWMByNum, missing) &&
                        bindEntry(l, "CustomCmdWithInt", false, e.customCmdWithInt, missing) &&
                        bindEntry(l, "GetFanDutyByNum", true, e.getFanDutyByNum, missing);
  if (!complete) {
    error = "lacks the export " + missing;
    return false;
  }
  // Taken only for the swap, so polls through call() keep using the old table while loading and
  // lookups run.
  std::lock_guard guard(lock_);
  library_ = std::move(library);
  entries_ = e;
  return true;
}

void HardwareLibraryBinding::release() {
  std::lock_guard guard(lock_);
  // ReleaseDLL runs under the lock, so no call() overlaps it, and before the table is cleared and
  // the library unloaded, while its code is still mapped.
  if (entries_.releaseDll != nullptr) entries_.releaseDll();
  entries_ = Entries{};
  library_.reset();
}

}  // namespace osm::engine
