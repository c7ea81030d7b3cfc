/*
 * Wraps dlopen and dlsym behind the loader interface. Each loaded library is owned by one wrapper
 * that closes its handle on destruction.
 */
#include "library_loader.h"

#include <dlfcn.h>

namespace osm::engine {
namespace {

class DynamicLibrary final : public LoadedLibrary {
 public:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  ~DynamicLibrary() override { ::dlclose(handle_); }
  // Copying is deleted so one handle is never closed twice.
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  void* symbol(const char* name) override { return ::dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<LoadedLibrary> DynamicLibraryLoader::load(const char* fileName, std::string& error) {
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than at
  // a later call.
  void* handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    // dlerror can return null, so a fixed reason is used instead.
    error = reason != nullptr ? reason : "cannot be loaded";
    return nullptr;
  }
  return std::make_unique<DynamicLibrary>(handle);
}

}  // namespace osm::engine
