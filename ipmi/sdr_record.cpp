/*
 * Locates and extracts the ID string of SDR sensor records. idTypeLengthOffset gives the
 * type/length byte's offset, 47 for full and 31 for compact records, and idString reads its length
 * from that byte and bounds it by the record's end.
 */
#include "ipmi/sdr_record.h"

#include <algorithm>

namespace osm::ipmi::sdr {

std::size_t idTypeLengthOffset(RecordBytes record) {
  switch (recordType(record)) {
    case kFullSensorRecord: return kFullIdTypeLength;
    case kCompactSensorRecord: return kCompactIdTypeLength;
    default: return 0;
  }
}

std::string idString(RecordBytes record) {
  const std::size_t typeLength = idTypeLengthOffset(record);
  if (typeLength == 0) return {};
  const std::size_t start = typeLength + 1;
  if (start > record.size()) return {};
  // The length is the smallest of the low five bits, 31 and the bytes left. For example,
  // type/length C8h in a 36-byte compact record gives start 32 and min(8, 31, 4) = 4.
  const std::size_t length =
      std::min<std::size_t>({static_cast<std::size_t>(byteAt(record, typeLength) & kIdLengthMask), kMaxIdLength, record.size() - start});
  const auto id = record.subspan(start, length);
  const auto end = std::find(id.begin(), id.end(), uint8_t{0});
  return std::string(id.begin(), end);
}

}  // namespace osm::ipmi::sdr
