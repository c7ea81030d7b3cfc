/*
 * Binds the update library's SDR-edit and flash exports into an Entries table. bind requires all
 * four and swaps the new table and library in only when every one resolves, leaving the earlier
 * binding untouched on failure. addSdrEntry and finalizeSdrEdit forward to the library and yield 0
 * when unbound.
 */
#include "firmware_library_binding.h"

namespace osm::engine {
namespace {

template <typename Fn>
bool bindEntry(LoadedLibrary& library, const char* name, Fn& slot, std::string& missing) {
  slot = reinterpret_cast<Fn>(library.symbol(name));
  if (slot == nullptr) missing = name;
  return slot != nullptr;
}

}  // namespace

bool FirmwareLibraryBinding::bind(LibraryLoader& loader, std::string& error) {
  std::unique_ptr<LoadedLibrary> library = loader.load(kFirmwareLibraryName, error);
  if (!library) return false;
  Entries e;
  std::string missing;
  // The chain stops at the first missing export; `missing` names it and the loaded library is
  // unloaded when bind returns.
  if (!(bindEntry(*library, "addSdrEntry", e.addSdrEntry, missing) &&
        bindEntry(*library, "finalizeSdrEdit", e.finalizeSdrEdit, missing) &&
        bindEntry(*library, "KivoFirmwareFlash", e.kivoFirmwareFlash, missing) &&
        bindEntry(*library, "FirmwareFlashRatio", e.firmwareFlashRatio, missing))) {
    error = "lacks the export " + missing;
    return false;
  }
  library_ = std::move(library);
  entries_ = e;
  bound_ = true;
  return true;
}

void FirmwareLibraryBinding::release() {
  // Entries go before the library, so no pointer into unloaded code remains.
  entries_ = Entries{};
  bound_ = false;
  library_.reset();
}

int FirmwareLibraryBinding::addSdrEntry(std::span<const uint8_t> record) const {
  if (entries_.addSdrEntry == nullptr) return 0;
  // The span's size is narrowed to int for the export's length argument.
  return entries_.addSdrEntry(record.data(), static_cast<int>(record.size()));
}

int FirmwareLibraryBinding::finalizeSdrEdit() const {
  return entries_.finalizeSdrEdit != nullptr ? entries_.finalizeSdrEdit() : 0;
}

}  // namespace osm::engine
