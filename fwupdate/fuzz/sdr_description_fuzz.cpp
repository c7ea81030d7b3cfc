// The SDR description parser on arbitrary text: never reads outside it, and a
// record it returns is within the length limit.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sdr_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parsed = osm::fwburn::parseSdrDescription(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parsed.outcome == osm::fwburn::SdrDescriptionOutcome::Record && (parsed.record.empty() || parsed.record.size() > 127))
    std::abort();
  return 0;
}
