// The engine's binding of the update library "libfwburn.so" in BMC mode:
// CommitSDR hands the engine's records to addSdrEntry and commits them with
// finalizeSdrEdit; the flash exports are bound too, and no engine operation
// calls them. The library refuses a commit while a flash runs.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "fwburn.h"
#include "library_loader.h"

namespace osm::engine {

inline constexpr const char* kFirmwareLibraryName = "libfwburn.so";

class FirmwareLibraryBinding {
 public:
  struct Entries {
    decltype(&::addSdrEntry) addSdrEntry = nullptr;
    decltype(&::finalizeSdrEdit) finalizeSdrEdit = nullptr;
    decltype(&::KivoFirmwareFlash) kivoFirmwareFlash = nullptr;
    decltype(&::FirmwareFlashRatio) firmwareFlashRatio = nullptr;
  };

  // All four exports are required; with one missing nothing is bound.
  bool bind(LibraryLoader& loader, std::string& error);
  void release();
  bool loaded() const { return bound_; }

  // 0 when unbound (addSdrEntry's result is not examined by CommitSDR).
  int addSdrEntry(std::span<const uint8_t> record) const;
  int finalizeSdrEdit() const;

 private:
  std::unique_ptr<LoadedLibrary> library_;
  Entries entries_;
  bool bound_ = false;
};

}  // namespace osm::engine
