// The FRU description: sections "_SEE_COMMON" .. "_SEE_MULTIREC" holding each
// area's bytes in FRU format, read into fields, and the FRU image built anew
// from them with fresh lengths, offsets and checksums.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace osm::fwburn {

using FieldBytes = std::vector<uint8_t>;

struct InfoArea {
  std::vector<uint8_t> fixed;      // chassis type; language and date; language
  std::vector<FieldBytes> fields;  // the fixed fields, then the custom ones
};

struct MultiRecord {
  uint8_t type = 0;
  uint8_t format = 0;  // bits 3..0
  std::vector<uint8_t> data;
};

struct FruDescription {
  std::optional<uint8_t> formatVersion;  // common header byte 0
  uint8_t headerByte6 = 0;
  std::optional<std::vector<uint8_t>> internalUse;  // format version, then data
  std::optional<InfoArea> chassis;
  std::optional<InfoArea> board;
  std::optional<InfoArea> product;
  std::optional<std::vector<MultiRecord>> multiRecords;
};

// None when a data line is malformed.
std::optional<FruDescription> parseFruDescription(std::string_view text);

// None when an area would not fit the one-byte offsets and lengths of the format.
std::optional<std::vector<uint8_t>> buildFruImage(const FruDescription& fru);

}  // namespace osm::fwburn
