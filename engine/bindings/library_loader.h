// Loading a companion library by bare file name and looking up its exports by
// name. The engine uses the dynamic loader; tests hand in tables of their own.
#pragma once

#include <memory>
#include <string>

namespace osm::engine {

class LoadedLibrary {
 public:
  virtual ~LoadedLibrary() = default;
  // The export's address, or null when the library lacks it.
  virtual void* symbol(const char* name) = 0;
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // Null when the library cannot be loaded; `error` then says why.
  virtual std::unique_ptr<LoadedLibrary> load(const char* fileName, std::string& error) = 0;
};

// dlopen/dlsym: the file is found through the program's RUNPATH or LD_LIBRARY_PATH.
class DynamicLibraryLoader final : public LibraryLoader {
 public:
  std::unique_ptr<LoadedLibrary> load(const char* fileName, std::string& error) override;
};

}  // namespace osm::engine
