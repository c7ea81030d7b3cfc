// The FRU description parser and the image builder on arbitrary text: an image
// they build has a valid header checksum and offsets inside it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fru_description.h"
#include "ipmi/fru_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fru = osm::ipmi::fru;
  const auto parsed = osm::fwburn::parseFruDescription(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const auto image = osm::fwburn::buildFruImage(*parsed);
  if (!image) return 0;
  if (image->size() < fru::common::kSize) std::abort();
  if (fru::zeroSumChecksum(std::span(*image).first(fru::common::kChecksum)) != (*image)[fru::common::kChecksum]) std::abort();
  for (size_t slot = fru::common::kInternalUse; slot <= fru::common::kMultiRecord; ++slot)
    if ((*image)[slot] != 0 && size_t{(*image)[slot]} * fru::kMultiple >= image->size()) std::abort();
  return 0;
}
