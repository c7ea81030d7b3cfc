// The S-record reader on arbitrary text: every window it loads stays inside its
// 4 KB and the walk over the text ends.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "srecord_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  osm::fwburn::hasModuleLine(text);
  osm::fwburn::WindowLoader loader(text);
  size_t windows = 0;
  while (loader.load()) {
    if (loader.bytesAt(loader.base(), 16).size() != 16) std::abort();
    if (!loader.bytesAt(loader.base() + osm::fwburn::kWindowSize, 16).empty()) std::abort();
    if (++windows > size + 1) std::abort();
    if (loader.exhausted()) break;
  }
  return 0;
}
