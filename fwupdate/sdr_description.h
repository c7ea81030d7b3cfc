// The SDR description: "_SDR", "_SDR_TYPE" and "_REC_LEN" lines, then the
// record's bytes in data lines until its length is reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace osm::fwburn {

enum class SdrDescriptionOutcome {
  Record,      // one complete record
  Incomplete,  // the text ended before a record was complete
  Malformed,   // a bad data line, or a length of 0, 80h or more
};

struct SdrDescription {
  SdrDescriptionOutcome outcome = SdrDescriptionOutcome::Incomplete;
  std::vector<uint8_t> record;
};

SdrDescription parseSdrDescription(std::string_view text);

}  // namespace osm::fwburn
